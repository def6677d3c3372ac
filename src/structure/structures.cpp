// STUB: to be replaced by the structured-command translator.
#include "structure/structures.h"

#include "driver/run.h"

namespace qm {

Structures::Structures(Run& run) : run_(run) {}
void Structures::translate() { run_.scanner.fetchItem(); }

}  // namespace qm
