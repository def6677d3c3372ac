// SourceItem: the one current item of the main module. Its first 95 bytes are the layout
// that a hook-table entry copies (output/hook_entry.h converts); the fields inside are native.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/bytes.h"
#include "runtime/simd.h"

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
  // The text becomes the one character c followed by spaces.
  void setChar(char c) {
    if (dirty > 1) clearText();
    text[0] = c;
    dirty = 1;
  }
  // The text becomes the n characters at `from` followed by spaces; at least 16 characters
  // from `from` on are readable. Only the part that may hold other than spaces (up to the old
  // `dirty`) is written.
  [[gnu::always_inline]] void setTextFrom(const char* from, std::size_t n) {
    // Most items are short, and so was the item before: one or two blocks of 16 characters.
    const std::size_t old = dirty;
    const simd::Block spaces = simd::splat(' ');
    if (n <= 16 && old <= 32) {
      // The first block with spaces after its n-th character, and spaces over the second.
      simd::store(text, simd::firstOf16(from, n));
      if (old > 16) simd::store(text + 16, spaces);
      dirty = n;
      return;
    }
    if (n > 16 && n <= 32 && old <= n + 16) {
      // Two blocks that overlap (the first 16 characters and the last 16), then spaces.
      simd::store(text, simd::load(from));
      simd::store(text + (n - 16), simd::load(from + (n - 16)));
      if (old > n) simd::store(text + n, spaces);
      dirty = n;
      return;
    }
    setLongText(from, n);
  }
  // The general case of setTextFrom: any length, any old text.
  [[gnu::noinline]] void setLongText(const char* from, std::size_t n) {
    const std::size_t old = dirty;
    dirty = n;
    std::memcpy(text, from, n);
    if (old > n) std::memset(text + n, ' ', old - n);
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
  // Whether the item is the keyword (upper case), its letters written in any case.
  bool is(std::string_view keyword) const { return isWordAnyCase(text, 30, keyword); }
  // Characters up to the first space, counted over the whole text.
  std::size_t lengthToFirstSpace() const {
    const void* sp = std::memchr(text, ' ', kItemTextSize);
    return sp ? static_cast<std::size_t>(static_cast<const char*>(sp) - text) : kItemTextSize;
  }
};

}  // namespace qm
