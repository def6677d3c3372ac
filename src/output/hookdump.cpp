// STUB: to be replaced by the trace hook.
#include "output/hookdump.h"

namespace qm {

int hookDumpModule(Run&, void* const*, std::size_t) { return 0; }

}  // namespace qm
