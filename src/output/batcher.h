// The batcher: the items of one sentence gathered into the hook table, each batch delivered
// to the hook called by name, and the end of input signalled.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "output/hook_table.h"
#include "runtime/modules.h"
#include "scan/sentence_state.h"
#include "scan/source_item.h"
#include "scan/source_reader.h"

namespace qm {


enum class BatcherState { NoBatch, BatchOpen, Finished };

class Batcher {
 public:
  class DirectEntries;

  // `hook` names the hook called by name for every batch (it fills hookName).
  Batcher(Modules& modules, const SourceItem& item, SentenceState& sentence,
          const SourceReader& reader, std::string_view hook);
  // The hook site points into this object's own name field.
  Batcher(const Batcher&) = delete;
  Batcher& operator=(const Batcher&) = delete;

  // Takes the item. Most items join an open batch that they neither close nor find full;
  // that path is inline, every other one goes through addAtBoundary().
  void addOutputItem() {
    if (count_ < openLimit_ && !closesBatch(item_.type)) {
      appendEntry();
      if (!isLayoutItem(item_.type)) noteSubtype();
      return;
    }
    addAtBoundary();
  }
  // addOutputItem() for an item the caller knows to be a space item or a line break (Type
  // space or "X"): it closes no batch and leaves LastItemSubtype and LastVerb as they are.
  void addLayoutItem() {
    if (count_ < openLimit_) {
      appendEntry();
      return;
    }
    addAtBoundary();
  }
  // addOutputItem() for an item the caller knows to be a word (Type "W").
  void addWordItem() {
    if (count_ < openLimit_) {
      appendEntry();
      noteSubtype();
      return;
    }
    addAtBoundary();
  }
  void deliverBatch();
  // The record number (SourceReader::lineRecord) of the line on which the first item of the
  // batch now open, or last delivered, was scanned; noted once per batch.
  std::uint32_t batchRecord() const { return batchRecord_; }
  // addOutputItem() for a full stop (Type "."): it closes the open batch, which is delivered,
  // and joins no batch itself. Inline: most sentences end here, with a batch open.
  void addFullStop() {
    if (state != BatcherState::BatchOpen) {
      addFullStopAtNoBatch();
      return;
    }
    deliverEntries();
    endBatch();
  }
  BatcherState state = BatcherState::NoBatch;
  char hookName[30];

 private:
  // The table is an allocation of its own, of exactly its 47,516 bytes, so that a memory
  // checker guards both its ends against a hook that writes outside it. It starts on a cache
  // line: the plain-item loop writes entries in wide stores, and on the 16-byte boundary of a
  // plain allocation a run of a large program took 3% longer.
  static constexpr std::align_val_t kTableAlignment{64};
  struct TableDelete {
    void operator()(HookTable* t) const { ::operator delete(t, kTableAlignment); }
  };
  std::unique_ptr<HookTable, TableDelete> tableBlock_{new (kTableAlignment) HookTable};

 public:
  HookTable& table = *tableBlock_;

 private:
  friend class DirectEntries;
  static bool closesBatch(char type) { return type == '.' || type == '$'; }
  // Items that leave LastItemSubtype and LastVerb as they are.
  static bool isLayoutItem(char type) {
    return type == 'X' || type == 'T' || type == ' ' || type == '*';
  }

  // Every other case of addOutputItem(): no batch open, the batch closed by the item or
  // full, the batcher finished.
  void addAtBoundary();
  // At no open batch: the table emptied for one, or, once the input has ended, the batcher
  // finished (false).
  bool prepareBatch();
  // The entries to the hook, and the table emptied; the batch's state as it was.
  void deliverEntries() {
    void* const params[] = {table.bytes};
    modules_.call(hookSite_, params, 1);
    // EntryCount as the hook left it; the entries are not read back.
    table.setEntryCursor(table.entryCount() + 1);
    emptyBatch();
  }
  void addFullStopAtNoBatch();  // addFullStop() when no batch is open
  void emptyBatch() {
    count_ = 0;
    nextEntry_ = table.entry(1);
    table.setEntryCount(0);
  }
  void signalEndOfInput();  // entry 1's Type := "$", then the call
  void startBatch() {
    batchRecord_ = reader_.lineRecord();
    state = BatcherState::BatchOpen;
    openLimit_ = table.effectiveBatchLimit();
  }
  void endBatch() {
    state = BatcherState::NoBatch;
    openLimit_ = 0;
  }

  void append() {
    appendEntry();
    if (!isLayoutItem(item_.type)) noteSubtype();
  }
  void appendEntry() {
    // EntryCount is counted natively and its big-endian image kept up to date with it.
    ++count_;
    table.setEntryCount(count_);
    hookentry::fromItem(item_, nextEntry_);
    nextEntry_ += kHookEntrySize;
  }
  void noteSubtype() { sentence_.noteAppended(item_.subtype, item_.text); }

  Modules& modules_;
  const SourceItem& item_;
  SentenceState& sentence_;  // LastItemSubtype and LastVerb are noted there
  const SourceReader& reader_;  // for the line of each batch's first item
  std::uint32_t batchRecord_ = 0;
  std::uint32_t count_ = 0;  // the entries of the batch being filled
  unsigned char* nextEntry_ = table.entry(1);  // entry count_ + 1
  // While a batch is open, the number of entries it may hold, taken from the table when it
  // starts (BatchLimit as the hook may have left it); 0 at any other state, so that one
  // compare tells whether an item can join the batch.
  std::uint32_t openLimit_ = 0;
  // The hook, looked up at the first batch: hookName is set once, at construction.
  ModuleSite hookSite_{std::string_view(hookName, sizeof hookName)};
};

// What the main loop's plain-item loop writes through: entries straight into the open batch,
// for items that addOutputItem would only append.
class Batcher::DirectEntries {
 public:
  explicit DirectEntries(Batcher& batcher) : b_(batcher) {}

  // The next entry, and the number of entries the batch still takes (0 when no batch is
  // open).
  unsigned char* nextEntry() const { return b_.nextEntry_; }
  std::uint32_t entryRoom() const { return b_.count_ < b_.openLimit_ ? b_.openLimit_ - b_.count_ : 0; }
  // Opens a batch for such an item where addOutputItem would open one for it (no batch open,
  // the input not ended: `inputEnded` is the scanner's end-of-input flag); false when it would
  // do anything else.
  bool openBatchForItem(bool inputEnded) {
    // addAtBoundary for an item that does not close a batch, up to its append.
    if (b_.state != BatcherState::NoBatch || inputEnded) return false;
    b_.emptyBatch();
    b_.startBatch();
    return true;
  }
  // The n entries written from nextEntry() on join the batch as appended items; LastItemSubtype
  // becomes `lastSubtype` (the Subtype of the last word among them, whose Subtype is not "V").
  void appendedEntries(std::uint32_t n, char lastSubtype) {
    b_.count_ += n;
    b_.table.setEntryCount(b_.count_);
    b_.nextEntry_ += n * kHookEntrySize;
    b_.sentence_.noteAppendedSubtype(lastSubtype);
  }
  // appendedEntries(n, lastSubtype) and then addFullStop(), with a batch open: the entries
  // are delivered at once.
  void addFullStopAfter(std::uint32_t n, char lastSubtype) {
    b_.table.setEntryCount(b_.count_ + n);
    b_.sentence_.noteAppendedSubtype(lastSubtype);
    b_.deliverEntries();  // which counts from entry 1 again
    b_.endBatch();
  }

 private:
  Batcher& b_;
};

}  // namespace qm
