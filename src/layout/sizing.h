// Item sizing: an entry's kind, storage size and digit counts from its PICTURE and USAGE.
#pragma once

#include "layout/layout_table.h"
#include "runtime/bytes.h"

namespace qm {
class Run;
}

namespace qm::layout {

// The words of one sentence, each the first 30 characters of an entry's text. Word 1 is the
// level number. A word beyond the last is spaces.
struct StatementWords {
  const char* const* words = nullptr;
  int count = 0;

  // 1-based
  const char* word(int i) const { return i >= 1 && i <= count ? words[i - 1] : kBlankWord; }
  // Inline, as the first character decides most tests; the keyword's length is taken only
  // after it.
  bool is(int i, const char* keyword) const {
    const char* w = word(i);
    if (keyword[0] != '\0' && w[0] != keyword[0]) return false;
    return isWord(w, kWordWidth, keyword);
  }
  int find(const char* keyword) const {  // the first word i that is keyword, 0 when none
    for (int i = 1; i <= count; ++i)
      if (is(i, keyword)) return i;
    return 0;
  }

  static constexpr char kBlankWord[kWordWidth + 1] = "                              ";
};

// Sets ItemKind, ItemSize, IntDigits and DecDigits of the item (whose DataName is set),
// calling COBPIC by name for its picture. A result that cannot be right is reported on the
// console.
void sizeItem(Run& run, const StatementWords& words, LayoutItem& item);

}  // namespace qm::layout
