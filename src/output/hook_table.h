// HookTable: the 47,516-byte block passed to the hook: a 16-byte head and 500 entries of 95
// bytes, every binary big-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "output/hook_entry.h"
#include "runtime/bytes.h"

namespace qm {

inline constexpr std::size_t kHookEntries = 500;
inline constexpr std::size_t kHookEntrySize = hookentry::kEntrySize;  // 95
inline constexpr std::size_t kHookHeadSize = 16;
inline constexpr std::size_t kHookTableSize = kHookHeadSize + kHookEntries * kHookEntrySize;  // 47,516
// The head's fields, four bytes each.
inline constexpr std::size_t kEntryCountAt = 0;
inline constexpr std::size_t kBatchLimitAt = 4;
inline constexpr std::size_t kEntryCursorAt = 8;
inline constexpr std::size_t kReservedAt = 12;
inline constexpr std::size_t kHeadFieldWidth = 4;

struct HookTable {
  unsigned char bytes[kHookTableSize];

  HookTable() {
    std::memset(bytes, ' ', sizeof bytes);
    setEntryCount(0);
    setBatchLimit(500);
    putBigEndian(bytes + kReservedAt, 1, kHeadFieldWidth);
  }

  std::uint32_t entryCount() const { return getBigEndian(bytes + kEntryCountAt, kHeadFieldWidth); }
  void setEntryCount(std::uint32_t n) { putBigEndian(bytes + kEntryCountAt, n, kHeadFieldWidth); }
  std::uint32_t batchLimit() const { return getBigEndian(bytes + kBatchLimitAt, kHeadFieldWidth); }
  void setBatchLimit(std::uint32_t n) { putBigEndian(bytes + kBatchLimitAt, n, kHeadFieldWidth); }
  // The number of entries a batch may hold: BatchLimit, except that a limit a hook set to 0
  // or above the table's 500 entries counts as 500.
  std::uint32_t effectiveBatchLimit() const {
    const std::uint32_t limit = batchLimit();
    return (limit == 0 || limit > kHookEntries) ? kHookEntries : limit;
  }
  std::uint32_t entryCursor() const { return getBigEndian(bytes + kEntryCursorAt, kHeadFieldWidth); }
  void setEntryCursor(std::uint32_t n) { putBigEndian(bytes + kEntryCursorAt, n, kHeadFieldWidth); }

  // Entry i, 1-based: 16 + 95 (i - 1).
  unsigned char* entry(std::size_t i) { return bytes + kHookHeadSize + kHookEntrySize * (i - 1); }
  const unsigned char* entry(std::size_t i) const {
    return bytes + kHookHeadSize + kHookEntrySize * (i - 1);
  }
};

// Read-only view of one entry.
using HookEntryView = hookentry::View;

}  // namespace qm
