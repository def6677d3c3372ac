// PTHOOK: the record layout builder. Called once per sentence of the output stream; picks out
// the data description entries, collects each 01-level structure, lays it out and reports it.
//
// Beside the entries the original rules define, it takes in what real programs hold: keywords
// in any case; usages, picture symbols and clauses the original rules do not size (sized by
// the general sizing, see sizing.h); level-78 constants; an entry whose level number and name
// both stand in area A (cut in two by division recognition); EXEC ... END-EXEC blocks, which
// take no storage. A record that lost text (a COPY, EXEC SQL INCLUDE or REPLACE that reached
// it unexpanded, items past the table) or holds a guessed entry is marked incomplete.
#include "layout/pthook.h"

#include <bit>
#include <cstring>
#include <string>

#include "layout/layout_context.h"
#include "layout/layout_options.h"
#include "layout/layout_table.h"
#include "layout/record_notes.h"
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

namespace {

// What a group passes on to its members: its usage and its SIGN clause.
struct Inherited {
  int level;
  Usage usage;
  bool signSet;   // a SIGN clause is in force
  bool separate;  // ... with SEPARATE
};
constexpr int kMaxInherited = 64;

// A level-66 entry of the structure being collected, placed after the layout.
struct RenamesEntry {
  int index;
  EntryName from, fromQualifier, thru, thruQualifier;
  SourcePosition where;
};
constexpr int kMaxRenames = 64;

}  // namespace

struct PtHookState {
  explicit PtHookState(layout::LayoutContext& context) : ctx(context) { options.setConstants(&constants); }

  layout::LayoutContext& ctx;  // what the builder uses of the run

  CollectorState collector = CollectorState::Waiting;
  layout::LayoutTable table;
  layout::Report report;
  layout::LayoutOptions options;  // --rules, --json, --csv
  layout::PictureCall picture;    // COBPIC's parameters
  layout::PictureCache pictures;  // the analyses met so far (fast paths on)
  bool begun = false;             // the first call has read the run's options
  // Rebuilt at every call; the item itself is built in the table (LayoutTable::next()).
  // The words of the sentence (one more: a level number taken from the sentence before), then
  // the blank words after them.
  const char* words[kHookEntries + 1 + layout::StatementWords::kBlankAfter];

  // The general sizing.
  layout::GeneralEntry general;
  std::string_view wordViews[kHookEntries + 1];
  ConstantTable constants;
  Inherited inherited[kMaxInherited];
  int inheritedDepth = 0;
  int usageOnly = -1;          // table index of an item sized by its usage alone (COMP-1 ...)
  bool lastUsageOnly = false;  // the entry being taken in is one
  // Something above waits for the next entry (inherited attributes, usageOnly, pendingValue):
  // one test on the usual path.
  bool attention = false;
  // The entry being taken in leaves something for when it is stored (entryNotes,
  // lastUsageOnly, entryHasValue, entryRenames).
  bool entryFlagged = false;

  // What makes the structure being collected incomplete, and the notes of the entry being taken
  // in, until it is stored.
  layout::RecordNotes notes;
  layout::RecordNotes entryNotes;
  bool overflowNoted = false;

  // An entry without PICTURE with a VALUE: reported when it turns out to have no members.
  struct {
    bool active = false;
    int index = 0;
    int level = 0;
    char name[kWordWidth];
    SourcePosition where;
  } pendingValue;
  bool entryHasValue = false;  // the entry being taken in is such one

  RenamesEntry renames[kMaxRenames];
  int renamesCount = 0;
  bool entryRenames = false;   // the entry being taken in is a level 66

  // A sentence that is only a level number, kept until the next one shows whether that one is
  // its name and clauses (both written in area A).
  struct {
    bool active = false;
    char text[kWordWidth];
    SourcePosition where;
  } pendingLevel;
  bool inExec = false;         // inside an EXEC ... END-EXEC block that goes on
  bool carried = false;        // inExec or pendingLevel.active: one test on the usual path
  struct {
    bool active = false;
    SourcePosition where;
  } replace;                   // a REPLACE not applied is in force
};

void PtHookStateDeleter::operator()(PtHookState* p) const { delete p; }  // closes RECTABLE.DAT
std::unique_ptr<PtHookState, PtHookStateDeleter> makePtHookState(layout::LayoutContext& context) {
  return std::unique_ptr<PtHookState, PtHookStateDeleter>(new PtHookState(context));
}

namespace {

constexpr std::int64_t kMaxOccurs = 99'999;

bool typeIsWord(const unsigned char* p) { return p[hookentry::kType] == 'W'; }

// A 4-byte big-endian field of the hook table's head, read and written in one step.
std::uint32_t head32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}
void putHead32(unsigned char* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// The 30-character field holds the keyword (upper case, shorter than the field), in any case.
bool isKeyword(const char* field, std::string_view keyword) {
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const char c = field[i];
    if (c != keyword[i] && !(c >= 'a' && c <= 'z' && c - 'a' + 'A' == keyword[i])) return false;
  }
  return field[keyword.size()] == ' ';
}

// A literal's text without its quotation marks.
std::string_view unquoted(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    return s.substr(1, s.size() - 2);
  return s;
}

class Hook {
 public:
  Hook(layout::LayoutContext& ctx, PtHookState& s, unsigned char* table)
      : ctx_(ctx), s_(s), table_(table), count_(head32(table)) {
    if (count_ > kHookEntries) count_ = kHookEntries;
  }

  int call() {
    if (!s_.begun) [[unlikely]]
      begin();
    if (s_.collector == CollectorState::Finished) return 0;
    if (entry(1).type() == '$') {
      flushPendingLevel();
      endOfInput();
      return 0;
    }
    const unsigned char* const begin = table_ + kHookHeadSize;
    const unsigned char* const end = begin + kHookEntrySize * count_;
    if (s_.carried) [[unlikely]]
      return unusualStart(begin, end);
    return sentence(begin, 1, end);
  }

 private:
  HookEntryView entry(std::uint32_t i) const {
    return HookEntryView{table_ + kHookHeadSize + kHookEntrySize * (i - 1)};
  }
  void setCursor(std::uint32_t i) { putHead32(table_ + kEntryCursorAt, i); }
  std::uint32_t indexOf(const unsigned char* p) const {
    return static_cast<std::uint32_t>((p - (table_ + kHookHeadSize)) / kHookEntrySize) + 1;
  }

  // The first call of the run: the options read, the output files created.
  [[gnu::noinline]] void begin() {
    s_.begun = true;
    s_.options.start(ctx_);
    s_.picture.cache = ctx_.settings.fastPath ? &s_.pictures : nullptr;
  }

  // The sentence made of the batch's entries from `begin` (entry `index`), inline in call();
  // the other sentences (after an EXEC block, after a level number alone) out of line.
  [[gnu::noinline]] int sentenceOutOfLine(const unsigned char* begin, const unsigned char* end) {
    return sentence(begin, begin == end ? count_ + 1 : indexOf(begin), end);
  }
  [[gnu::always_inline]] int sentence(const unsigned char* begin, std::uint32_t index,
                                      const unsigned char* end) {
    // One pass over the batch: the first word or literal, then the words from there on.
    const unsigned char* first = begin;
    while (first != end && first[hookentry::kType] != 'W' && first[hookentry::kType] != 'L') {
      first += kHookEntrySize;
      ++index;
    }
    // The cursor is left where the search stopped.
    if (count_ > 0) setCursor(first != end ? index : count_);
    if (first == end) return 0;
    const HookEntryView level{first};
    if (level.subtype() == 'V') {
      flushPendingLevel();
      table_[kHookHeadSize + 13] = '$';
      endOfInput();
      ctx_.console.display("END OF DATA DIVISION");
      throw RunEnd{0};
    }
    if (level.subtype() != 'L') return notAnEntry(begin, first, end);
    return dataEntry(level.text(), first, end);
  }

  // ----- Sentences that are no data description entry -----

  // A sentence whose first word or literal (`first`) is no level number: passed over, but for
  // a level-78 constant, an EXEC block, and COPY and REPLACE statements that reached the
  // builder unexpanded. Those may stand in area A (a word of Type "P" before `first`).
  [[gnu::noinline]] int notAnEntry(const unsigned char* begin, const unsigned char* first,
                                   const unsigned char* end) {
    for (const unsigned char* p = begin; p != first; p += kHookEntrySize)
      if (p[hookentry::kType] == 'P') {
        first = p;
        break;
      }
    const char* t = HookEntryView{first}.text();
    if (isKeyword(t, "78")) {
      constant(first, end);
    } else if (isKeyword(t, "EXEC")) {
      return exec(first, end);
    } else if (isKeyword(t, "COPY") || isKeyword(t, "COPYIDMS") || isKeyword(t, "COPYDDS")) {
      notExpanded("COPYBOOK", nextWordOrLiteral(first, end), "COPY");
    } else if (isKeyword(t, "REPLACE")) {
      replaceStatement(first, end);
    }
    return 0;
  }

  // The text of the first word or literal after `p`, without quotation marks; empty when none.
  std::string_view nextWordOrLiteral(const unsigned char* p, const unsigned char* end) const {
    for (p += kHookEntrySize; p < end; p += kHookEntrySize)
      if (p[hookentry::kType] == 'W' || p[hookentry::kType] == 'L')
        return unquoted(trimmed(HookEntryView{p}.text(), kWordWidth));
    return {};
  }

  // 78 name VALUE number: the constant's value, for repeat factors that name it.
  void constant(const unsigned char* first, const unsigned char* end) {
    std::string_view name, value;
    bool afterValue = false;
    for (const unsigned char* p = first + kHookEntrySize; p < end; p += kHookEntrySize) {
      if (p[hookentry::kType] != 'W' && p[hookentry::kType] != 'L') continue;
      const std::string_view w = trimmed(HookEntryView{p}.text(), kWordWidth);
      if (name.empty()) {
        name = w;
      } else if (!afterValue) {
        afterValue = sameWordAnyCase(w, "VALUE");
      } else if (!sameWordAnyCase(w, "IS")) {
        value = w;
        break;
      }
    }
    std::int64_t v = 0;
    bool numeric = !value.empty() && value.size() <= 12;
    for (char c : value) {
      if (c < '0' || c > '9') numeric = false;
      else v = v * 10 + (c - '0');
    }
    if (!name.empty() && numeric && !s_.constants.define(name, v))
      layout::warnEntry(ctx_, nullptr, name, "MORE THAN 256 LEVEL-78 CONSTANTS, THIS ONE NOT KEPT");
  }

  // EXEC ... END-EXEC: no storage. Words after END-EXEC in the same sentence begin a new one;
  // a block that the sentence does not end goes on into the next ones.
  int exec(const unsigned char* first, const unsigned char* end) {
    std::string_view words[3];
    int n = 0;
    for (const unsigned char* p = first + kHookEntrySize; p < end; p += kHookEntrySize) {
      if (p[hookentry::kType] != 'W' && p[hookentry::kType] != 'L') continue;
      const char* t = HookEntryView{p}.text();
      if (isKeyword(t, "END-EXEC")) {
        if (n >= 3 && sameWordAnyCase(words[1], "INCLUDE")) notExpanded("SQL MEMBER", words[2], "EXEC SQL INCLUDE");
        return sentenceOutOfLine(p + kHookEntrySize, end);
      }
      if (n < 3) words[n] = unquoted(trimmed(t, kWordWidth));
      ++n;
    }
    if (n >= 3 && sameWordAnyCase(words[1], "INCLUDE")) notExpanded("SQL MEMBER", words[2], "EXEC SQL INCLUDE");
    s_.inExec = true;
    s_.carried = true;
    return 0;
  }

  // A batch that continues an EXEC block, or follows a sentence that was only a level number.
  [[gnu::noinline]] int unusualStart(const unsigned char* begin, const unsigned char* end) {
    if (s_.inExec) {
      for (const unsigned char* p = begin; p < end; p += kHookEntrySize)
        if ((p[hookentry::kType] == 'W' || p[hookentry::kType] == 'L') && isKeyword(HookEntryView{p}.text(), "END-EXEC")) {
          s_.inExec = false;
          s_.carried = s_.pendingLevel.active;
          return sentenceOutOfLine(p + kHookEntrySize, end);
        }
      return 0;
    }
    // A level number followed by a sentence that starts with a word in area A (Type "P"),
    // not a header: the name of the entry, cut from it at the full stop that division
    // recognition puts before an area-A word.
    const unsigned char* p = begin;
    while (p != end && p[hookentry::kType] != 'W' && p[hookentry::kType] != 'L' && p[hookentry::kType] != 'P') p += kHookEntrySize;
    bool join = p != end && p[hookentry::kType] == 'P';
    if (join) {
      const unsigned char* q = p + kHookEntrySize;
      while (q != end && q[hookentry::kType] != 'W' && q[hookentry::kType] != 'L') q += kHookEntrySize;
      if (q != end && (isKeyword(HookEntryView{q}.text(), "SECTION") ||
                       isKeyword(HookEntryView{q}.text(), "DIVISION")))
        join = false;
    }
    if (!join) {
      flushPendingLevel();
      return sentenceOutOfLine(begin, end);
    }
    s_.pendingLevel.active = false;
    s_.carried = s_.inExec;
    layout::StatementWords w(s_.words);
    const char** out = s_.words;
    *out++ = s_.pendingLevel.text;
    for (; p != end; p += kHookEntrySize) {
      if (p[hookentry::kType] != 'W' && p[hookentry::kType] != 'P') continue;
      const char* word = HookEntryView{p}.text();
      *out++ = word;
      const std::uint32_t head = layout::wordHead(word);
      if (layout::mayBeKeyword(head)) w.note(word, head, static_cast<int>(out - s_.words));
    }
    w.count = static_cast<int>(out - s_.words);
    for (int i = 0; i < layout::StatementWords::kBlankAfter; ++i) out[i] = layout::StatementWords::kBlankWord;
    const std::string level(trimmed(s_.pendingLevel.text, kWordWidth));
    std::string what = "NAME IN AREA A AFTER LEVEL " + level + ", TAKEN AS ONE ENTRY";
    entryWarning(trimmed(w.word(2), kWordWidth), what, s_.pendingLevel.where);
    return entryFromWordsOutOfLine(s_.pendingLevel.text, w);
  }

  // A sentence that was only a level number, and no name followed it: the entry alone.
  void flushPendingLevel() {
    if (!s_.pendingLevel.active) return;
    s_.pendingLevel.active = false;
    s_.carried = s_.inExec;
    layout::StatementWords w(s_.words);
    s_.words[0] = s_.pendingLevel.text;
    w.count = 1;
    for (int i = 0; i < layout::StatementWords::kBlankAfter; ++i)
      s_.words[1 + i] = layout::StatementWords::kBlankWord;
    entryFromWordsOutOfLine(s_.pendingLevel.text, w);
  }

  // The same for the entries put together from two sentences, off the usual path.
  [[gnu::noinline]] int entryFromWordsOutOfLine(const char* lt, layout::StatementWords& w) {
    const LevelNumber n = levelOf(lt);
    const int rc = outsideStructures(n, lt) ? 0 : entryFromWords(n, w, false);
    dropEntry();  // a 77 or 88 level drops what the entry had noted
    return rc;
  }

  // A problem of the entry being taken in: reported now, noted for its record when stored.
  void entryWarning(std::string_view item, std::string_view what, const SourcePosition& where) {
    layout::warnEntry(ctx_, &s_.entryNotes, item, what, where);
    s_.entryFlagged = true;
  }

  // A COPY (or EXEC SQL INCLUDE) statement that reached the builder: what it would have
  // brought in is missing. The COPY stage has noted why, when it ran; with no copy path it did
  // not run. The structure being collected is marked when its 01 item is a group (the
  // statement stands among its members).
  void notExpanded(std::string_view kind, std::string_view name, std::string_view statement) {
    SourceNote note;
    std::string reason;
    const SourcePosition here = ctx_.sentencePosition();
    std::string file = here.file;
    unsigned line = here.line;
    if (ctx_.notes.take(name, note)) {
      reason = note.reason;
      file = note.file;
      line = note.line;
    } else {
      ++ctx_.notes.copybooksMissing;
      reason = std::string(kind) + " " + std::string(name) + " NOT EXPANDED";
      if (!ctx_.settings.copyPathGiven) reason += ", NO COPY PATH GIVEN";
      ctx_.console.display(reason + " - " + std::string(statement) + " AT LINE " +
                           std::to_string(line) + " OF " + file);
    }
    if (s_.collector == CollectorState::Collecting && s_.table.itemCount > 0 &&
        s_.table.entries[0].kind == 'G')
      s_.notes.add(file, line, reason);
  }

  // REPLACE ... . is not applied here (the COPY stage applies it when it runs): said once,
  // and every record collected while it is in force is marked (the one being collected when
  // its 01 item is a group). REPLACE OFF ends it.
  void replaceStatement(const unsigned char* first, const unsigned char* end) {
    const std::string_view next = nextWordOrLiteral(first, end);
    if (sameWordAnyCase(next, "OFF")) {
      s_.replace.active = false;
      return;
    }
    s_.replace.active = true;
    s_.replace.where = ctx_.sentencePosition();
    ctx_.console.display("REPLACE STATEMENT NOT APPLIED - REPLACE AT LINE " +
                         std::to_string(s_.replace.where.line) + " OF " + s_.replace.where.file);
    ++ctx_.notes.warnings;
    // The structure being collected, when its 01 item is a group (members may follow).
    if (s_.collector == CollectorState::Collecting && s_.table.itemCount > 0 &&
        s_.table.entries[0].kind == 'G')
      noteReplace();
  }
  void noteReplace() {
    s_.notes.add(s_.replace.where.file, s_.replace.where.line,
                 "REPLACE AT LINE " + std::to_string(s_.replace.where.line) + " OF " +
                     s_.replace.where.file + " NOT APPLIED");
  }

  // ----- Data description entries -----

  // The level number: the first two characters; a one-digit level such as 5 stands for 05.
  struct LevelNumber {
    int level;
    char l0, l1;  // as the report shows it
  };
  static LevelNumber levelOf(const char* lt) {
    LevelNumber n{0, lt[0], lt[1]};
    const unsigned d0 = static_cast<unsigned char>(n.l0) - unsigned{'0'};
    const unsigned d1 = static_cast<unsigned char>(n.l1) - unsigned{'0'};
    if (d0 < 10) {
      if (d1 < 10) {
        n.level = static_cast<int>(d0 * 10 + d1);
      } else if (n.l1 == ' ') {
        n.level = static_cast<int>(d0);
        n.l1 = n.l0;
        n.l0 = '0';
      }
    }
    return n;
  }
  // A 77 or 88 entry is no part of a structure, whatever its words (a COPY among them changes
  // nothing).
  static bool outsideStructures(const LevelNumber& n, const char* lt) {
    static constexpr layout::KeywordField k77 = layout::padded("77"), k88 = layout::padded("88");
    return (n.level == 77 || n.level == 88) && (layout::sameWord(lt, k77) || layout::sameWord(lt, k88));
  }

  [[gnu::always_inline]] int dataEntry(const char* lt, const unsigned char* levelEntry,
                                       const unsigned char* end) {
    // Passed over before its words are looked at.
    const LevelNumber n = levelOf(lt);
    if (outsideStructures(n, lt)) return 0;
    if (n.level == 78 && layout::sameWord(lt, layout::padded("78"))) [[unlikely]] {
      constant(levelEntry, end);
      return 0;
    }

    // Every word of the batch, so that a clause beyond the twentieth word still counts. No
    // entry before the level number is a word. Stored through a cursor, the keyword test only
    // for the few words whose first four characters may begin one.
    layout::StatementWords w(s_.words);
    const char** out = s_.words;
    const auto take = [&](const unsigned char* p) __attribute__((always_inline)) {
      if (!typeIsWord(p)) return;
      const char* word = HookEntryView{p}.text();
      *out++ = word;
      const std::uint32_t head = layout::wordHead(word);
      if (layout::mayBeKeyword(head)) w.note(word, head, static_cast<int>(out - s_.words));
    };
    // Two entries a step (words and separators mostly alternate), then the last one.
    const unsigned char* p = levelEntry;
    for (; end - p >= std::ptrdiff_t{2 * kHookEntrySize}; p += 2 * kHookEntrySize) {
      take(p);
      take(p + kHookEntrySize);
    }
    if (p != end) take(p);
    w.count = static_cast<int>(out - s_.words);
    for (int i = 0; i < layout::StatementWords::kBlankAfter; ++i)
      out[i] = layout::StatementWords::kBlankWord;
    return entryFromWords(n, w, true);
  }

  // The entry whose level number is `n` and whose words are `w` (word 1 the level number).
  // `mayWait`: a sentence that is only a level number may be the first half of an entry cut
  // in two.
  [[gnu::always_inline]] int entryFromWords(const LevelNumber& n, layout::StatementWords& w, bool mayWait) {
    const int level = n.level;
    if (w.count == 1 && mayWait && ctx_.sentence.division() == 'D') [[unlikely]] {
      waitForName(w.word(1));
      return 0;
    }
    if (w.copy) [[unlikely]] {  // COPY, COPYIDMS or COPYDDS anywhere: not an entry
      copyInEntry(w.count);
      return 0;
    }
    if (s_.attention) [[unlikely]]
      beforeEntry(level);

    // The item is built where the table stores it.
    layout::LayoutEntry& item = s_.table.next();
    // The links between entries are made by the structure layout; the level and the name are
    // written next.
    item.resetAfterName();
    item.level = level;
    item.text[Level] = n.l0;
    item.text[Level + 1] = n.l1;
    const char* name = w.word(2);
    static constexpr layout::KeywordField kPicture = layout::padded("PICTURE"),
                                        kUsage = layout::padded("USAGE");
    if (((name[0] & 0xDF) == 'P' && layout::sameWordAnyCase(name, kPicture)) ||
        ((name[0] & 0xDF) == 'U' && layout::sameWordAnyCase(name, kUsage)))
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
    // The classic rules size what the original rules define themselves, and hand every other
    // entry (a usage, symbol or clause they do not define, a member of a group with a usage, a
    // RENAMES) to the general sizing. Under the compiler rules these values are replaced.
    const bool classic = s_.options.rules() == LayoutRules::Classic;
    bool general = false;
    // (A level 66 comes with RENAMES, a word of the general sizing.)
    if (w.extended | s_.attention) [[unlikely]] {
      general = classic;
      if (!classic && level == 66) renamesEntry(w.count);
    }
    if (w.picture != 0 && !general) {
      const int at = w.picture + 1;
      const char* picture = w.word(w.is(at, "IS") ? at + 1 : at);
      if (layout::sizeItem(ctx_, s_.picture, {picture, w.usageKind, w.sync}, item, classic)) general = true;
    }
    if (general) [[unlikely]] {
      generalEntry(w.count, item, level);
    } else if (w.picture == 0) {
      item.kind = 'G';
      // A group's usage is its members' (the original rules had no word on it); a VALUE on an
      // entry without members and PICTURE is reported.
      // (Words beyond the name, OCCURS n and REDEFINES x may hold a VALUE.)
      if ((w.usageKind != ' ') | (w.count > 2 + 2 * (w.occurs != 0) + 2 * (w.redefines != 0))) [[unlikely]]
        groupClauses(item, level, w.usageKind, w.count, classic);
    }
    if (occursNote) note(item, occursNote);
    return collect(item, level == 1, w.count);  // level 1: "01" or "1"
  }

  [[gnu::noinline]] void waitForName(const char* level) {
    s_.pendingLevel.active = true;
    s_.carried = true;
    std::memcpy(s_.pendingLevel.text, level, kWordWidth);
    s_.pendingLevel.where = ctx_.sentencePosition();
  }

  [[gnu::noinline]] void groupClauses(layout::LayoutEntry& item, int level, char usageKind, int count,
                                      bool classic) {
    if (classic && usageKind != ' ') groupUsage(item, level, usageKind);
    if (count > 2) noteValue(count, item);
  }

  void groupUsage(layout::LayoutEntry& item, int level, char usageKind) {
    const Usage usage = usageKind == 'B' ? Usage::Binary : Usage::Packed;
    s_.table.extraOf(item).usage = usage;
    inherit(level, usage, false, false);
  }

  // Word i (from 1) of the sentence in s_.words, of `count` words and the blank ones after.
  const char* word(int i) const { return s_.words[i - 1]; }

  // COPY inside an entry's sentence: the sentence is passed over; the copybook is missing.
  [[gnu::noinline]] void copyInEntry(int count) {
    for (int i = 1; i <= count; ++i) {
      const char* t = word(i);
      if (isKeyword(t, "COPY") || isKeyword(t, "COPYIDMS") || isKeyword(t, "COPYDDS")) {
        notExpanded("COPYBOOK", unquoted(trimmed(word(i + 1), kWordWidth)), "COPY");
        return;
      }
    }
  }

  // Before an entry at `level`: the groups it is not a member of stop passing on their
  // attributes; an item sized by its usage alone that it is a member of becomes a group; an
  // entry with VALUE and no PICTURE that it is not a member of is elementary.
  [[gnu::noinline]] void beforeEntry(int level) {
    while (s_.inheritedDepth > 0 && s_.inherited[s_.inheritedDepth - 1].level >= level) --s_.inheritedDepth;
    layout::LayoutTable& t = s_.table;
    if (s_.usageOnly >= 0) {
      if (s_.usageOnly < t.itemCount && level > t.entries[s_.usageOnly].level && level != 66) {
        layout::LayoutEntry& g = t.entries[s_.usageOnly];
        g.kind = 'G';
        g.size = 0;
      }
      s_.usageOnly = -1;
    }
    if (s_.pendingValue.active) {
      if (level <= s_.pendingValue.level) valueWithoutPicture();
      s_.pendingValue.active = false;  // else it has members: a group with a VALUE
    }
    updateAttention();
  }

  void updateAttention() {
    s_.attention = s_.inheritedDepth != 0 || s_.usageOnly >= 0 || s_.pendingValue.active;
  }

  void valueWithoutPicture() {
    s_.pendingValue.active = false;
    layout::warnEntry(ctx_, &s_.notes, trimmed(s_.pendingValue.name, kWordWidth),
                      "VALUE WITHOUT PICTURE, SIZE TAKEN AS 0", s_.pendingValue.where);
  }

  void inherit(int level, Usage usage, bool signSet, bool separate) {
    if (s_.inheritedDepth > 0) {
      const Inherited& outer = s_.inherited[s_.inheritedDepth - 1];
      if (usage == Usage::Unset) usage = outer.usage;
      if (!signSet) {
        signSet = outer.signSet;
        separate = outer.separate;
      }
    }
    if (s_.inheritedDepth == kMaxInherited) return;  // deeper than level numbers allow
    s_.inherited[s_.inheritedDepth++] = {level, usage, signSet, separate};
    s_.attention = true;
  }

  // The general sizing of the entry (classic rules).
  [[gnu::noinline]] void generalEntry(int count, layout::LayoutEntry& item, int level) {
    const int n = count;
    for (int i = 0; i < n; ++i) s_.wordViews[i] = trimmed(word(i + 1), kWordWidth);
    ItemDescription& d = s_.general.description;
    describeEntry(std::span<const std::string_view>(s_.wordViews, static_cast<std::size_t>(n)), d);
    Usage inForce = Usage::Unset;
    bool separate = false;
    // A level 66 is a member of no group: it takes no usage or sign from the one before it.
    if (s_.inheritedDepth > 0 && level != 66) {
      inForce = s_.inherited[s_.inheritedDepth - 1].usage;
      separate = s_.inherited[s_.inheritedDepth - 1].signSet && s_.inherited[s_.inheritedDepth - 1].separate;
    }
    EntryProblem problems[8];
    const int found = layout::sizeGeneral(ctx_, s_.picture, &s_.constants, s_.general, inForce,
                                          separate, item, problems, 8);
    s_.table.extraOf(item).usage = s_.general.usage;
    const std::string_view name = trimmed(item.dataName(), kWordWidth);
    for (int i = 0; i < found; ++i) entryWarning(name, problems[i].text, ctx_.sentencePosition());
    if (!d.hasPicture && (d.firstUsage != Usage::Unset || d.sign != SignPosition::Unset) && level != 66)
      inherit(level, d.firstUsage, d.sign != SignPosition::Unset, d.signSeparate);
    if (s_.general.sizedWithoutPicture) {
      s_.lastUsageOnly = true;
      s_.entryFlagged = true;
    }
    if (level == 66) {
      s_.entryRenames = true;
      s_.entryFlagged = true;
    }
  }

  // A level-66 entry under the compiler rules, which place it themselves: what it renames,
  // for the console line when they do not find it.
  [[gnu::noinline]] void renamesEntry(int count) {
    for (int i = 0; i < count; ++i) s_.wordViews[i] = trimmed(word(i + 1), kWordWidth);
    describeEntry(std::span<const std::string_view>(s_.wordViews, static_cast<std::size_t>(count)),
                  s_.general.description);
    s_.entryRenames = true;
    s_.entryFlagged = true;
  }

  // An entry without PICTURE: a VALUE on it is reported if it has no members.
  void noteValue(int count, const layout::LayoutEntry& item) {
    if (item.kind != 'G' || item.level == 66) return;
    for (int i = 3; i <= count; ++i)
      if ((word(i)[0] & 0xDF) == 'V' && (isKeyword(word(i), "VALUE") || isKeyword(word(i), "VALUES"))) {
        s_.entryHasValue = true;
        s_.entryFlagged = true;
        return;
      }
  }

  // The OCCURS clause at w.occurs; returns what is to be reported about its count, if
  // anything.
  [[gnu::always_inline]] const char* occurs(const layout::StatementWords& w, layout::LayoutEntry& item) {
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
    ctx_.console.display(line);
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
          const layout::LayoutTable::Extra extra = t.extraUsed ? t.extra[t.indexOf(item)] : layout::LayoutTable::Extra{};
          complete();
          if (&item != &t.entries[0]) t.entries[0] = item;  // the new structure's first entry
          if (extra.usage != Usage::Unset) t.extraOf(t.entries[0]) = extra;
        }
        break;
      case CollectorState::Finished:
        dropEntry();
        return 0;
    }
    if (top) {
      t.itemCount = 0;
      s_.collector = CollectorState::Collecting;
      startStructure();
    }
    if (t.itemCount >= layout::kMaxItems) {
      overflow(item);
      return 0;
    }
    ++t.itemCount;
    s_.options.added(ctx_, s_.notes, t.itemCount - 1, s_.words, wordCount);
    if (s_.entryFlagged) [[unlikely]]
      stored(t.itemCount - 1);
    return 0;
  }

  // What the entry just stored as table entry `index` leaves for later.
  [[gnu::noinline]] void stored(int index) {
    s_.notes.take(s_.entryNotes);
    if (s_.lastUsageOnly) s_.usageOnly = index;
    if (s_.entryHasValue) {
      auto& v = s_.pendingValue;
      v.active = true;
      v.index = index;
      v.level = s_.table.entries[index].level;
      std::memcpy(v.name, s_.table.entries[index].dataName(), kWordWidth);
      v.where = ctx_.sentencePosition();
    }
    if (s_.entryRenames && s_.renamesCount < kMaxRenames) {
      RenamesEntry& r = s_.renames[s_.renamesCount++];
      const ItemDescription& d = s_.general.description;
      r.index = index;
      r.from = d.renamesFrom;
      r.fromQualifier = d.renamesFromQualifier;
      r.thru = d.renamesThru;
      r.thruQualifier = d.renamesThruQualifier;
      r.where = ctx_.sentencePosition();
    } else if (s_.entryRenames) {
      layout::warnEntry(ctx_, &s_.notes, trimmed(s_.table.entries[index].dataName(), kWordWidth),
                        "MORE THAN 64 RENAMES IN ONE RECORD, SIZE TAKEN AS 0");
    }
    s_.lastUsageOnly = s_.entryHasValue = s_.entryRenames = s_.entryFlagged = false;
    updateAttention();
  }

  void dropExtra(const layout::LayoutEntry& item) {
    layout::LayoutTable& t = s_.table;
    if (t.extraUsed) t.extra[t.indexOf(item)] = layout::LayoutTable::Extra{};
  }

  // An entry that is not stored leaves nothing behind.
  void dropEntry() {
    if (!s_.entryFlagged) return;
    s_.entryNotes.clear();
    s_.lastUsageOnly = s_.entryHasValue = s_.entryRenames = s_.entryFlagged = false;
  }

  // A new structure: nothing of the last one's remains.
  void startStructure() {
    s_.notes.clear();
    s_.overflowNoted = false;
    s_.renamesCount = 0;
    s_.usageOnly = -1;
    s_.pendingValue.active = false;
    updateAttention();
    if (s_.replace.active) [[unlikely]] noteReplace();
  }

  [[gnu::noinline]] void invalidItem(const layout::LayoutEntry& item) {
    dropEntry();
    dropExtra(item);
    s_.inheritedDepth = 0;
    updateAttention();
    ctx_.console.display("INVALID ITEM BEFORE 01 LEVEL IGNORED");
    // The 85 characters of the item: the entry's first 79 and the spare spaces.
    char text[layout::field::ItemLength];
    item.consoleText(text);
    ctx_.console.display(std::string_view(text, sizeof text));
  }
  [[gnu::noinline]] void overflow(const layout::LayoutEntry& item) {
    dropEntry();
    dropExtra(item);
    // The name as it came: entry 4 of a sentence on a line of its own.
    const char* name = count_ >= 4 ? entry(4).text() : item.dataName();
    std::string line(name, kWordWidth);
    line += " ignored - table overflow";
    ctx_.console.display(line);
    if (!s_.overflowNoted) {
      s_.overflowNoted = true;
      const SourcePosition here = ctx_.sentencePosition();
      s_.notes.add(here.file, here.line, "MORE THAN 500 ITEMS, THE REST IGNORED");
    }
  }

  // The collector, for the end-of-input marker.
  [[gnu::noinline]] void endOfInput() {
    if (s_.collector == CollectorState::Collecting) complete();
    s_.collector = CollectorState::Finished;
    s_.report.finish(ctx_);  // a full disk is told now, not lost when the file closes
    s_.options.finish(ctx_);
    s_.report.removeStale(ctx_);
    summary();
  }

  // The closing line, when there is something to say: a copy path was given, or a record is
  // incomplete, a copybook missing or an entry guessed.
  void summary() {
    const RunNotes& n = ctx_.notes;
    if (!ctx_.settings.copyPathGiven && n.recordsIncomplete == 0 && n.copybooksMissing == 0 &&
        n.warnings == 0)
      return;
    ctx_.console.display("RECORDS: " + std::to_string(n.recordsLaidOut) + " LAID OUT, " +
                         std::to_string(n.recordsIncomplete) + " INCOMPLETE; COPYBOOKS: " +
                         std::to_string(n.copybooksExpanded) + " EXPANDED, " +
                         std::to_string(n.copybooksMissing) + " MISSING; WARNINGS: " +
                         std::to_string(n.warnings));
  }

  [[gnu::noinline]] void complete() {
    layout::LayoutTable& t = s_.table;
    if (s_.pendingValue.active) valueWithoutPicture();
    updateAttention();  // (what the groups pass on ends with the next 01 level, which may be
                        // the entry that completes this structure and have pushed its own)
    const bool exact = s_.options.apply(t, layout::layOutValues(t));
    if (s_.renamesCount != 0) placeRenames();
    if (s_.options.toldSink(t, exact, s_.notes)) {  // quillmap data: nothing is reported
      ++ctx_.notes.recordsLaidOut;
      if (!s_.notes.complete()) incompleteLine();
      t.itemCount = 0;
      t.clearExtra();
      return;
    }
    s_.report.writeStructure(ctx_, t, exact);
    ++ctx_.notes.recordsLaidOut;
    if (!s_.notes.complete()) incompleteLine();
    s_.options.exportStructure(ctx_, t, s_.notes);
    t.itemCount = 0;
    t.clearExtra();
  }

  void incompleteLine() {
    ++ctx_.notes.recordsIncomplete;
    std::string line = "   ";
    line += trimmed(s_.table.entries[0].dataName(), kWordWidth);
    line += " IS INCOMPLETE - ";
    line += s_.notes.note(0).reason;
    const int more = s_.notes.count() - 1 + s_.notes.more();
    if (more > 0) line += " (AND " + std::to_string(more) + " MORE)";
    ctx_.console.display(line);
  }

  // Level-66 entries: under the classic rules each starts at the item it renames and spans
  // it, or from it to the end of the THRU item; the compiler rules place them themselves. One
  // whose items are not found is reported.
  void placeRenames() {
    layout::LayoutTable& t = s_.table;
    const bool classic = s_.options.rules() == LayoutRules::Classic;
    for (int k = 0; k < s_.renamesCount; ++k) {
      const RenamesEntry& r = s_.renames[k];
      if (r.index >= t.itemCount) continue;
      layout::LayoutEntry& e = t.entries[r.index];
      bool found;
      if (classic) {
        const int from = findNamed(r.from, r.fromQualifier, r.index);
        const int thru = r.thru.empty() ? -1 : findNamed(r.thru, r.thruQualifier, r.index);
        found = from >= 0 && (r.thru.empty() || thru >= 0);
        e.size = 0;
        if (from >= 0) {
          const layout::LayoutEntry& a = t.entries[from];
          e.firstStart = e.currentStart = a.firstStart;
          if (thru >= 0) {
            const layout::LayoutEntry& b = t.entries[thru];
            const std::int64_t span = b.firstStart + b.size - a.firstStart;
            e.size = span > 0 ? span : 0;
          } else if (r.thru.empty()) {
            e.kind = a.kind;
            t.extraOf(e).usage = t.usage(from);
            e.size = a.size;
            e.hasDigits = a.hasDigits;
            e.intDigits = a.intDigits;
            e.decDigits = a.decDigits;
          }
        }
      } else {
        found = s_.options.renamesFound(t, r.index);
      }
      if (!found) {
        const std::string what =
            "RENAMES OBJECT " +
            std::string(r.thru.empty() || findNamed(r.from, r.fromQualifier, r.index) < 0 ? r.from.view()
                                                                                           : r.thru.view()) +
            " NOT FOUND, SIZE TAKEN AS 0";
        layout::warnEntry(ctx_, &s_.notes, trimmed(e.dataName(), kWordWidth), what, r.where);
      }
    }
  }

  // The first item before entry `before` named `name` (any case), not a RENAMES, within a
  // group named `qualifier` when one is given; -1 when there is none.
  int findNamed(const EntryName& name, const EntryName& qualifier, int before) const {
    const layout::LayoutTable& t = s_.table;
    for (int i = 0; i < before; ++i) {
      const layout::LayoutEntry& e = t.entries[i];
      if (e.level == 66 || !sameWordAnyCase(trimmed(e.dataName(), kWordWidth), name.view())) continue;
      if (qualifier.empty()) return i;
      for (int g = 0; g < i; ++g)
        if (t.entries[g].kind == 'G' && t.entries[g].memberEnd > i &&
            sameWordAnyCase(trimmed(t.entries[g].dataName(), kWordWidth), qualifier.view()))
          return i;
    }
    return -1;
  }

  layout::LayoutContext& ctx_;
  PtHookState& s_;
  unsigned char* table_;
  std::uint32_t count_;
};

}  // namespace

int ptHookModule(void* state, void* const* params, std::size_t count) {
  if (count < 1 || !state) return 0;
  PtHookState& s = *static_cast<PtHookState*>(state);
  Hook hook(s.ctx, s, static_cast<unsigned char*>(params[0]));
  return hook.call();
}

}  // namespace qm
