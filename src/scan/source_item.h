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
    putBigEndian(out + 0, size, 3);
    putBigEndian(out + 3, inputColumn, 3);
    putBigEndian(out + 6, outputColumn, 3);
    putBigEndian(out + 9, indent, 3);
    out[12] = static_cast<unsigned char>(mark);
    out[13] = static_cast<unsigned char>(type);
    out[14] = static_cast<unsigned char>(subtype);
    std::memcpy(out + 15, text, 80);
  }
};

}  // namespace qm
