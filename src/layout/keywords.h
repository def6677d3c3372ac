// The keywords the record layout builder looks for in a sentence, recognised in one look at
// each word, in any case (COBOL words are case-insensitive; an upper-case word is compared as
// it stands, any other once more without regard to case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "layout/layout_table.h"
#include "runtime/bytes.h"

namespace qm::layout {

enum class Keyword : std::uint8_t {
  None,
  Copy,       // COPY, COPYIDMS, COPYDDS
  Picture,    // PICTURE, PIC
  Binary,     // COMPUTATIONAL, COMP
  Packed,     // COMPUTATIONAL-3, COMP-3
  Sync,       // SYNCHRONISED, SYNCHRONIZED, SYNC
  Occurs,
  Depending,
  Redefines,
  // A word the classic rules of the original builder do not size, which the general sizing
  // takes over: any other usage (BINARY, COMP-5, POINTER, ...), USAGE, SIGN ... SEPARATE,
  // RENAMES.
  Extended,
};

// A keyword as a full 30-character field, padded with spaces.
struct KeywordField {
  char text[kWordWidth];
};
constexpr KeywordField padded(std::string_view keyword) {
  KeywordField p{};
  for (std::size_t i = 0; i < sizeof p.text; ++i) p.text[i] = i < keyword.size() ? keyword[i] : ' ';
  return p;
}

namespace keyword_detail {
inline char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// The 30-character word is the upper-case keyword, written in any case.
inline bool sameAnyCase(const char* w, const KeywordField& k) {
  for (int i = 0; i < kWordWidth; ++i)
    if (upper(w[i]) != k.text[i]) return false;
  return true;
}
}  // namespace keyword_detail

// The 30-character word is the keyword as it stands (upper case).
inline bool sameWord(const char* w, const KeywordField& k) { return sameField30(w, k.text); }
// The same in any case.
inline bool sameWordAnyCase(const char* w, const KeywordField& k) {
  return sameField30(w, k.text) || keyword_detail::sameAnyCase(w, k);
}

namespace keyword_detail {

// The first four characters as one number, the same on every machine, with the bit that
// tells a lower-case letter from an upper-case one cleared (other characters change too, but
// the same way on both sides of a comparison).
constexpr std::uint32_t kFold = 0xDFDFDFDF;
constexpr std::uint32_t head(const char* w) {
  return (std::uint32_t(static_cast<unsigned char>(w[0])) |
          std::uint32_t(static_cast<unsigned char>(w[1])) << 8 |
          std::uint32_t(static_cast<unsigned char>(w[2])) << 16 |
          std::uint32_t(static_cast<unsigned char>(w[3])) << 24) &
         kFold;
}

inline constexpr KeywordField kPic = padded("PIC"), kPicture = padded("PICTURE"),
                            kCopy = padded("COPY"), kCopyIdms = padded("COPYIDMS"),
                            kCopyDds = padded("COPYDDS"), kComp = padded("COMP"),
                            kComp3 = padded("COMP-3"), kComputational = padded("COMPUTATIONAL"),
                            kComputational3 = padded("COMPUTATIONAL-3"), kSync = padded("SYNC"),
                            kSynchronised = padded("SYNCHRONISED"),
                            kSynchronized = padded("SYNCHRONIZED"), kOccurs = padded("OCCURS"),
                            kDepending = padded("DEPENDING"), kRedefines = padded("REDEFINES");

// The first four characters of every keyword, each given a slot of its own in a table of 64 by
// one multiplication: a word whose first four characters are not those in their slot is no
// keyword, which most words show in one look.
inline constexpr std::uint32_t kHeads[] = {
    head("PIC "), head("PICT"), head("COPY"), head("COMP"), head("SYNC"), head("OCCU"),
    head("DEPE"), head("REDE"),
    // The words of the general sizing.
    head("BINA"), head("PACK"), head("INDE"), head("POIN"), head("PROC"), head("PROG"),
    head("FUNC"), head("NATI"), head("DISP"), head("FLOA"), head("OBJE"), head("SEPA"),
    head("RENA"), head("USAG")};
constexpr unsigned slotOf(std::uint32_t h, std::uint32_t multiplier) {
  return static_cast<unsigned>((h * multiplier) >> 26);
}
constexpr bool separatesHeads(std::uint32_t multiplier) {
  for (std::size_t i = 0; i < std::size(kHeads); ++i)
    for (std::size_t j = i + 1; j < std::size(kHeads); ++j)
      if (slotOf(kHeads[i], multiplier) == slotOf(kHeads[j], multiplier)) return false;
  return true;
}
constexpr std::uint32_t findMultiplier() {
  std::uint32_t m = 0x9E3779B1u;
  while (!separatesHeads(m)) m += 2;
  return m;
}
inline constexpr std::uint32_t kMultiplier = findMultiplier();
struct HeadSlots {
  std::uint32_t head[64];
  constexpr HeadSlots() : head() {
    for (std::uint32_t h : kHeads) head[slotOf(h, kMultiplier)] = h;
  }
};
inline constexpr HeadSlots kHeadSlots;

// The word begins with `prefix` and goes on after it.
inline bool startsWith(const char* w, std::string_view prefix) {
  return std::memcmp(w, prefix.data(), prefix.size()) == 0 && w[prefix.size()] != ' ';
}

inline constexpr KeywordField kBinary = padded("BINARY"), kPackedDecimal = padded("PACKED-DECIMAL"),
                            kIndex = padded("INDEX"), kPointer = padded("POINTER"),
                            kProcedurePointer = padded("PROCEDURE-POINTER"),
                            kProgramPointer = padded("PROGRAM-POINTER"),
                            kFunctionPointer = padded("FUNCTION-POINTER"),
                            kNational = padded("NATIONAL"), kDisplay1 = padded("DISPLAY-1"),
                            kObject = padded("OBJECT"), kSeparate = padded("SEPARATE"),
                            kRenames = padded("RENAMES"), kUsage = padded("USAGE");

// The words of the general sizing, by their first four characters (out of line: rare).
[[gnu::noinline]] inline bool extendedWord(const char* w, std::uint32_t h) {
  switch (h) {
    case head("COMP"): return startsWith(w, "COMP-") || startsWith(w, "COMPUTATIONAL-");
    case head("BINA"): return sameWord(w, kBinary) || startsWith(w, "BINARY-");
    case head("PACK"): return sameWord(w, kPackedDecimal);
    case head("INDE"): return sameWord(w, kIndex);
    case head("POIN"): return sameWord(w, kPointer);
    case head("PROC"): return sameWord(w, kProcedurePointer);
    case head("PROG"): return sameWord(w, kProgramPointer);
    case head("FUNC"): return sameWord(w, kFunctionPointer);
    case head("NATI"): return sameWord(w, kNational);
    case head("DISP"): return sameWord(w, kDisplay1);
    case head("FLOA"): return startsWith(w, "FLOAT-");
    case head("OBJE"): return sameWord(w, kObject);
    case head("SEPA"): return sameWord(w, kSeparate);
    case head("RENA"): return sameWord(w, kRenames);
    case head("USAG"): return sameWord(w, kUsage);
    default: return false;
  }
}

}  // namespace keyword_detail

// The first four characters of a word, as the keyword test looks at them.
inline std::uint32_t wordHead(const char* w) { return keyword_detail::head(w); }

// Whether a word with these first four characters may be a keyword: one look rules out most
// words.
inline bool mayBeKeyword(std::uint32_t head) {
  using namespace keyword_detail;
  return kHeadSlots.head[slotOf(head, kMultiplier)] == head;
}

// Which keyword the 30-character word is, written in upper case, for a word whose first four
// characters `h` may begin one: only the keywords with those four are compared in full.
inline Keyword keywordOfUpper(const char* w, std::uint32_t h) {
  using namespace keyword_detail;
  // PIC, in nearly every elementary entry, before the others.
  if (h == head("PIC ")) return sameWord(w, kPic) ? Keyword::Picture : Keyword::None;
  switch (h) {
    case head("PICT"): return sameWord(w, kPicture) ? Keyword::Picture : Keyword::None;
    case head("COPY"):
      return sameWord(w, kCopy) || sameWord(w, kCopyIdms) || sameWord(w, kCopyDds) ? Keyword::Copy
                                                                                   : Keyword::None;
    case head("COMP"):
      if (sameWord(w, kComp) || sameWord(w, kComputational)) return Keyword::Binary;
      if (sameWord(w, kComp3) || sameWord(w, kComputational3)) return Keyword::Packed;
      return extendedWord(w, h) ? Keyword::Extended : Keyword::None;
    case head("SYNC"):
      return sameWord(w, kSync) || sameWord(w, kSynchronised) || sameWord(w, kSynchronized)
                 ? Keyword::Sync
                 : Keyword::None;
    case head("OCCU"): return sameWord(w, kOccurs) ? Keyword::Occurs : Keyword::None;
    case head("DEPE"): return sameWord(w, kDepending) ? Keyword::Depending : Keyword::None;
    case head("REDE"): return sameWord(w, kRedefines) ? Keyword::Redefines : Keyword::None;
    default: return extendedWord(w, h) ? Keyword::Extended : Keyword::None;
  }
}

namespace keyword_detail {
// A word not written in upper case: the keyword it is in upper case (out of line: rare).
[[gnu::noinline]] inline Keyword keywordOfOtherCase(const char* w, std::uint32_t h) {
  bool lower = false;
  char up[kWordWidth];
  for (int i = 0; i < kWordWidth; ++i) {
    up[i] = upper(w[i]);
    lower = lower || up[i] != w[i];
  }
  return lower ? keywordOfUpper(up, h) : Keyword::None;
}
}  // namespace keyword_detail

// Which keyword the 30-character word is, in any case.
inline Keyword keywordOf(const char* w, std::uint32_t h) {
  const Keyword k = keywordOfUpper(w, h);
  return k != Keyword::None ? k : keyword_detail::keywordOfOtherCase(w, h);
}

}  // namespace qm::layout
