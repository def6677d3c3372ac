// SourceItem: the one current item of the main module. Its first 95 bytes are the layout
// that a hook-table entry copies; the fields inside are native.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/bytes.h"

namespace qm {

inline constexpr std::size_t kItemTextSize = 1000;
inline constexpr std::size_t kItemBytes = 95;  // the part copied into a hook-table entry

struct SourceItem {
  // Three-byte unsigned fields, held natively; kSpaces24 until first set (the record starts
  // as spaces, like the hook table's entries).
  std::uint32_t size = kSpaces24;
  std::uint32_t inputColumn = kSpaces24;
  std::uint32_t outputColumn = kSpaces24;
  std::uint32_t indent = kSpaces24;
  char mark = ' ';
  char type = ' ';
  char subtype = ' ';
  char text[kItemTextSize];
  // Characters of text that may be other than spaces: text[dirty..] are all spaces. Lets
  // the text be cleared without touching all 1000 characters for every item.
  std::size_t dirty = 0;

  SourceItem() { std::memset(text, ' ', kItemTextSize); }

  void clearText() {
    // Most items are short: one fixed-size store of 32 spaces (text[dirty..] is spaces already).
    static constexpr char kSpaces32[33] = "                                ";
    if (dirty == 0) return;
    if (dirty <= 32)
      std::memcpy(text, kSpaces32, 32);
    else
      std::memset(text, ' ', dirty);
    dirty = 0;
  }
  // The text becomes `word` followed by spaces.
  void setText(std::string_view word) {
    std::size_t n = word.size() < kItemTextSize ? word.size() : kItemTextSize;
    std::memcpy(text, word.data(), n);
    if (dirty > n) std::memset(text + n, ' ', dirty - n);
    dirty = n;
  }
  // Writes one character at a 0-based index, keeping `dirty` right.
  void putChar(std::size_t index, char c) {
    text[index] = c;
    if (index + 1 > dirty) dirty = index + 1;
  }
  // Line breaks, comment lines, the end of input, separators and punctuation are never
  // classified through the format table.
  bool isUnclassified() const {
    switch (type) {
      case 'X': case '*': case '$': case ' ': case '.': case ',': case ';':
        return true;
      default:
        return false;
    }
  }
  // The first 30 characters, as keyword tests and the format table compare them.
  std::string_view key30() const { return std::string_view(text, 30); }
  bool is(std::string_view keyword) const { return isWord(text, 30, keyword); }
  // Characters up to the first space, counted over the whole text.
  std::size_t lengthToFirstSpace() const {
    const void* sp = std::memchr(text, ' ', kItemTextSize);
    return sp ? static_cast<std::size_t>(static_cast<const char*>(sp) - text) : kItemTextSize;
  }

  // The hook-table entry image: Size, InputColumn, OutputColumn, Indent (3 bytes each,
  // big-endian), Mark, Type, Subtype, then the first 80 characters of the text.
  void toEntry(unsigned char* out) const {
    // Each 3-byte field goes out as one 4-byte store of its big-endian bytes and a zero; the
    // next store covers the zero.
    const auto put24 = [](unsigned char* p, std::uint32_t v) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      const std::uint32_t w = __builtin_bswap32(v << 8);
      std::memcpy(p, &w, 4);
#else
      p[0] = static_cast<unsigned char>(v >> 16);
      p[1] = static_cast<unsigned char>(v >> 8);
      p[2] = static_cast<unsigned char>(v);
      p[3] = 0;
#endif
    };
    put24(out + 0, size);
    put24(out + 3, inputColumn);
    put24(out + 6, outputColumn);
    put24(out + 9, indent);
    // Mark, Type, Subtype and the text lie together in the item as in the entry: bytes 12-94
    // are one copy of 83 bytes.
    static_assert(offsetof(SourceItem, type) == offsetof(SourceItem, mark) + 1 &&
                  offsetof(SourceItem, subtype) == offsetof(SourceItem, mark) + 2 &&
                  offsetof(SourceItem, text) == offsetof(SourceItem, mark) + 3);
    std::memcpy(out + 12, reinterpret_cast<const unsigned char*>(this) + offsetof(SourceItem, mark),
                83);
  }
};

}  // namespace qm
