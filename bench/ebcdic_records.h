// The records of the data reader's benchmarks: a fixed-length EBCDIC (code page 037) record of
// mixed fields as a mainframe stores them, and the copybook that describes it.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace qmbench {


inline const char* const kCopybook =
    "       01  BREC.\n"
    "           05  B-ID      PIC X(10).\n"
    "           05  B-NAME    PIC X(30).\n"
    "           05  B-AGE     PIC 9(3).\n"
    "           05  B-BAL     PIC S9(9)V99 COMP-3.\n"
    "           05  B-CNT     PIC S9(9) COMP.\n"
    "           05  B-RATE    COMP-2.\n"
    "           05  B-AMT     PIC S9(7)V99.\n"
    "           05  B-CODE    PIC X(4).\n"
    "           05  B-TAB     OCCURS 4.\n"
    "               10  B-Q   PIC S9(5) COMP-3.\n"
    "           05  B-FILL    PIC X(14).\n";
inline constexpr int kRecord = 100;

// Code page 037 for the letters, digits and space used here.
inline unsigned char ebcdic(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(0xF0 + (c - '0'));
  if (c >= 'A' && c <= 'I') return static_cast<unsigned char>(0xC1 + (c - 'A'));
  if (c >= 'J' && c <= 'R') return static_cast<unsigned char>(0xD1 + (c - 'J'));
  if (c >= 'S' && c <= 'Z') return static_cast<unsigned char>(0xE2 + (c - 'S'));
  return 0x40;
}

inline void text(unsigned char*& p, std::mt19937& rng, int n, int used) {
  for (int i = 0; i < n; ++i) *p++ = i < used ? ebcdic(static_cast<char>('A' + rng() % 26)) : 0x40;
}
inline void zoned(unsigned char*& p, std::mt19937& rng, int digits, bool sign) {
  for (int i = 0; i < digits; ++i) *p++ = static_cast<unsigned char>(0xF0 + rng() % 10);
  if (sign) p[-1] = static_cast<unsigned char>((rng() % 2 ? 0xD0 : 0xC0) | (p[-1] & 15));
}
inline void packed(unsigned char*& p, std::mt19937& rng, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    const unsigned hi = rng() % 10, lo = rng() % 10;
    *p++ = static_cast<unsigned char>((hi << 4) | (i + 1 == bytes ? (rng() % 2 ? 0xD : 0xC) : lo));
  }
}


// `count` different records, one after another.
inline std::vector<unsigned char> ebcdicRecords(int count) {
  std::mt19937 rng(24);
  std::vector<unsigned char> pool(static_cast<std::size_t>(count) * kRecord);
  for (int r = 0; r < count; ++r) {
    unsigned char* p = &pool[static_cast<std::size_t>(r) * kRecord];
    text(p, rng, 10, 10);
    text(p, rng, 30, 5 + static_cast<int>(rng() % 25));
    zoned(p, rng, 3, false);
    packed(p, rng, 6);
    const std::uint32_t cnt = rng();
    for (int k = 3; k >= 0; --k) *p++ = static_cast<unsigned char>(cnt >> (8 * k));
    // A long hexadecimal float: exponent 0x41 (16^1), a fraction of 56 random bits.
    *p++ = 0x41;
    for (int k = 0; k < 7; ++k) *p++ = static_cast<unsigned char>(rng());
    zoned(p, rng, 9, true);
    text(p, rng, 4, 4);
    for (int k = 0; k < 4; ++k) packed(p, rng, 3);
    text(p, rng, 14, 0);
  }
  return pool;
}

}  // namespace qmbench
