// The output formatter: the entry to the output stream. Sets indentation from IF/ELSE nesting,
// fixes output columns, breaks lines after commas, and hands items to the batcher.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "output/batcher.h"
#include "scan/sentence_state.h"
#include "scan/source_item.h"

namespace qm {

class FormatTable;
class SourceReader;

// What the formatter asks of the main loop for an item in area A: the division recognition
// that comes first (it may put items of its own into the stream before the item goes on).
class DivisionRecognition {
 public:
  virtual void recognizeDivision() = 0;

 protected:
  ~DivisionRecognition() = default;
};

enum class FormatterResume { Normal, WorkingStorageHeader, ParagraphHeader };

inline constexpr unsigned kIfLevels = 20;

// The first letters of the keywords of the word rules (IF, WHEN, AT, ELSE, THEN, TO), in
// either case.
inline constexpr auto kKeywordStart = [] {
  struct Table {
    bool at[256] = {};
  } t;
  for (const char c : {'A', 'E', 'I', 'T', 'W'}) {
    t.at[static_cast<unsigned char>(c)] = true;
    t.at[static_cast<unsigned char>(c + ('a' - 'A'))] = true;
  }
  return t;
}();

class Formatter {
 public:
  Formatter(SourceItem& item, Batcher& batcher, SentenceState& sentence, const SourceReader& reader,
            FormatTable& format, DivisionRecognition& divisions);

  // Takes the item. Inline down to the batcher for the items that make up most of the
  // stream: words that cannot be keywords of the word rules, separators and line breaks.
  // Every rule itself is out of line.
  void formatOutputItem() {
    if (resume != FormatterResume::Normal) {
      formatResumed();
      return;
    }
    item_.indent = itemIndent();
    const char type = item_.type;
    if (type == 'W') {
      formatWord();
    } else if (type == ' ' || type == 'X') {
      batcher_.addLayoutItem();
    } else if (type == 'P') {
      formatAreaA();
    } else {
      formatOrdinary();
    }
  }

  // formatOutputItem() at Normal for a full stop (Type "."): the sentence ends, every IF level
  // with it.
  void formatFullStop() {
    endSentence();
    batcher_.addFullStop();
  }

  // The Indent that an item gets at Normal, unless a word rule changes it.
  std::uint32_t itemIndent() const { return static_cast<std::uint32_t>(std::abs(currentIndent)); }

  class PlainItemRules;

  FormatterResume resume = FormatterResume::Normal;
  // Open IF, WHEN and AT levels. It never exceeds kIfLevels: a level opened beyond the 20th
  // still indents the items after it, but is not recorded, so an ELSE matches the deepest
  // recorded level.
  std::uint32_t ifDepth = 0;
  char ifLevelFlags[kIfLevels];  // level i at ifLevelFlags[i - 1]
  std::uint32_t indentStep = 3;
  std::int32_t currentIndent = 0;

 private:
  friend class PlainItemRules;
  // Whether a word (its text, padded with spaces) may be a keyword of the word rules: these
  // are two to four characters long and begin with A, E, I, T or W (in either case). Every
  // other word goes out without the keyword tests.
  static bool mayBeKeyword(const char* text) { return text[4] == ' ' && mayBeginKeyword(text[0]); }
  void endSentence() {
    ifDepth = 0;
    currentIndent = 0;
    item_.indent = 0;
    sentence_.endSentence();
  }
  // An item that is not an area-A item, from the word rules on.
  void formatOrdinary();
  void formatWord() {
    sentence_.countOutputWord();
    if (mayBeKeyword(item_.text)) {
      keywordWord();
      return;
    }
    batcher_.addWordItem();
  }
  // (In either case: the word rules take the words in any case.)
  static bool mayBeginKeyword(char c) { return kKeywordStart.at[static_cast<unsigned char>(c)]; }
  void pass() { batcher_.addOutputItem(); }

  void formatResumed();  // at WorkingStorageHeader or ParagraphHeader
  void formatAreaA();    // a Type "P" item at Normal
  void keywordWord();    // IF, WHEN, AT, ELSE, THEN, TO or another short word; counted already
  void commentLine();
  void comma();
  void openLevel();  // IF, WHEN, AT
  void elseWord();

  SourceItem& item_;
  Batcher& batcher_;
  SentenceState& sentence_;
  const SourceReader& reader_;  // the "$" comment line that adds a format entry
  FormatTable& format_;
  DivisionRecognition& divisions_;
};

// What the main loop's plain-item loop needs of the formatter: which items go out unchanged at
// Normal, and the full stop that ends a sentence whose items were written straight into the
// batch.
class Formatter::PlainItemRules {
 public:
  PlainItemRules(Formatter& formatter, Batcher& batcher)
      : f_(formatter), batcher_(batcher) {}

  bool atNormal() const { return f_.resume == FormatterResume::Normal; }
  std::uint32_t itemIndent() const { return f_.itemIndent(); }
  // Whether a word of n characters with no space among them, beginning with `first`, may be a
  // keyword of the word rules (its padded text has a space at [4] exactly when n is at most 4).
  static bool mayBeKeyword(char first, std::size_t n) { return n <= 4 && mayBeginKeyword(first); }
  void formatFullStop() { f_.formatFullStop(); }
  // formatFullStop() after n entries (n > 0) were written into the open batch as
  // Batcher::DirectEntries::appendedEntries(n, lastSubtype) takes them.
  void formatFullStopAfter(std::uint32_t n, char lastSubtype) {
    f_.endSentence();
    batcher_.addFullStopAfter(n, lastSubtype);
  }

 private:
  Formatter& f_;
  Batcher::DirectEntries batcher_;
};

}  // namespace qm
