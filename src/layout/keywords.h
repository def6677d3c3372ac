// The keywords the record layout builder looks for in a sentence, recognised in one look at
// each word.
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
};

// A keyword as a full 30-character field, padded with spaces.
struct PaddedWord {
  char text[kWordWidth];
};
constexpr PaddedWord padded(std::string_view keyword) {
  PaddedWord p{};
  for (std::size_t i = 0; i < sizeof p.text; ++i) p.text[i] = i < keyword.size() ? keyword[i] : ' ';
  return p;
}

// The 30-character word is the keyword.
inline bool sameWord(const char* w, const PaddedWord& k) { return sameField30(w, k.text); }

namespace keyword_detail {

// The first four characters as one number, the same on every machine.
constexpr std::uint32_t head(const char* w) {
  return std::uint32_t(static_cast<unsigned char>(w[0])) |
         std::uint32_t(static_cast<unsigned char>(w[1])) << 8 |
         std::uint32_t(static_cast<unsigned char>(w[2])) << 16 |
         std::uint32_t(static_cast<unsigned char>(w[3])) << 24;
}

inline constexpr PaddedWord kPic = padded("PIC"), kPicture = padded("PICTURE"),
                            kCopy = padded("COPY"), kCopyIdms = padded("COPYIDMS"),
                            kCopyDds = padded("COPYDDS"), kComp = padded("COMP"),
                            kComp3 = padded("COMP-3"), kComputational = padded("COMPUTATIONAL"),
                            kComputational3 = padded("COMPUTATIONAL-3"), kSync = padded("SYNC"),
                            kSynchronised = padded("SYNCHRONISED"),
                            kSynchronized = padded("SYNCHRONIZED"), kOccurs = padded("OCCURS"),
                            kDepending = padded("DEPENDING"), kRedefines = padded("REDEFINES");

// The first four characters of every keyword, each given a slot of its own in a table of 32 by
// one multiplication: a word whose first four characters are not those in their slot is no
// keyword, which most words show in one look.
inline constexpr std::uint32_t kHeads[] = {head("PIC "), head("PICT"), head("COPY"), head("COMP"),
                                           head("SYNC"), head("OCCU"), head("DEPE"), head("REDE")};
constexpr unsigned slotOf(std::uint32_t h, std::uint32_t multiplier) {
  return static_cast<unsigned>((h * multiplier) >> 27);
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
  std::uint32_t head[32];
  constexpr HeadSlots() : head() {
    for (std::uint32_t h : kHeads) head[slotOf(h, kMultiplier)] = h;
  }
};
inline constexpr HeadSlots kHeadSlots;

}  // namespace keyword_detail

// The first four characters of a word, as the keyword test looks at them.
inline std::uint32_t wordHead(const char* w) { return keyword_detail::head(w); }

// Whether a word with these first four characters may be a keyword: one look rules out most
// words.
inline bool mayBeKeyword(std::uint32_t head) {
  using namespace keyword_detail;
  return kHeadSlots.head[slotOf(head, kMultiplier)] == head;
}

// Which keyword the 30-character word is, for a word whose first four characters `h` may
// begin one: only the keywords with those four are compared in full.
inline Keyword keywordOf(const char* w, std::uint32_t h) {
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
      return Keyword::None;
    case head("SYNC"):
      return sameWord(w, kSync) || sameWord(w, kSynchronised) || sameWord(w, kSynchronized)
                 ? Keyword::Sync
                 : Keyword::None;
    case head("OCCU"): return sameWord(w, kOccurs) ? Keyword::Occurs : Keyword::None;
    case head("DEPE"): return sameWord(w, kDepending) ? Keyword::Depending : Keyword::None;
    case head("REDE"): return sameWord(w, kRedefines) ? Keyword::Redefines : Keyword::None;
    default: return Keyword::None;
  }
}

}  // namespace qm::layout
