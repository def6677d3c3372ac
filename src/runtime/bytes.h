// Field helpers for the records that cross module boundaries: big-endian unsigned
// binaries of 3 or 4 bytes and fixed-width, space-padded text.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include "runtime/simd.h"

namespace qm {

// The 3- and 4-byte widths are spelled out: they are read and written for every item.
inline void putBigEndian(unsigned char* p, std::uint32_t value, int width) {
  if (width == 4) {
    p[0] = static_cast<unsigned char>(value >> 24);
    p[1] = static_cast<unsigned char>(value >> 16);
    p[2] = static_cast<unsigned char>(value >> 8);
    p[3] = static_cast<unsigned char>(value);
    return;
  }
  if (width == 3) {
    p[0] = static_cast<unsigned char>(value >> 16);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value);
    return;
  }
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

inline std::uint32_t getBigEndian(const unsigned char* p, int width) {
  if (width == 4)
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
  if (width == 3) return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}

inline std::int32_t getSigned32(const unsigned char* p) {
  return static_cast<std::int32_t>(getBigEndian(p, 4));
}
inline void putSigned32(unsigned char* p, std::int32_t value) {
  putBigEndian(p, static_cast<std::uint32_t>(value), 4);
}

// Value of a 3-byte field that was never written: three spaces.
inline constexpr std::uint32_t kSpaces24 = 0x202020;

// Copies text into a fixed-width field, left-justified, padded with spaces, cut at width.
inline void putText(char* field, std::size_t width, std::string_view text) {
  std::size_t n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

// The field's text without its trailing spaces.
inline std::string_view trimmed(const char* field, std::size_t width) {
  while (width > 0 && field[width - 1] == ' ') --width;
  return std::string_view(field, width);
}

// Eight characters as one number (in the machine's byte order): for hashing and comparing.
inline std::uint64_t load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether two 30-character fields (keys, data names) are equal: two overlapping blocks of 16
// characters.
inline bool sameField30(const char* a, const char* b) {
  using namespace simd;
  return allSet(bitAnd(equal(load(a), load(b)), equal(load(a + 14), load(b + 14))));
}

// The letter in upper case (the letters a-z of the C locale); any other character as it is.
inline char upperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// Whether the first 30 characters at p hold a lower-case letter (32 characters are readable).
inline bool holdsLowerCase30(const char* p) {
  using namespace simd;
  return bits(bitOr(lowerCaseLetters(load(p)), lowerCaseLetters(load(p + 14)))) != 0;
}
// The first 30 characters at p with their lower-case letters made upper case, into out (32
// characters are readable at p and writable at out).
inline void upperCase30(const char* p, char* out) {
  simd::store(out, simd::upperCase(simd::load(p)));
  simd::store(out + 14, simd::upperCase(simd::load(p + 14)));
}

// Whole-word keyword test: the field equals the keyword followed by spaces.
inline bool isWord(const char* field, std::size_t width, std::string_view keyword) {
  if (keyword.size() > width) return false;
  if (!keyword.empty() && field[0] != keyword[0]) return false;  // decides most tests
  if (std::memcmp(field, keyword.data(), keyword.size()) != 0) return false;
  for (std::size_t i = keyword.size(); i < width; ++i)
    if (field[i] != ' ') return false;
  return true;
}

// The same test with the field's letters taken in any case (COBOL words are case-insensitive):
// the keyword is in upper case.
inline bool isWordAnyCase(const char* field, std::size_t width, std::string_view keyword) {
  if (keyword.size() > width) return false;
  if (!keyword.empty() && upperLetter(field[0]) != keyword[0]) return false;  // decides most tests
  for (std::size_t i = 1; i < keyword.size(); ++i)
    if (upperLetter(field[i]) != keyword[i]) return false;
  for (std::size_t i = keyword.size(); i < width; ++i)
    if (field[i] != ' ') return false;
  return true;
}

// Number of characters before the first space (the whole width when there is none).
inline std::size_t lengthToSpace(const char* field, std::size_t width) {
  const void* sp = std::memchr(field, ' ', width);
  return sp ? static_cast<std::size_t>(static_cast<const char*>(sp) - field) : width;
}

// The text in upper case (the letters of the C locale).
inline std::string upperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The text with the letters A to Z in lower case (whatever the locale).
inline std::string lowerCase(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace qm
