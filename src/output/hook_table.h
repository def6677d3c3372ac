// HookTable: the 47,516-byte block passed to the hook: a 16-byte head and 500 entries of 95
// bytes, every binary big-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/bytes.h"

namespace qm {

inline constexpr std::size_t kHookEntries = 500;
inline constexpr std::size_t kHookEntrySize = 95;
inline constexpr std::size_t kHookHeadSize = 16;
inline constexpr std::size_t kHookTableSize = kHookHeadSize + kHookEntries * kHookEntrySize;  // 47,516

struct HookTable {
  unsigned char bytes[kHookTableSize];

  HookTable() {
    std::memset(bytes, ' ', sizeof bytes);
    setEntryCount(0);
    setBatchLimit(500);
    putBigEndian(bytes + 12, 1, 4);  // reserved
  }

  std::uint32_t entryCount() const { return getBigEndian(bytes + 0, 4); }
  void setEntryCount(std::uint32_t n) { putBigEndian(bytes + 0, n, 4); }
  std::uint32_t batchLimit() const { return getBigEndian(bytes + 4, 4); }
  void setBatchLimit(std::uint32_t n) { putBigEndian(bytes + 4, n, 4); }
  // The number of entries a batch may hold: BatchLimit, except that a limit a hook set to 0
  // or above the table's 500 entries counts as 500.
  std::uint32_t effectiveBatchLimit() const {
    const std::uint32_t limit = batchLimit();
    return (limit == 0 || limit > kHookEntries) ? kHookEntries : limit;
  }
  std::uint32_t entryCursor() const { return getBigEndian(bytes + 8, 4); }
  void setEntryCursor(std::uint32_t n) { putBigEndian(bytes + 8, n, 4); }

  // Entry i, 1-based: 16 + 95 (i - 1).
  unsigned char* entry(std::size_t i) { return bytes + kHookHeadSize + kHookEntrySize * (i - 1); }
  const unsigned char* entry(std::size_t i) const {
    return bytes + kHookHeadSize + kHookEntrySize * (i - 1);
  }
};

// Read-only view of one entry.
struct HookEntryView {
  const unsigned char* p;
  std::uint32_t size() const { return getBigEndian(p + 0, 3); }
  std::uint32_t inputColumn() const { return getBigEndian(p + 3, 3); }
  std::uint32_t outputColumn() const { return getBigEndian(p + 6, 3); }
  std::uint32_t indent() const { return getBigEndian(p + 9, 3); }
  char mark() const { return static_cast<char>(p[12]); }
  char type() const { return static_cast<char>(p[13]); }
  char subtype() const { return static_cast<char>(p[14]); }
  const char* text() const { return reinterpret_cast<const char*>(p + 15); }  // 80 characters
};

}  // namespace qm
