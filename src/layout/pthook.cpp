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
  // The words of the sentence, then the blank words after them.
  const char* words[kHookEntries + layout::StatementWords::kBlankAfter];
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
    const unsigned d0 = static_cast<unsigned char>(l0) - unsigned{'0'};
    const unsigned d1 = static_cast<unsigned char>(l1) - unsigned{'0'};
    int level = 0;
    if (d0 < 10) {
      if (d1 < 10) {
        level = static_cast<int>(d0 * 10 + d1);
      } else if (l1 == ' ') {
        level = static_cast<int>(d0);
        l1 = l0;
        l0 = '0';
      }
    }
    // A 77 or 88 entry is no part of a structure, whatever its words (a COPY among them
    // changes nothing): passed over before they are looked at.
    static constexpr layout::PaddedWord k77 = layout::padded("77"), k88 = layout::padded("88");
    if ((level == 77 || level == 88) && (layout::sameWord(lt, k77) || layout::sameWord(lt, k88)))
      return 0;

    // Every word of the batch, so that a clause beyond the twentieth word still counts. No
    // entry before the level number is a word. Stored through a cursor, the keyword test only
    // for the few words whose first four characters may begin one.
    layout::StatementWords w(s_.words);
    const char** out = s_.words;
    const auto take = [&](const unsigned char* p) {
      if (p[kTypeByte] != 'W') return;
      const char* word = HookEntryView{p}.text();
      *out++ = word;
      const std::uint32_t head = layout::wordHead(word);
      if (layout::mayBeKeyword(head)) w.note(word, head, static_cast<int>(out - s_.words));
    };
    // Two entries a step (words and separators mostly alternate), then the last one.
    const unsigned char* p = levelEntry.p;
    for (; end - p >= std::ptrdiff_t{2 * kHookEntrySize}; p += 2 * kHookEntrySize) {
      take(p);
      take(p + kHookEntrySize);
    }
    if (p != end) take(p);
    w.count = static_cast<int>(out - s_.words);
    for (int i = 0; i < layout::StatementWords::kBlankAfter; ++i)
      out[i] = layout::StatementWords::kBlankWord;

    if (w.copy) return 0;  // COPY, COPYIDMS or COPYDDS anywhere: not an entry

    // The item is built where the table stores it.
    layout::LayoutEntry& item = s_.table.next();
    // The links between entries are made by the structure layout; the level and the name are
    // written next.
    item.resetAfterName();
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

    // OCCURS and REDEFINES before the picture, so that the sentence's words are done with
    // before the call by name; what OCCURS reports comes after what sizing reports.
    const char* occursNote = w.occurs != 0 ? occurs(w, item) : nullptr;
    if (const int redefines = w.redefines) {
      item.redefines = true;
      item.text[RedefinesFlag] = 'Y';
      std::memcpy(item.text + ObjectName, w.word(redefines + 1), kWordWidth);
    } else {
      item.text[RedefinesFlag] = 'N';
    }
    if (w.picture != 0) {
      const int at = w.picture + 1;
      const char* picture = w.word(w.is(at, "IS") ? at + 1 : at);
      layout::sizeItem(run_, s_.picture, {picture, w.usageKind, w.sync}, item);
    }
    if (occursNote) note(item, occursNote);
    return collect(item, level == 1, w.count);  // level 1: "01" or "1"
  }

  // The OCCURS clause at w.occurs; returns what is to be reported about its count, if
  // anything.
  const char* occurs(const layout::StatementWords& w, layout::LayoutEntry& item) {
    const int at = w.occurs;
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
    const char* what = nullptr;
    if (!numeric) {
      value = 1;
      what = " OCCURS count not numeric - taken as 1";
    } else if (value > kMaxOccurs) {
      value = kMaxOccurs;
      what = " OCCURS count too large - taken as 99999";
    }
    item.occurs = value;
    return what;
  }

  [[gnu::noinline]] void note(const layout::LayoutEntry& item, const char* what) {
    std::string line(trimmed(item.dataName(), kWordWidth));
    line += what;
    run_.console.display(line);
  }

  // The collector, for an item (built in the table's next entry) of `wordCount` words.
  int collect(layout::LayoutEntry& item, bool top, int wordCount) {
    layout::LayoutTable& t = s_.table;
    switch (s_.collector) {
      case CollectorState::Waiting:
        if (!top) {
          invalidItem(item);
          return 0;
        }
        break;
      case CollectorState::Collecting:
        if (top) {
          complete();
          if (&item != &t.entries[0]) t.entries[0] = item;  // the new structure's first entry
        }
        break;
      case CollectorState::Finished:
        return 0;
    }
    if (top) {
      t.itemCount = 0;
      s_.collector = CollectorState::Collecting;
    }
    if (t.itemCount >= layout::kMaxItems) {
      overflow(item);
      return 0;
    }
    ++t.itemCount;
    s_.options.added(t.itemCount - 1, s_.words, wordCount);
    return 0;
  }

  [[gnu::noinline]] void invalidItem(const layout::LayoutEntry& item) {
    run_.console.display("INVALID ITEM BEFORE 01 LEVEL IGNORED");
    // The 85 characters of the item: the entry's first 79 and the spare spaces.
    char text[layout::field::ItemLength];
    item.consoleText(text);
    run_.console.display(std::string_view(text, sizeof text));
  }
  [[gnu::noinline]] void overflow(const layout::LayoutEntry& item) {
    // The name as it came: entry 4 of a sentence on a line of its own.
    const char* name = count_ >= 4 ? entry(4).text() : item.dataName();
    std::string line(name, kWordWidth);
    line += " ignored - table overflow";
    run_.console.display(line);
  }

  // The collector, for the end-of-input marker.
  [[gnu::noinline]] void endOfInput() {
    if (s_.collector == CollectorState::Collecting) complete();
    s_.collector = CollectorState::Finished;
    s_.report.finish(run_);  // a full disk is told now, not lost when the file closes
    s_.options.finish(run_);
  }

  [[gnu::noinline]] void complete() {
    layout::LayoutTable& t = s_.table;
    const bool exact = s_.options.apply(t, layout::layOutValues(t));
    if (run_.options.recordSink) {  // told to the sink in apply(); nothing is reported
      t.itemCount = 0;
      t.notes.clear();
      return;
    }
    s_.report.writeStructure(run_, t, exact);
    s_.options.exportStructure(run_, t);
    t.itemCount = 0;
  }

  Run& run_;
  PtHookState& s_;
  unsigned char* table_;
  std::uint32_t count_;
};

}  // namespace

int ptHookModule(Run& run, void* const* params, std::size_t count) {
  if (count < 1 || !run.pthook) return 0;
  Hook hook(run, *run.pthook, static_cast<unsigned char*>(params[0]));
  return hook.call();
}

}  // namespace qm
