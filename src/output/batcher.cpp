#include "output/batcher.h"

#include <cstring>

#include "driver/run.h"

namespace qm {

namespace {
constexpr std::size_t kEntryTypeByte = 13;

bool closesBatch(char type) { return type == '.' || type == '$'; }
// Items that leave LastItemSubtype and LastVerb as they are.
bool isLayoutItem(char type) { return type == 'X' || type == 'T' || type == ' ' || type == '*'; }
}  // namespace

Batcher::Batcher(Run& run) : run_(run) {
  putText(hookName, sizeof hookName, run.options.hook);
  std::memset(lastVerb, ' ', sizeof lastVerb);
}

void Batcher::addOutputItem() {
  switch (state) {
    case BatcherState::Finished:
      return;
    case BatcherState::NoBatch:
      if (run_.scanner.endOfInputFlag == '1') {
        state = BatcherState::Finished;
        return;
      }
      table.setEntryCount(0);
      startBatch();
      return;
    case BatcherState::BatchOpen: {
      char type = run_.item.type;
      if (closesBatch(type) || table.entryCount() >= table.effectiveBatchLimit()) {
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
  char type = run_.item.type;
  if (closesBatch(type)) {
    if (type == '$') {
      table.setEntryCount(1);
      signalEndOfInput();
    }
    state = BatcherState::NoBatch;
    return;
  }
  append();
}

void Batcher::signalEndOfInput() {
  table.entry(1)[kEntryTypeByte] = '$';
  deliverBatch();
}

void Batcher::append() {
  const SourceItem& it = run_.item;
  std::uint32_t n = table.entryCount() + 1;
  table.setEntryCount(n);
  it.toEntry(table.entry(n));
  if (!isLayoutItem(it.type)) {
    lastItemSubtype = it.subtype;
    if (it.subtype == 'V') std::memcpy(lastVerb, it.text, sizeof lastVerb);
  }
  state = BatcherState::BatchOpen;
}

void Batcher::deliverBatch() {
  run_.modules.call(std::string_view(hookName, sizeof hookName), {table.bytes});
  // EntryCount as the hook left it; the entries are not read back.
  table.setEntryCursor(table.entryCount() + 1);
  table.setEntryCount(0);
}

}  // namespace qm
