// Scanning primitives of the current line, shared by the item scanner and the main loop's
// pass-through of plain items: where an item starts, where spaces and words end, area A.
#pragma once

#include <cstddef>
#include <cstring>

#include "runtime/simd.h"
#include "scan/source_item.h"
#include "scan/source_reader.h"

namespace qm::linescan {

// The scanner never looks past this position of the line buffer.
inline constexpr unsigned kScanLimit = 970;

inline bool isPunctuation(char c) { return c == '.' || c == ',' || c == ';'; }

// Characters that may end a word: always (space, quotation marks), in the PROCEDURE DIVISION
// (parentheses), or when a space follows (punctuation).
enum : unsigned char { kEndsAlways = 1, kEndsInProcedure = 2, kEndsBeforeSpace = 4 };
inline constexpr auto kWordEnd = [] {
  struct Table {
    unsigned char at[256] = {};
  } t;
  t.at[static_cast<unsigned char>(' ')] = kEndsAlways;
  t.at[static_cast<unsigned char>('"')] = kEndsAlways;
  t.at[static_cast<unsigned char>('\'')] = kEndsAlways;
  t.at[static_cast<unsigned char>('(')] = kEndsInProcedure;
  t.at[static_cast<unsigned char>(')')] = kEndsInProcedure;
  t.at[static_cast<unsigned char>('.')] = kEndsBeforeSpace;
  t.at[static_cast<unsigned char>(',')] = kEndsBeforeSpace;
  t.at[static_cast<unsigned char>(';')] = kEndsBeforeSpace;
  return t;
}();

// How an item begins, by its first character: a word, a run of spaces, or anything else
// (punctuation, a parenthesis, "=", a quotation mark; some of these begin words too).
enum : unsigned char { kStartsWord = 0, kStartsSpaces = 1, kStartsOther = 2 };
inline constexpr auto kItemStart = [] {
  struct Table {
    unsigned char at[256] = {};
  } t;
  for (unsigned c = 0; c < 256; ++c)
    if (kWordEnd.at[c] != 0) t.at[c] = kStartsOther;
  t.at[static_cast<unsigned char>(' ')] = kStartsSpaces;
  t.at[static_cast<unsigned char>('=')] = kStartsOther;
  return t;
}();
inline unsigned char itemStart(char c) { return kItemStart.at[static_cast<unsigned char>(c)]; }

// Area A is positions 8-11, but position 11 counts as area B in the DATA DIVISION.
inline bool inAreaA(unsigned p, char division) {
  return (p >= 8 && p <= 10) || (p == 11 && division != 'D');
}

// Every scanned position is at most kScanLimit + 1, so the 16 characters from any of them
// lie inside the line buffer: the block reads below need no bounds check of their own.
static_assert(kScanLimit + 16 <= kLineBufferSize);

inline simd::Block block(const char* line, unsigned p) { return simd::load(line + (p - 1)); }

// Bit i set: character i of the block v can end a word wherever it stands (a space, a
// quotation mark, and in the PROCEDURE DIVISION a parenthesis).
inline unsigned wordStops(simd::Block v, bool procedure) {
  using namespace simd;
  // A space and '"' differ only in bit 1, "(" and ")" only in bit 0.
  Block m = bitOr(equal(bitOr(v, splat(2)), splat('"')), equal(v, splat('\'')));
  if (procedure) m = bitOr(m, equal(bitOr(v, splat(1)), splat(')')));
  return bits(m);
}

// Whether a word whose last character is c ends before it, c then standing in front of a space
// or the end of the line: punctuation.
inline bool endsBeforeSpace(char c) {
  return kWordEnd.at[static_cast<unsigned char>(c)] == kEndsBeforeSpace;
}

// The first position from p (at most limit) on that holds no space; some position beyond
// limit when p..limit are all spaces.
inline unsigned skipSpaces(const char* line, unsigned p, unsigned limit) {
  const simd::Block space = simd::splat(' ');
  for (;;) {
    const unsigned others = ~simd::bits(simd::equal(block(line, p), space)) & 0xFFFFu;
    if (others != 0) return p + static_cast<unsigned>(__builtin_ctz(others));
    p += 16;
    if (p > limit) return p;
  }
}

// The position just after the word that starts at p (at most limit): the first position
// beyond limit, or holding a space or a quotation mark, or "(" or ")" in the PROCEDURE
// DIVISION, or ".", "," or ";" when a space or the end of the line follows it. So
// punctuation can end a word only just before a space or the end of the line: the word
// runs to the first space, quotation mark or parenthesis (or the end of the line), less a
// punctuation character in front of a space or the end.
inline unsigned wordEnd(const char* line, unsigned p, unsigned limit, bool procedure) {
  const unsigned start = p;
  unsigned e;
  for (;;) {
    unsigned stops = wordStops(block(line, p), procedure);
    const unsigned left = limit + 1 - p;  // positions p..limit
    if (left < 16) stops |= 0xFFFFu << left;
    if (stops != 0) {
      e = p + static_cast<unsigned>(__builtin_ctz(stops));
      break;
    }
    p += 16;
  }
  // Most words end in a letter or a digit: the punctuation test comes first.
  if (e - 1 > start && endsBeforeSpace(line[e - 2]) && (e > limit || line[e - 1] == ' '))
    --e;
  return e;
}

}  // namespace qm::linescan
