#include "output/batcher.h"

#include <cstring>

#include "driver/run.h"

namespace qm {

namespace {
constexpr std::size_t kEntryTypeByte = 13;
}  // namespace

Batcher::Batcher(Run& run) : run_(run), modules_(run.modules), item_(run.item) {
  putText(hookName, sizeof hookName, run.options.hook);
  std::memset(lastVerb, ' ', sizeof lastVerb);
}

inline bool Batcher::prepareBatch() {
  if (run_.scanner.endOfInputFlag == '1') {
    state = BatcherState::Finished;
    return false;
  }
  emptyBatch();
  return true;
}

void Batcher::addAtBoundary() {
  const char type = item_.type;
  switch (state) {
    case BatcherState::Finished:
      return;
    case BatcherState::NoBatch:
      if (!prepareBatch()) return;
      break;
    case BatcherState::BatchOpen:
      if (!closesBatch(type) && count_ < openLimit_) {  // not at a boundary after all
        append();
        return;
      }
      deliverBatch();
      if (type == '$') signalEndOfInput();  // EntryCount 0
      break;  // the same item again, as the first of a batch
  }
  // The item as the first of a batch; EntryCount is 0.
  if (closesBatch(type)) {
    if (type == '$') {
      count_ = 1;
      table.setEntryCount(1);
      signalEndOfInput();
    }
    endBatch();
    return;
  }
  startBatch();
  append();
}

// addFullStop with no batch open: the table emptied, as addAtBoundary empties it, unless the
// input has ended.
void Batcher::addFullStopAtNoBatch() {
  if (state == BatcherState::Finished || !prepareBatch()) return;
  endBatch();
}

void Batcher::signalEndOfInput() {
  table.entry(1)[kEntryTypeByte] = '$';
  deliverBatch();
}

void Batcher::deliverBatch() {
  deliverEntries();
  if (state == BatcherState::BatchOpen) openLimit_ = table.effectiveBatchLimit();
}

}  // namespace qm
