// STUB: to be replaced by the batcher.
#include "output/batcher.h"

#include <cstring>

#include "driver/run.h"

namespace qm {

Batcher::Batcher(Run& run) : run_(run) {
  putText(hookName, sizeof hookName, run.options.hook);
  std::memset(lastVerb, ' ', sizeof lastVerb);
}

void Batcher::addOutputItem() {}
void Batcher::deliverBatch() { run_.modules.call(std::string_view(hookName, 30), {table.bytes}); }

}  // namespace qm
