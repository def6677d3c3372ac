// LayoutItem and LayoutTable: the data description entries of one 01-level structure as the
// record layout builder keeps them. Each entry holds its fixed-width text (numbers as decimal
// digits with leading zeros, stored by their last five digits) and, next to it, the same
// values at full width, on which all arithmetic and the report work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "layout/dialect_rules.h"

namespace qm::layout {

inline constexpr int kMaxItems = 500;
inline constexpr int kWordWidth = 30;

// LayoutItem text: 85 characters.
namespace field {
inline constexpr int Level = 0;           // 2
inline constexpr int DataName = 2;        // 30
inline constexpr int ItemKind = 32;       // 1
inline constexpr int ItemSize = 33;       // 5
inline constexpr int IntDigits = 38;      // 2
inline constexpr int DecDigits = 40;      // 2
inline constexpr int OccursCount = 42;    // 5
inline constexpr int RedefinesFlag = 47;  // 1
inline constexpr int DependingFlag = 48;  // 1
inline constexpr int ObjectName = 49;     // 30
inline constexpr int ItemLength = 85;
// LayoutTable entry: the first 80 characters of the item, then three five-digit fields.
inline constexpr int FirstStart = 80;
inline constexpr int CurrentStart = 85;
inline constexpr int SlackBytes = 90;
inline constexpr int EntryLength = 95;
}  // namespace field

// "00" to "99": two digits per division.
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
  const char* of(std::uint32_t v) const { return text + 2 * v; }  // v < 100
};
inline constexpr DigitPairs kDigitPairs;

// Writes the last `width` decimal digits of v (v >= 0) with leading zeros.
inline void putDigits(char* p, int width, std::int64_t v) {
  if (v < 0) v = 0;
  if (v <= 0xFFFFFFFF) {  // the usual value: the same digits in cheaper 32-bit steps
    auto u = static_cast<std::uint32_t>(v);
    if (width == 5) {  // every position and size field
      if (u >= 100'000) u %= 100'000;
      const std::uint32_t high = u / 100, top = high / 100;
      p[0] = static_cast<char>('0' + top);
      std::memcpy(p + 1, kDigitPairs.of(high - top * 100), 2);
      std::memcpy(p + 3, kDigitPairs.of(u - high * 100), 2);
      return;
    }
    if (width == 2) {
      std::memcpy(p, kDigitPairs.of(u % 100), 2);
      return;
    }
    for (int i = width - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + u % 10);
      u /= 10;
    }
    return;
  }
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

// The text of an entry as it is stored: spaces, then the three position fields "00000".
struct BlankEntry {
  char text[field::EntryLength];
  constexpr BlankEntry() : text() {
    for (int i = 0; i < field::EntryLength; ++i) text[i] = i < field::FirstStart ? ' ' : '0';
  }
};
inline constexpr BlankEntry kBlankEntry;

struct LayoutItem {
  char text[field::ItemLength];
  // Full-width values of the same fields.
  int level = 0;
  std::int64_t size = 0;    // bytes; for a group set by the structure layout
  std::int64_t occurs = 0;  // 0 without OCCURS
  bool hasOccurs = false;   // the entry has an OCCURS clause (its count is then shown)
  bool redefines = false;

  void clear() {
    std::memset(text, ' ', sizeof text);
    level = 0;
    size = 0;
    occurs = 0;
    hasOccurs = false;
    redefines = false;
  }
  char kind() const { return text[field::ItemKind]; }
  const char* dataName() const { return text + field::DataName; }
};

// The builder keeps the kind, size, digit and OCCURS fields of an entry's text in the values
// next to it only; consoleText() writes them out, for the one place that shows an entry whole.
struct LayoutEntry {
  char text[field::EntryLength];
  int level;
  char kind;       // as the LayoutItem's ItemKind; also "F" float, "I" index, "A" pointer
  bool hasDigits;  // IntDigits and DecDigits are shown (an item with a numeric picture)
  bool hasOccurs;
  bool redefines;
  std::int32_t intDigits;
  std::int32_t decDigits;
  std::int64_t size;
  std::int64_t occurs;
  // Filled by the structure layout.
  std::int64_t firstStart;
  std::int64_t currentStart;
  std::int64_t slack;
  bool placed;     // FirstStart is set (a start of 100,000 shows as 00000 but is placed)
  int object;      // index of the REDEFINES object, -1 when there is none
  int memberEnd;   // for a group: the index after its last member
  bool closed;     // an OCCURS group whose REDEFINES all stay inside it

  const char* dataName() const { return text + field::DataName; }

  // The entry's first 79 characters as the item text holds them, its kind, size (but for a
  // group's), digit counts and OCCURS count written in, then six spaces: 85 characters.
  void consoleText(char* out) const {
    std::memcpy(out, text, 79);
    std::memset(out + 79, ' ', field::ItemLength - 79);
    out[field::ItemKind] = kind;
    if (kind != 'G') putDigits(out + field::ItemSize, 5, size);
    if (hasDigits) {
      putDigits(out + field::IntDigits, 2, intDigits);
      putDigits(out + field::DecDigits, 2, decDigits);
    }
    if (hasOccurs) putDigits(out + field::OccursCount, 5, occurs);
  }

  // An entry as it is stored before the layout: its text spaces up to the three "00000"
  // position fields, kind "G", no size, OCCURS or REDEFINES, not placed.
  void reset() {
    resetValues();
    object = -1;
    memberEnd = 0;
    closed = true;
  }
  // The same but for the links between entries (object, memberEnd, closed), which the
  // structure layout sets for every entry before it looks at them: all the record layout
  // builder needs for an item it builds.
  void resetValues() {
    std::memcpy(text, kBlankEntry.text, field::ItemKind);
    resetAfterName();
  }
  // The same but for the level and the name (the text before ItemKind), which the record
  // layout builder writes for every item it builds.
  void resetAfterName() {
    std::memcpy(text + field::ItemKind, kBlankEntry.text + field::ItemKind,
                sizeof text - field::ItemKind);
    // The values from `level` to `placed` lie together: cleared in a few wide stores.
    std::memset(&level, 0, offsetof(LayoutEntry, placed) + sizeof placed - offsetof(LayoutEntry, level));
    kind = 'G';
  }
};

struct LayoutTable {
  // One entry more than a structure holds: the record layout builder builds each item in
  // entry itemCount, and in the last one when the table is full.
  LayoutEntry entries[kMaxItems + 1];
  int itemCount = 0;

  // Values that only some entries have, kept apart so that the usual entry stays small: the
  // usage the general sizing or the compiler rules found (Unset: the one its kind names),
  // and the padding at the end of each occurrence of a group (ibm tables).
  struct Extra {
    Usage usage = Usage::Unset;
    std::int64_t slackAfter = 0;
  };
  Extra extra[kMaxItems + 1];
  bool extraUsed = false;   // some entry has an Extra
  bool slackAfter = false;  // some group has padding at the end of its occurrences

  int indexOf(const LayoutEntry& e) const { return static_cast<int>(&e - entries); }
  Extra& extraOf(const LayoutEntry& e) {
    extraUsed = true;
    return extra[indexOf(e)];
  }
  Usage usage(int i) const { return extraUsed ? extra[i].usage : Usage::Unset; }
  // The structure is done with: no entry has an Extra.
  void clearExtra() {
    if (!extraUsed) return;
    for (Extra& x : extra) x = Extra{};
    extraUsed = false;
    slackAfter = false;
  }

  // Where the next item is built.
  LayoutEntry& next() { return entries[itemCount < kMaxItems ? itemCount : kMaxItems]; }

  // Stores the item as the next entry: its first 80 characters and three "00000" fields.
  void add(const LayoutItem& item) {
    LayoutEntry& e = entries[itemCount++];
    e.reset();
    std::memcpy(e.text, item.text, 79);
    e.level = item.level;
    e.kind = item.kind();
    e.size = item.size;
    e.occurs = item.occurs;
    e.hasOccurs = item.hasOccurs;
    e.redefines = item.redefines;
    e.memberEnd = itemCount;
  }
};

}  // namespace qm::layout
