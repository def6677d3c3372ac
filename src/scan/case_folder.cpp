#include "scan/case_folder.h"

#include "runtime/simd.h"
#include "scan/fixed_text.h"

namespace qm {

using namespace fixed;

bool CaseFolder::readRecord(char* record) {
  if (!upstream_ || !upstream_->readRecord(record)) return false;
  fold(record, state_);
  return true;
}

namespace {

// Columns 8-72 of a record that holds no quotation mark in them, in upper case (false, with
// nothing changed, for one that does): 65 bytes from r + 7, in blocks of 16 (the last one
// overlapping), letters a-z less 0x20.
bool foldPlain(char* r) {
  char* p = r + kTextColumn - 1;
  using simd::Block;
  const Block dq = simd::splat('"'), sq = simd::splat('\'');
  constexpr std::size_t kAt[] = {0, 16, 32, 48, kTextWidth - 16};
  Block out[5];
  Block quotes = simd::zero();
  for (std::size_t i = 0; i < 5; ++i) {
    const Block x = simd::load(p + kAt[i]);
    quotes = simd::bitOr(quotes, simd::bitOr(simd::equal(x, dq), simd::equal(x, sq)));
    out[i] = simd::upperCase(x);
  }
  if (simd::bits(quotes) != 0) return false;
  for (std::size_t i = 0; i < 5; ++i) simd::store(p + kAt[i], out[i]);
  return true;
}

}  // namespace

void CaseFolder::fold(char* r, State& state) {
  const char indicator = r[kIndicatorColumn - 1];
  const State before = state;
  state = State{};
  if (isCommentIndicator(indicator)) return;
  // The usual record: no continuation, no literal.
  if (indicator != '-' && foldPlain(r)) return;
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
