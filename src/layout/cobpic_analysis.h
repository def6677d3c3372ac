// The picture analysis COBPIC makes, inline for the callers that run it in place.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "layout/cobpic.h"
#include "runtime/simd.h"

namespace qm::cobpic_analysis {

// Counts are kept wide and reported saturated, so no string (of any length, with any repeat
// factor) can overflow the 4-byte results.
inline constexpr std::int64_t kCountLimit = std::numeric_limits<std::int32_t>::max();
// A repeat factor stops growing here; larger factors count as this one.
inline constexpr std::int64_t kRepeatLimit = 999'999'999;

inline std::int32_t saturated(std::int64_t v) {
  return static_cast<std::int32_t>(v > kCountLimit ? kCountLimit : v);
}

// What each character does, as bits: it counts a position, it sets the character, edited or
// bit flag, or it needs a step of its own (V and the repeat factor).
// kUnusual marks what the original analyser counts but a compiler does not count that way:
// lower-case symbols, P (no storage), N and G (two bytes a position); the caller that sizes
// items is told of them (analyseNoting).
enum : std::uint8_t { kCounts = 1, kCharacter = 2, kEdited = 4, kBit = 8, kUnusual = 16, kSpecial = 32 };

struct SymbolTable {
  std::uint8_t bits[256];
  constexpr SymbolTable() : bits() {
    for (int c = 0; c < 256; ++c) bits[c] = kCounts | kCharacter;  // unrecognised
    for (int c = 'a'; c <= 'z'; ++c) bits[c] = kCounts | kCharacter | kUnusual;
    for (char c : {'P', 'N', 'G'}) bits[static_cast<unsigned char>(c)] = kCounts | kCharacter | kUnusual;
    bits[static_cast<unsigned char>(' ')] = 0;
    bits[static_cast<unsigned char>('S')] = 0;
    bits[static_cast<unsigned char>('9')] = kCounts;
    bits[static_cast<unsigned char>('1')] = kCounts | kBit;
    bits[static_cast<unsigned char>('I')] = kEdited;
    for (char c : {'Z', '+', '-', 'B', ',', '0', '*'}) bits[static_cast<unsigned char>(c)] = kCounts | kEdited;
    bits[static_cast<unsigned char>('V')] = kSpecial;
    bits[static_cast<unsigned char>('(')] = kSpecial;
  }
};
inline constexpr SymbolTable kSymbols;

// The length without trailing spaces, which count nothing, inside parentheses or out.
inline std::int32_t withoutTrailingSpaces(const char* p, std::int32_t n) {
  if (n >= 16) {
    const simd::Block space = simd::splat(' ');
    // The characters of the 16-byte block at `at` that are not spaces, one bit each.
    auto nonSpaces = [&](std::int32_t at) {
      return ~static_cast<std::uint32_t>(simd::bits(simd::equal(simd::load(p + at), space))) & 0xFFFFu;
    };
    if (n <= 32) {
      // The usual 30-character field: the first block and the one ending at the end, which
      // may overlap it, as one mask of n bits.
      const std::uint32_t mask = nonSpaces(0) | nonSpaces(n - 16) << (n - 16);
      return static_cast<std::int32_t>(std::bit_width(mask));
    }
    // 16-byte blocks from the end; the first block of the string may overlap the one after it,
    // so only the characters before `end` are looked at in it.
    std::int32_t end = n;
    std::int32_t at = n - 16;
    for (;;) {
      std::uint32_t mask = nonSpaces(at);
      mask &= (1u << (end - at)) - 1;  // end - at is 1 to 16
      if (mask != 0) return at + static_cast<std::int32_t>(std::bit_width(mask));
      if (at == 0) return 0;
      end = at;
      at = at >= 16 ? at - 16 : 0;
    }
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

// The kind by the character, edited and bit flags (kCharacter, kEdited and kBit shifted down
// by one): character before edited before bit string before numeric; in lower case with
// kUnusual.
inline constexpr char kKindOfFlags[] = "NCECBCECncecbcec";

// The analysis, inline in the module, in analysePicture and in item sizing. The kind comes in
// lower case when the string holds a symbol marked kUnusual, a "(" without ")" or a repeat
// factor with other characters than digits (a name); the counts are COBPIC's all the same.
[[gnu::always_inline]] inline PictureResult analyseNoting(const char* picture, std::int32_t length) {
  const std::int32_t n = withoutTrailingSpaces(picture, length < 0 ? 0 : length);
  // All positions, and those on the current side of the point (before it until the first V,
  // then after it); at the first V the count before the point is kept in `integer`. They
  // only grow, except by a repeat factor of 0 (as in X(0)), which takes one back; so they
  // are added unbounded and cut to the 4-byte limit at such a step and at the end, which
  // gives the same counts as cutting at every step. No count goes below zero. (A factor adds
  // at most 999,999,999 for three characters, so no string of up to 2^31 characters
  // overflows 64 bits.)
  // `current` is kept as the difference of all positions and those at the first V (0 before
  // it), which leaves one count to add for the usual character.
  std::int64_t size = 0, atPoint = 0, integer = 0;
  bool afterPoint = false;
  unsigned flags = 0;
  // Walked by pointer, which keeps the loop for the usual character short.
  const char* const stop = picture + n;
  for (const char* q = picture; q != stop; ++q) {
    const unsigned char c = static_cast<unsigned char>(*q);
    const unsigned bits = kSymbols.bits[c];
    if ((bits & kSpecial) == 0) [[likely]] {
      flags |= bits;
      size += bits & kCounts;
      continue;
    }
    if (c == 'V') {
      if (!afterPoint) {
        integer = size - atPoint;
        atPoint = size;
        afterPoint = true;
      }
      continue;
    }
    // Repeat factor: the digits up to ")". Other characters between the parentheses are
    // passed over; a "(" left open at the end of the string repeats by the digits read so
    // far; without any digit the factor is 1 and adds nothing.
    std::int64_t repeat = 0;
    bool anyDigit = false;
    while (q + 1 != stop && q[1] != ')') {
      const char d = *++q;
      if (d >= '0' && d <= '9') {
        repeat = repeat * 10 + (d - '0');
        if (repeat > kRepeatLimit) repeat = kRepeatLimit;
        anyDigit = true;
      } else if (d != ' ') {
        flags |= kUnusual;
      }
    }
    if (q + 1 != stop) ++q;  // onto the ")"
    else flags |= kUnusual;  // no ")"
    if (!anyDigit) continue;  // the loop's advance moves past the ")"
    if (repeat > 0) {
      size += repeat - 1;
    } else {
      std::int64_t current = size - atPoint;
      for (std::int64_t* count : {&size, &current}) {
        if (*count > kCountLimit) *count = kCountLimit;
        if (*count > 0) --*count;
      }
      atPoint = size - current;
    }
  }
  const char kind = kKindOfFlags[(flags >> 1) & 15];
  const std::int64_t current = size - atPoint;
  const std::int64_t before = afterPoint ? integer : current, after = afterPoint ? current : 0;
  if ((size | before | after) <= kCountLimit)  // none negative: the usual picture, in one test
    return {kind, static_cast<std::int32_t>(before), static_cast<std::int32_t>(after),
            static_cast<std::int32_t>(size)};
  return {kind, saturated(before), saturated(after), saturated(size)};
}

inline PictureResult analyse(const char* picture, std::int32_t length) {
  PictureResult r = analyseNoting(picture, length);
  r.kind = static_cast<char>(r.kind & ~0x20);  // COBPIC's kinds are upper case
  return r;
}

}  // namespace qm::cobpic_analysis
