// PTHOOK: the record layout builder. Called once per sentence of the output stream; picks out
// the data description entries, collects each 01-level structure, lays it out and reports it.
#include "layout/pthook.h"

#include <cstring>
#include <string>

#include "driver/run.h"
#include "layout/layout_options.h"
#include "layout/layout_table.h"
#include "layout/report.h"
#include "layout/sizing.h"
#include "layout/structure_layout.h"
#include "output/hook_table.h"
#include "runtime/bytes.h"

namespace qm {

using layout::field::DataName;
using layout::field::DependingFlag;
using layout::field::Level;
using layout::field::ObjectName;
using layout::field::OccursCount;
using layout::field::RedefinesFlag;
using layout::kWordWidth;

enum class CollectorState { Waiting, Collecting, Finished };

struct PtHookState {
  CollectorState collector = CollectorState::Waiting;
  layout::LayoutTable table;
  layout::Report report;
  layout::LayoutOptions options;  // --rules mf|ibm, --json, --csv
  // Rebuilt at every call.
  layout::LayoutItem item;
  const char* words[kHookEntries];  // the words of the sentence
};

void PtHookStateDeleter::operator()(PtHookState* p) const { delete p; }  // closes RECTABLE.DAT
std::unique_ptr<PtHookState, PtHookStateDeleter> makePtHookState() {
  return std::unique_ptr<PtHookState, PtHookStateDeleter>(new PtHookState);
}

namespace {

constexpr std::int64_t kMaxOccurs = 99'999;

class Hook {
 public:
  Hook(Run& run, PtHookState& s, unsigned char* table)
      : run_(run), s_(s), table_(table), count_(getBigEndian(table, 4)) {
    if (count_ > kHookEntries) count_ = kHookEntries;
  }

  int call() {
    s_.options.start(run_);
    if (s_.collector == CollectorState::Finished) return 0;
    s_.item.clear();
    if (entry(1).type() == '$') {
      endOfInput();
      return 0;
    }
    // One pass over the batch: the first word or literal, then the words from there on.
    const unsigned char* const begin = table_ + kHookHeadSize;
    const unsigned char* const end = begin + kHookEntrySize * count_;
    const unsigned char* first = begin;
    std::uint32_t index = 1;
    while (first != end && first[kTypeByte] != 'W' && first[kTypeByte] != 'L') {
      first += kHookEntrySize;
      ++index;
    }
    // The cursor is left where the search stopped.
    if (count_ > 0) setCursor(first != end ? index : count_);
    if (first == end) return 0;
    const HookEntryView level{first};
    if (level.subtype() == 'V') {
      table_[kHookHeadSize + 13] = '$';
      endOfInput();
      run_.console.display("END OF DATA DIVISION");
      run_.end(0);
    }
    if (level.subtype() != 'L') return 0;
    return dataEntry(level, end);
  }

 private:
  static constexpr std::size_t kTypeByte = 13;

  HookEntryView entry(std::uint32_t i) const {
    return HookEntryView{table_ + kHookHeadSize + kHookEntrySize * (i - 1)};
  }
  void setCursor(std::uint32_t i) { putBigEndian(table_ + 8, i, 4); }

  int dataEntry(const HookEntryView& levelEntry, const unsigned char* end) {
    layout::LayoutItem& item = s_.item;
    // Level: the first two characters; a one-digit level such as 5 stands for 05.
    const char* lt = levelEntry.text();
    if (lt[0] >= '0' && lt[0] <= '9' && lt[1] == ' ') {
      item.text[Level] = '0';
      item.text[Level + 1] = lt[0];
    } else {
      std::memcpy(item.text + Level, lt, 2);
    }
    item.level = levelValue(item.text + Level);

    // Every word of the batch, so that a clause beyond the twentieth word still counts. No
    // entry before the level number is a word.
    layout::StatementWords w(s_.words);
    for (const unsigned char* p = levelEntry.p; p != end; p += kHookEntrySize)
      if (p[kTypeByte] == 'W') w.add(HookEntryView{p}.text());
    wordCount_ = w.count;

    if (w.copy != 0) return 0;  // COPY, COPYIDMS or COPYDDS anywhere: not an entry
    static constexpr layout::PaddedWord k77 = layout::padded("77"), k88 = layout::padded("88");
    if (layout::sameWord(lt, k77) || layout::sameWord(lt, k88)) return 0;

    if (w.is(2, "PICTURE") || w.is(2, "USAGE"))
      putText(item.text + DataName, kWordWidth, "FILLER");
    else
      std::memcpy(item.text + DataName, w.word(2), kWordWidth);

    layout::sizeItem(run_, w, item);
    occurs(w);
    const int redefines = w.redefines;
    item.redefines = redefines != 0;
    item.text[RedefinesFlag] = redefines ? 'Y' : 'N';
    if (redefines) std::memcpy(item.text + ObjectName, w.word(redefines + 1), kWordWidth);
    collect();
    return 0;
  }

  void occurs(const layout::StatementWords& w) {
    layout::LayoutItem& item = s_.item;
    const int at = w.occurs;
    if (at == 0) return;
    int countWord = at + 1;
    if (const int depending = w.depending) {
      const int name = w.is(depending + 1, "ON") ? depending + 2 : depending + 1;
      std::memcpy(item.text + ObjectName, w.word(name), kWordWidth);
      item.text[DependingFlag] = 'Y';
      // OCCURS m TO n ... DEPENDING ON: the maximum n. Without TO the count stands first.
      if (w.is(at + 2, "TO")) countWord = at + 3;
    }
    const char* word = w.word(countWord);
    const std::size_t len = lengthToSpace(word, kWordWidth);
    std::int64_t value = 0;
    bool numeric = true;
    for (std::size_t i = 0; i < len; ++i) {
      if (word[i] < '0' || word[i] > '9') {
        numeric = false;
        break;
      }
      if (value <= kMaxOccurs) value = value * 10 + (word[i] - '0');
    }
    item.hasOccurs = true;
    if (!numeric) {
      value = 1;
      note(" OCCURS count not numeric - taken as 1");
    } else if (value > kMaxOccurs) {
      value = kMaxOccurs;
      note(" OCCURS count too large - taken as 99999");
    }
    item.occurs = value;
    layout::putDigits(item.text + OccursCount, 5, value);
  }

  void note(const char* what) {
    std::string line(trimmed(s_.item.dataName(), kWordWidth));
    line += what;
    run_.console.display(line);
  }

  static int levelValue(const char* t) {
    if (t[0] < '0' || t[0] > '9' || t[1] < '0' || t[1] > '9') return 0;
    return (t[0] - '0') * 10 + (t[1] - '0');
  }

  // The collector, for an item.
  void collect() {
    const bool top = s_.item.text[Level] == '0' && s_.item.text[Level + 1] == '1';
    switch (s_.collector) {
      case CollectorState::Waiting:
        if (!top) {
          run_.console.display("INVALID ITEM BEFORE 01 LEVEL IGNORED");
          run_.console.display(std::string_view(s_.item.text, sizeof s_.item.text));
          return;
        }
        break;
      case CollectorState::Collecting:
        if (top) complete();
        break;
      case CollectorState::Finished:
        return;
    }
    if (top) {
      s_.table.itemCount = 0;
      s_.collector = CollectorState::Collecting;
    }
    add();
  }

  void add() {
    layout::LayoutTable& t = s_.table;
    if (t.itemCount >= layout::kMaxItems) {
      // The name as it came: entry 4 of a sentence on a line of its own.
      const char* name = count_ >= 4 ? entry(4).text() : s_.item.dataName();
      std::string line(name, kWordWidth);
      line += " ignored - table overflow";
      run_.console.display(line);
      return;
    }
    t.add(s_.item);
    s_.options.added(t.itemCount - 1, s_.words, wordCount_);
  }

  // The collector, for the end-of-input marker.
  void endOfInput() {
    if (s_.collector == CollectorState::Collecting) complete();
    s_.collector = CollectorState::Finished;
    s_.report.finish(run_);  // a full disk is told now, not lost when the file closes
    s_.options.finish(run_);
  }

  void complete() {
    layout::LayoutTable& t = s_.table;
    const bool exact = s_.options.apply(t, layout::layOutStructure(t));
    s_.report.writeStructure(run_, t, exact);
    s_.options.exportStructure(run_, t);
    t.itemCount = 0;
  }

  Run& run_;
  PtHookState& s_;
  unsigned char* table_;
  std::uint32_t count_;
  int wordCount_ = 0;
};

}  // namespace

int ptHookModule(Run& run, void* const* params, std::size_t count) {
  if (count < 1 || !run.pthook) return 0;
  Hook hook(run, *run.pthook, static_cast<unsigned char*>(params[0]));
  return hook.call();
}

}  // namespace qm
