// One laid-out record as the listing (--listing) and the page (--html) show it: the values of
// the JSON and CSV rows, the nesting of the items and where each entry stands in the source.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/record_notes.h"

namespace qm::layout {

// `v` in decimal or (base 16) upper-case hexadecimal digits, written into `buf`.
inline std::string_view numberText(char (&buf)[24], std::int64_t v, int base = 10) {
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, base);
  if (ec != std::errc()) return {};
  for (char* p = buf; p != end; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  return std::string_view(buf, static_cast<std::size_t>(end - buf));
}

struct ViewItem {
  // The export row's values (texts copied: the row's views do not outlive the call).
  std::string level, name, path, kind, type, usage, picture, dependingOn, redefines;
  std::int64_t start = 1;      // 1-based
  std::int64_t offset = 0;     // 0-based
  std::int64_t size = 0;       // one occurrence
  std::int64_t occurs = 0;     // 0: no OCCURS
  std::int64_t occursMin = 0;  // OCCURS m TO n: m (shown with DEPENDING ON)
  std::int64_t slack = 0;
  // The nesting, from the layout's parents.
  int parent = -1;  // index of the enclosing item, -1 for the record
  int depth = 0;    // 0 for the record's own entry
  bool group = false;  // has members
  // Where the entry stands: an index into RecordView::files (-1: not known) and a line.
  int file = -1;
  unsigned line = 0;
  // The page's row of the byte map and the bracket band of a group in that row.
  int row = 0;
  int band = 0;

  // Bytes the item spans from its start: its size times its OCCURS count (stopping at
  // kMaxBytes, as the layout's own values do).
  static constexpr std::int64_t kMaxBytes = 999'999'999'999'999'999;
  std::int64_t total() const {
    if (occurs <= 0) return size;
    return size > kMaxBytes / occurs ? kMaxBytes : size * occurs;
  }
};

// What an item adds to its export row.
struct ViewExtras {
  int parent = -1;
  std::int64_t occursMin = 0;
};

struct RecordView {
  std::string name;
  std::int64_t size = 0;
  const RecordNotes* notes = nullptr;
  int count = 0;                  // items[0, count) are this record's
  std::vector<ViewItem> items;    // kept from record to record, so that texts reuse storage
  const std::vector<std::string>* files = nullptr;  // the source files named by items
  std::string_view mainFile;      // the program's file: its lines need no file name
  std::string_view rules;         // "classic", "mf", "ibm"

  std::string_view fileOf(const ViewItem& item) const {
    return files && item.file >= 0 && item.file < static_cast<int>(files->size())
               ? std::string_view((*files)[static_cast<std::size_t>(item.file)])
               : std::string_view();
  }
};

}  // namespace qm::layout
