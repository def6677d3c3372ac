// STUB: to be replaced by the record layout builder.
#include "layout/pthook.h"

namespace qm {

struct PtHookState {};
void PtHookStateDeleter::operator()(PtHookState* p) const { delete p; }
std::unique_ptr<PtHookState, PtHookStateDeleter> makePtHookState() {
  return std::unique_ptr<PtHookState, PtHookStateDeleter>(new PtHookState);
}

int ptHookModule(Run&, void* const*, std::size_t) { return 0; }

}  // namespace qm
