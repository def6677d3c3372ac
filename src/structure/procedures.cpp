// STUB: to be replaced by the procedure translator.
#include "structure/procedures.h"

#include "driver/run.h"

namespace qm {

Procedures::Procedures(Run& run) : run_(run) {}
void Procedures::translate() { run_.scanner.fetchItem(); }
void Procedures::pseudoInputOutput() { run_.scanner.fetchItem(); }

}  // namespace qm
