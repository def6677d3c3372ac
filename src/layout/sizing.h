// Item sizing: an entry's kind, storage size and digit counts from its PICTURE and USAGE.
#pragma once

#include "layout/layout_table.h"

namespace qm {
class Run;
}

namespace qm::layout {

// The words of one sentence, each the first 30 characters of an entry's text. Word 1 is the
// level number. A word beyond the last is spaces.
struct StatementWords {
  const char* const* words = nullptr;
  int count = 0;

  const char* word(int i) const;  // 1-based
  bool is(int i, const char* keyword) const;
  int find(const char* keyword) const;  // the first word i that is keyword, 0 when none
};

// Sets ItemKind, ItemSize, IntDigits and DecDigits of the item (whose DataName is set),
// calling COBPIC by name for its picture. A result that cannot be right is reported on the
// console.
void sizeItem(Run& run, const StatementWords& words, LayoutItem& item);

}  // namespace qm::layout
