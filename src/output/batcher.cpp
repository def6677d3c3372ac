#include "output/batcher.h"

#include <cstring>


namespace qm {

namespace {
}  // namespace

Batcher::Batcher(Modules& modules, const SourceItem& item, SentenceState& sentence,
                 const SourceReader& reader, std::string_view hook)
    : modules_(modules), item_(item), sentence_(sentence), reader_(reader) {
  putText(hookName, sizeof hookName, hook);
}

inline bool Batcher::prepareBatch() {
  if (sentence_.inputEnded()) {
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
      batchRecord_ = reader_.lineRecord();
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
  table.entry(1)[hookentry::kType] = '$';
  deliverBatch();
}

void Batcher::deliverBatch() {
  deliverEntries();
  if (state == BatcherState::BatchOpen) openLimit_ = table.effectiveBatchLimit();
}

}  // namespace qm
