#include "scan/case_folder.h"

#include "scan/fixed_text.h"

namespace qm {

using namespace fixed;

bool CaseFolder::readRecord(char* record) {
  if (!upstream_ || !upstream_->readRecord(record)) return false;
  fold(record, state_);
  return true;
}

void CaseFolder::fold(char* r, State& state) {
  const char indicator = r[kIndicatorColumn - 1];
  const State before = state;
  state = State{};
  if (isCommentIndicator(indicator)) return;
  unsigned c = kTextColumn - 1;
  char quote = 0;
  if (indicator == '-') {
    c = kAreaBColumn - 1;
    while (c < kLastTextColumn && r[c] == ' ') ++c;
    if (c < kLastTextColumn && isQuote(r[c])) ++c;  // the reader drops it
    quote = before.quote;
    if (before.closeAtEnd) {
      // The quote in column 72 was the first of a doubled pair when this one follows it.
      if (c < kLastTextColumn && r[c] == before.quote)
        ++c;
      else
        quote = 0;
    }
  }
  for (; c < kLastTextColumn; ++c) {
    const char ch = r[c];
    if (quote) {
      if (ch != quote) continue;
      if (c + 1 == kLastTextColumn) {
        state.closeAtEnd = true;
        break;
      }
      if (r[c + 1] == quote)
        ++c;
      else
        quote = 0;
    } else if (isQuote(ch)) {
      quote = ch;
    } else {
      r[c] = upper(ch);
    }
  }
  state.quote = quote;
}

}  // namespace qm
