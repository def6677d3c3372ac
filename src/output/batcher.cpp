#include "output/batcher.h"

#include <cstring>

#include "driver/run.h"

namespace qm {

namespace {
constexpr std::size_t kEntryTypeByte = 13;
}  // namespace

Batcher::Batcher(Run& run) : run_(run), item_(run.item) {
  putText(hookName, sizeof hookName, run.options.hook);
  std::memset(lastVerb, ' ', sizeof lastVerb);
}

void Batcher::addAtBoundary() {
  switch (state) {
    case BatcherState::Finished:
      return;
    case BatcherState::NoBatch:
      if (run_.scanner.endOfInputFlag == '1') {
        state = BatcherState::Finished;
        return;
      }
      count_ = 0;
      table.setEntryCount(0);
      startBatch();
      return;
    case BatcherState::BatchOpen: {
      char type = item_.type;
      if (closesBatch(type) || count_ >= openLimit_) {
        deliverBatch();
        if (type == '$') signalEndOfInput();  // EntryCount 0
        startBatch();  // the same item again, as the first of a batch
        return;
      }
      append();
      return;
    }
  }
}

// The current item as the first of a batch; EntryCount is 0.
void Batcher::startBatch() {
  char type = item_.type;
  if (closesBatch(type)) {
    if (type == '$') {
      count_ = 1;
      table.setEntryCount(1);
      signalEndOfInput();
    }
    state = BatcherState::NoBatch;
    openLimit_ = 0;
    return;
  }
  state = BatcherState::BatchOpen;
  openLimit_ = table.effectiveBatchLimit();
  append();
}

void Batcher::signalEndOfInput() {
  table.entry(1)[kEntryTypeByte] = '$';
  deliverBatch();
}

void Batcher::deliverBatch() {
  run_.modules.call(std::string_view(hookName, sizeof hookName), {table.bytes});
  // EntryCount as the hook left it; the entries are not read back.
  table.setEntryCursor(table.entryCount() + 1);
  table.setEntryCount(0);
  count_ = 0;
  if (state == BatcherState::BatchOpen) openLimit_ = table.effectiveBatchLimit();
}

}  // namespace qm
