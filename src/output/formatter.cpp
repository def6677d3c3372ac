// STUB: to be replaced by the output formatter.
#include "output/formatter.h"

#include <cstring>

#include "driver/run.h"

namespace qm {

Formatter::Formatter(Run& run) : run_(run) { std::memset(ifLevelFlags, ' ', sizeof ifLevelFlags); }

void Formatter::formatOutputItem() { run_.batcher.addOutputItem(); }

}  // namespace qm
