// The plain text at the start of a line-sequential line: the bytes before the first one
// below 0x1B (a line end, a tab, Ctrl-Z or a control character that a read drops).
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

// The offset of the first byte below 0x1B in p[0, n), or a value of at least n when there is
// none. Whole blocks are examined: the bytes up to n rounded up to 32 must be readable.
inline std::size_t firstControl(const char* p, std::size_t n) {
#if defined(__SSE2__)
  using V = __m128i;
  const V highest = _mm_set1_epi8(0x1A), zero = _mm_setzero_si128();
  // 32 bytes a step. A byte of at most 0x1A saturates to zero, so the lanes of the smaller
  // of the two saturated blocks show whether either block holds one.
  for (std::size_t k = 0; k < n; k += 32) {
    const V a = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const V*>(p + k)), highest);
    const V b = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const V*>(p + k + 16)), highest);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a, b), zero)) != 0) {
      const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) |
                         static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) << 16;
      return k + static_cast<unsigned>(__builtin_ctz(m));
    }
  }
  return n;
#else
  for (std::size_t k = 0; k < n; ++k)
    if (static_cast<unsigned char>(p[k]) < 0x1B) return k;
  return n;
#endif
}

}  // namespace qm
