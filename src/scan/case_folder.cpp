#include "scan/case_folder.h"

#include "scan/fixed_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
  using V = __m128i;
  const V dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
  // A byte is a lower-case letter when, less 'a' (with the sign bit flipped), it is below 26.
  const V bias = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
  const V limit = _mm_set1_epi8(static_cast<char>(0x80 + 26));
  const V caseBit = _mm_set1_epi8(0x20);
  constexpr std::size_t kAt[] = {0, 16, 32, 48, kTextWidth - 16};
  V out[5];
  V quotes = _mm_setzero_si128();
  for (std::size_t i = 0; i < 5; ++i) {
    const V x = _mm_loadu_si128(reinterpret_cast<const V*>(p + kAt[i]));
    quotes = _mm_or_si128(quotes, _mm_or_si128(_mm_cmpeq_epi8(x, dq), _mm_cmpeq_epi8(x, sq)));
    const V lower = _mm_cmplt_epi8(_mm_add_epi8(x, bias), limit);
    out[i] = _mm_sub_epi8(x, _mm_and_si128(lower, caseBit));
  }
  if (_mm_movemask_epi8(quotes) != 0) return false;
  for (std::size_t i = 0; i < 5; ++i) _mm_storeu_si128(reinterpret_cast<V*>(p + kAt[i]), out[i]);
  return true;
#else
  for (std::size_t k = 0; k < kTextWidth; ++k)
    if (isQuote(p[k])) return false;
  for (std::size_t k = 0; k < kTextWidth; ++k) p[k] = upper(p[k]);
  return true;
#endif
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
