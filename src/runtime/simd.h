// Blocks of 16 bytes, and the few operations on them that the scanning code uses: the one
// place with machine-specific code. Each operation has an SSE2 version and a portable version
// side by side; the portable ones are taken where the machine has no SSE2, or everywhere when
// the project is built with QUILLMAP_PORTABLE=ON (CI runs the test suite once that way).
// Callers write their code once, on simd::Block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(QUILLMAP_PORTABLE)
#define QUILLMAP_SSE2 1
#include <emmintrin.h>
#else
#define QUILLMAP_SSE2 0
#endif

namespace qm::simd {

inline constexpr std::size_t kWidth = 16;

// kFirstOf.at[n]: 16 bytes of which the first n are all ones, the others zero.
inline constexpr auto kFirstOf = [] {
  struct Table {
    alignas(16) unsigned char at[kWidth + 1][kWidth] = {};
  } t;
  for (unsigned n = 0; n <= kWidth; ++n)
    for (unsigned i = 0; i < n; ++i) t.at[n][i] = 0xFF;
  return t;
}();

#if QUILLMAP_SSE2

using Block = __m128i;

inline Block load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
// p aligned to 16 bytes.
inline Block loadAligned(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, Block x) { _mm_storeu_si128(static_cast<__m128i*>(p), x); }
inline Block splat(char c) { return _mm_set1_epi8(c); }
inline Block zero() { return _mm_setzero_si128(); }
// All ones in each byte where a and b are equal, zero elsewhere.
inline Block equal(Block a, Block b) { return _mm_cmpeq_epi8(a, b); }
// All ones in each byte where a is below b, both taken as signed bytes.
inline Block lessSigned(Block a, Block b) { return _mm_cmplt_epi8(a, b); }
inline Block bitOr(Block a, Block b) { return _mm_or_si128(a, b); }
inline Block bitAnd(Block a, Block b) { return _mm_and_si128(a, b); }
inline Block bitXor(Block a, Block b) { return _mm_xor_si128(a, b); }
// b where a is zero: (not a) and b.
inline Block andNot(Block a, Block b) { return _mm_andnot_si128(a, b); }
// Byte by byte, wrapping around.
inline Block minus(Block a, Block b) { return _mm_sub_epi8(a, b); }
// Byte by byte, unsigned, 0 at the least.
inline Block minusSaturated(Block a, Block b) { return _mm_subs_epu8(a, b); }
// The smaller and the larger of each pair of bytes, unsigned.
inline Block smaller(Block a, Block b) { return _mm_min_epu8(a, b); }
inline Block larger(Block a, Block b) { return _mm_max_epu8(a, b); }
// Bit i set: byte i has its top bit set (all ones, for the results of equal and the like).
inline unsigned bits(Block x) { return static_cast<unsigned>(_mm_movemask_epi8(x)); }
// Bytes 0-7 and 8-15 as numbers in the machine's byte order.
inline std::uint64_t first8(Block x) {
#if defined(__x86_64__) || defined(_M_X64)
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(x));
#else  // no 64-bit moves out of a register on a 32-bit machine
  alignas(16) unsigned char b[kWidth];
  _mm_store_si128(reinterpret_cast<__m128i*>(b), x);
  std::uint64_t v;
  std::memcpy(&v, b, sizeof v);
  return v;
#endif
}
inline std::uint64_t next8(Block x) { return first8(_mm_unpackhi_epi64(x, x)); }
// 0, 1, ..., 15.
inline Block laneIndex() { return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

#else  // the portable versions

struct Block {
  unsigned char b[kWidth];
};

namespace detail {
template <typename F>
inline Block each(Block a, Block b, F f) {
  Block r;
  for (std::size_t i = 0; i < kWidth; ++i) r.b[i] = static_cast<unsigned char>(f(a.b[i], b.b[i]));
  return r;
}
}  // namespace detail

inline Block load(const void* p) {
  Block r;
  std::memcpy(r.b, p, kWidth);
  return r;
}
inline Block loadAligned(const void* p) { return load(p); }
inline void store(void* p, Block x) { std::memcpy(p, x.b, kWidth); }
inline Block splat(char c) {
  Block r;
  std::memset(r.b, static_cast<unsigned char>(c), kWidth);
  return r;
}
inline Block zero() { return splat(0); }
inline Block equal(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x == y ? 0xFF : 0; });
}
inline Block lessSigned(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) {
    return static_cast<signed char>(x) < static_cast<signed char>(y) ? 0xFF : 0;
  });
}
inline Block bitOr(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x | y; });
}
inline Block bitAnd(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x & y; });
}
inline Block bitXor(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x ^ y; });
}
inline Block andNot(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return ~x & y; });
}
inline Block minus(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x - y; });
}
inline Block minusSaturated(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x > y ? x - y : 0; });
}
inline Block smaller(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x < y ? x : y; });
}
inline Block larger(Block a, Block b) {
  return detail::each(a, b, [](unsigned char x, unsigned char y) { return x > y ? x : y; });
}
inline unsigned bits(Block x) {
  unsigned m = 0;
  for (std::size_t i = 0; i < kWidth; ++i) m |= static_cast<unsigned>(x.b[i] >> 7) << i;
  return m;
}
inline std::uint64_t first8(Block x) {
  std::uint64_t v;
  std::memcpy(&v, x.b, sizeof v);
  return v;
}
inline std::uint64_t next8(Block x) {
  std::uint64_t v;
  std::memcpy(&v, x.b + 8, sizeof v);
  return v;
}
inline Block laneIndex() {
  Block r;
  for (std::size_t i = 0; i < kWidth; ++i) r.b[i] = static_cast<unsigned char>(i);
  return r;
}

#endif

// What both versions build on the operations above.

// Whether every byte of x has its top bit set (x a result of equal and the like).
inline bool allSet(Block x) { return bits(x) == 0xFFFFu; }
// Whether the two blocks are equal in every byte.
inline bool same(Block a, Block b) { return allSet(equal(a, b)); }
// The 16 characters of v with spaces in place of all after the n-th (n at most 16).
inline Block keepFirst(Block v, std::size_t n) {
  const Block spaces = splat(' ');
  return bitXor(bitAnd(bitXor(v, spaces), loadAligned(kFirstOf.at[n])), spaces);
}
// The same for the 16 characters at `from`.
inline Block firstOf16(const char* from, std::size_t n) { return keepFirst(load(from), n); }
// All ones in each byte that is a lower-case letter a-z.
inline Block lowerCaseLetters(Block x) {
  return equal(minusSaturated(minus(x, splat('a')), splat('z' - 'a')), zero());
}
// x with its lower-case letters a-z made upper case.
inline Block upperCase(Block x) { return bitXor(x, bitAnd(lowerCaseLetters(x), splat(0x20))); }

}  // namespace qm::simd
