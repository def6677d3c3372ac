// Item sizing: an entry's kind, storage size and digit counts from its PICTURE and USAGE.
#pragma once

#include "layout/keywords.h"
#include "layout/layout_table.h"
#include "runtime/bytes.h"

namespace qm {
class Run;
}

namespace qm::layout {

// The words of one sentence, each the first 30 characters of an entry's text. Word 1 is the
// level number. A word beyond the last is spaces.
struct StatementWords {
  const char** words = nullptr;  // room for every entry of a batch
  int count = 0;

  // The first word (1-based) of each keyword the builder looks for, 0 when the sentence has
  // none; noted as the words are added.
  int copy = 0;          // COPY, COPYIDMS or COPYDDS
  int picture = 0;       // PICTURE or PIC
  int usage = 0;         // COMPUTATIONAL, COMP, COMPUTATIONAL-3 or COMP-3
  char usageKind = ' ';  // of that word: "B" binary, "P" packed
  int sync = 0;          // SYNCHRONISED, SYNCHRONIZED or SYNC
  int occurs = 0;
  int depending = 0;
  int redefines = 0;

  explicit StatementWords(const char** storage) : words(storage) {}

  // Appends the next word of the sentence.
  void add(const char* w) {
    words[count++] = w;
    const int i = count;
    const Keyword k = keywordOf(w);
    switch (k) {
      case Keyword::None: break;
      case Keyword::Copy: first(copy, i); break;
      case Keyword::Picture: first(picture, i); break;
      case Keyword::Binary:
      case Keyword::Packed:
        if (usage == 0) {
          usage = i;
          usageKind = k == Keyword::Binary ? 'B' : 'P';
        }
        break;
      case Keyword::Sync: first(sync, i); break;
      case Keyword::Occurs: first(occurs, i); break;
      case Keyword::Depending: first(depending, i); break;
      case Keyword::Redefines: first(redefines, i); break;
    }
  }

  // 1-based
  const char* word(int i) const { return i >= 1 && i <= count ? words[i - 1] : kBlankWord; }
  // Inline, as the first character decides most tests; the keyword's length is taken only
  // after it.
  bool is(int i, const char* keyword) const {
    const char* w = word(i);
    if (keyword[0] != '\0' && w[0] != keyword[0]) return false;
    return isWord(w, kWordWidth, keyword);
  }

  static constexpr char kBlankWord[kWordWidth + 1] = "                              ";

 private:
  static void first(int& at, int i) {
    if (at == 0) at = i;
  }
};

// What item sizing reads of a sentence, noted as its words are collected; small enough to
// pass in registers.
struct SizingWords {
  const char* picture;  // the 30-character picture word; null without PICTURE or PIC (a group)
  char usage;           // of the first COMP-like word: "B" binary, "P" packed, " " none
  bool sync;            // SYNCHRONISED, SYNCHRONIZED or SYNC anywhere
};

// Sets the kind, ItemSize, IntDigits and DecDigits of the entry (whose DataName is set),
// calling COBPIC by name for its picture. A result that cannot be right is reported on the
// console.
void sizeItem(Run& run, SizingWords words, LayoutEntry& entry);

}  // namespace qm::layout
