// The plain text at the start of a line-sequential line: the bytes before the first one
// below 0x1B (a line end, a tab, Ctrl-Z or a control character that a read drops).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/simd.h"

namespace qm {

// The offset of the first byte below 0x1B in p[0, n), or a value of at least n when there is
// none. Whole blocks are examined: the bytes up to n rounded up to 32 must be readable.
inline std::size_t firstControl(const char* p, std::size_t n) {
  using namespace simd;
  const Block highest = splat(0x1A), none = zero();
  // A byte of at most 0x1A saturates to zero.
  const auto low = [&](std::size_t k) { return minusSaturated(load(p + k), highest); };
  const auto lanes = [&](Block x) { return static_cast<std::uint32_t>(bits(equal(x, none))); };
  // The first 64 bytes at once: the smallest byte of the four blocks shows whether any of
  // them holds such a byte. A record's text mostly ends in the block after.
  if (n > 32) {
    const auto at = [&](std::size_t k) { return load(p + k); };
    const Block smallest = smaller(smaller(at(0), at(16)), smaller(at(32), at(48)));
    if (lanes(minusSaturated(smallest, highest)) != 0) {
      const Block a = low(0), b = low(16), c = low(32), d = low(48);
      const std::uint64_t m = lanes(a) | lanes(b) << 16 | static_cast<std::uint64_t>(lanes(c) | lanes(d) << 16) << 32;
      return static_cast<unsigned>(__builtin_ctzll(m));
    }
  }
  for (std::size_t k = n > 32 ? 64 : 0; k < n; k += 16)
    if (const std::uint32_t m = lanes(low(k)); m != 0) return k + static_cast<unsigned>(__builtin_ctz(m));
  return n;
}

}  // namespace qm
