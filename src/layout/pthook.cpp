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
using layout::field::RedefinesFlag;
using layout::kWordWidth;

enum class CollectorState { Waiting, Collecting, Finished };

struct PtHookState {
  CollectorState collector = CollectorState::Waiting;
  layout::LayoutTable table;
  layout::Report report;
  layout::LayoutOptions options;  // --rules mf|ibm, --json, --csv
  layout::PictureCall picture;    // COBPIC's parameters
  // Rebuilt at every call; the item itself is built in the table (LayoutTable::next()).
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
    // Level: the first two characters; a one-digit level such as 5 stands for 05.
    const char* lt = levelEntry.text();
    char l0 = lt[0], l1 = lt[1];
    if (isDigit(l0) && l1 == ' ') {
      l1 = l0;
      l0 = '0';
    }
    const int level = isDigit(l0) && isDigit(l1) ? (l0 - '0') * 10 + (l1 - '0') : 0;
    // A 77 or 88 entry is no part of a structure, whatever its words (a COPY among them
    // changes nothing): passed over before they are looked at.
    static constexpr layout::PaddedWord k77 = layout::padded("77"), k88 = layout::padded("88");
    if ((level == 77 || level == 88) && (layout::sameWord(lt, k77) || layout::sameWord(lt, k88)))
      return 0;

    // Every word of the batch, so that a clause beyond the twentieth word still counts. No
    // entry before the level number is a word.
    layout::StatementWords w(s_.words);
    for (const unsigned char* p = levelEntry.p; p != end; p += kHookEntrySize)
      if (p[kTypeByte] == 'W') w.add(HookEntryView{p}.text());
    wordCount_ = w.count;

    if (w.copy != 0) return 0;  // COPY, COPYIDMS or COPYDDS anywhere: not an entry

    // The item is built where the table stores it.
    layout::LayoutEntry& item = s_.table.next();
    item.resetValues();  // the links between entries are made by the structure layout
    item.level = level;
    item.text[Level] = l0;
    item.text[Level + 1] = l1;
    const char* name = w.word(2);
    static constexpr layout::PaddedWord kPicture = layout::padded("PICTURE"),
                                        kUsage = layout::padded("USAGE");
    if ((name[0] == 'P' && layout::sameWord(name, kPicture)) ||
        (name[0] == 'U' && layout::sameWord(name, kUsage)))
      putText(item.text + DataName, kWordWidth, "FILLER");
    else
      std::memcpy(item.text + DataName, name, kWordWidth);

    const char* picture = nullptr;
    if (w.picture != 0) {
      const int at = w.picture + 1;
      picture = w.word(w.is(at, "IS") ? at + 1 : at);
    }
    layout::sizeItem(run_, s_.picture, {picture, w.usageKind, w.sync != 0}, item);
    occurs(w, item);
    const int redefines = w.redefines;
    item.redefines = redefines != 0;
    item.text[RedefinesFlag] = redefines ? 'Y' : 'N';
    if (redefines) std::memcpy(item.text + ObjectName, w.word(redefines + 1), kWordWidth);
    collect(item);
    return 0;
  }

  void occurs(const layout::StatementWords& w, layout::LayoutEntry& item) {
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
      note(item, " OCCURS count not numeric - taken as 1");
    } else if (value > kMaxOccurs) {
      value = kMaxOccurs;
      note(item, " OCCURS count too large - taken as 99999");
    }
    item.occurs = value;
  }

  void note(const layout::LayoutEntry& item, const char* what) {
    std::string line(trimmed(item.dataName(), kWordWidth));
    line += what;
    run_.console.display(line);
  }

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // The collector, for an item (built in the table's next entry).
  void collect(layout::LayoutEntry& item) {
    layout::LayoutTable& t = s_.table;
    const bool top = item.text[Level] == '0' && item.text[Level + 1] == '1';
    switch (s_.collector) {
      case CollectorState::Waiting:
        if (!top) {
          run_.console.display("INVALID ITEM BEFORE 01 LEVEL IGNORED");
          // The 85 characters of the item: the entry's first 79 and the spare spaces.
          char text[layout::field::ItemLength];
          item.consoleText(text);
          run_.console.display(std::string_view(text, sizeof text));
          return;
        }
        break;
      case CollectorState::Collecting:
        if (top) {
          complete();
          if (&item != &t.entries[0]) t.entries[0] = item;  // the new structure's first entry
        }
        break;
      case CollectorState::Finished:
        return;
    }
    if (top) {
      t.itemCount = 0;
      s_.collector = CollectorState::Collecting;
    }
    if (t.itemCount >= layout::kMaxItems) {
      // The name as it came: entry 4 of a sentence on a line of its own.
      const char* name = count_ >= 4 ? entry(4).text() : item.dataName();
      std::string line(name, kWordWidth);
      line += " ignored - table overflow";
      run_.console.display(line);
      return;
    }
    ++t.itemCount;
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
    const bool exact = s_.options.apply(t, layout::layOutValues(t));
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
