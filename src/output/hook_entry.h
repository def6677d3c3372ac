// One entry of the hook table: the first 95 bytes of SourceItem as the hook receives them.
// The one place that knows the entry's byte layout: its field offsets, and the conversions
// between an entry and SourceItem. Every binary field is three bytes, unsigned, big-endian.
//
//   bytes  0-2  Size           bytes 12  Mark
//          3-5  InputColumn          13  Type
//          6-8  OutputColumn         14  Subtype
//          9-11 Indent            15-94  the first 80 characters of the text
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan/source_item.h"

namespace qm::hookentry {

inline constexpr std::size_t kSize = 0;
inline constexpr std::size_t kInputColumn = 3;
inline constexpr std::size_t kOutputColumn = 6;
inline constexpr std::size_t kIndent = 9;
inline constexpr std::size_t kMark = 12;
inline constexpr std::size_t kType = 13;
inline constexpr std::size_t kSubtype = 14;
inline constexpr std::size_t kText = 15;
inline constexpr std::size_t kNumberWidth = 3;  // every binary field
inline constexpr std::size_t kTextWidth = 80;
inline constexpr std::size_t kEntrySize = kText + kTextWidth;  // 95
static_assert(kEntrySize == kItemBytes);

// A binary field at p, written as one 4-byte store of its three bytes and a zero: the field
// after it goes over the zero (so the last one written must not be the last of the entry).
inline void putNumber(unsigned char* p, std::uint32_t v) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const std::uint32_t w = __builtin_bswap32(v << 8);
  std::memcpy(p, &w, 4);
#else
  p[0] = static_cast<unsigned char>(v >> 16);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v);
  p[3] = 0;
#endif
}
// The value of the binary field at p (its 4th byte is read too, and left out).
inline std::uint32_t getNumber(const unsigned char* p) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return __builtin_bswap32(w) >> 8;
#else
  return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
#endif
}

// Size, InputColumn, OutputColumn and Indent into bytes 0-11 of an entry. Byte 12 is written
// too (a zero, for Mark to go over).
inline void putNumbers(unsigned char* entry, std::uint32_t size, std::uint32_t inputColumn,
                       std::uint32_t outputColumn, std::uint32_t indent) {
  putNumber(entry + kSize, size);
  putNumber(entry + kInputColumn, inputColumn);
  putNumber(entry + kOutputColumn, outputColumn);
  putNumber(entry + kIndent, indent);
}

// The entry image of `item`.
inline void fromItem(const SourceItem& item, unsigned char* entry) {
  putNumbers(entry, item.size, item.inputColumn, item.outputColumn, item.indent);
  // Mark, Type, Subtype and the text lie together in the item as in the entry: bytes 12-94
  // are one copy.
  static_assert(offsetof(SourceItem, type) - offsetof(SourceItem, mark) == kType - kMark &&
                offsetof(SourceItem, subtype) - offsetof(SourceItem, mark) == kSubtype - kMark &&
                offsetof(SourceItem, text) - offsetof(SourceItem, mark) == kText - kMark);
  std::memcpy(entry + kMark, reinterpret_cast<const unsigned char*>(&item) + offsetof(SourceItem, mark),
              kEntrySize - kMark);
}

// Size, InputColumn, OutputColumn, Indent, Mark, Type and Subtype of `item` back from an
// entry (the text is the caller's).
inline void toItemFields(const unsigned char* entry, SourceItem& item) {
  item.size = getNumber(entry + kSize);
  item.inputColumn = getNumber(entry + kInputColumn);
  item.outputColumn = getNumber(entry + kOutputColumn);
  item.indent = getNumber(entry + kIndent);
  item.mark = static_cast<char>(entry[kMark]);
  item.type = static_cast<char>(entry[kType]);
  item.subtype = static_cast<char>(entry[kSubtype]);
}

// Read-only view of one entry, for the hooks.
struct View {
  const unsigned char* p;
  std::uint32_t size() const { return getNumber(p + kSize); }
  std::uint32_t inputColumn() const { return getNumber(p + kInputColumn); }
  std::uint32_t outputColumn() const { return getNumber(p + kOutputColumn); }
  std::uint32_t indent() const { return getNumber(p + kIndent); }
  char mark() const { return static_cast<char>(p[kMark]); }
  char type() const { return static_cast<char>(p[kType]); }
  char subtype() const { return static_cast<char>(p[kSubtype]); }
  const char* text() const { return reinterpret_cast<const char*>(p + kText); }  // kTextWidth characters
};

}  // namespace qm::hookentry
