#include "scan/tab_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/files.h"
#include "scan/fixed_text.h"

namespace qm {

namespace {

// Columns that bytes[0, n) fill on a line without a tab: every byte from 0x1B up (the
// others are dropped or end the line, and none of those is here).
std::size_t columnsOf(const char* p, std::size_t n) {
  std::size_t c = 0;
  for (std::size_t i = 0; i < n; ++i) c += static_cast<unsigned char>(p[i]) >= 0x1B;
  return c;
}

const char* lastLineEnd(const char* p, std::size_t n) {
  for (std::size_t i = n; i > 0; --i)
    if (p[i - 1] == '\n' || p[i - 1] == '\r') return p + i - 1;
  return nullptr;
}

}  // namespace

void TabCheck::feed(const char* p, std::size_t n, unsigned long long offset) {
  const char* const start = p;
  const char* const end = p + n;
  while (p < end && !found_) {
    if (!tab_) {
      // Lines without a tab cannot overflow: on to the next tab, keeping the column count
      // of the line it stands on.
      const char* t = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
      const char* stop = t ? t : end;
      if (const char* le = lastLineEnd(p, static_cast<std::size_t>(stop - p)))
        column_ = columnsOf(le + 1, static_cast<std::size_t>(stop - le - 1));
      else
        column_ += columnsOf(p, static_cast<std::size_t>(stop - p));
      if (!t) return;
      p = t;
      tab_ = true;
    }
    // A line with a tab: byte by byte to its end.
    for (; p < end; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c == '\r' || c == '\n') {
        tab_ = false;
        column_ = 0;
        ++p;
        break;
      }
      if (c == '\t') {
        column_ = (column_ / 8 + 1) * 8;
      } else if (c >= 0x1B) {
        ++column_;
        if (c != ' ' && column_ > fixed::kLastTextColumn) {
          found_ = true;
          foundAt_ = offset + static_cast<unsigned long long>(p - start);
          return;
        }
      }
    }
  }
}

unsigned long long TabCheck::firstOverflowLineOf(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  TabCheck check;
  char block[1 << 16];
  unsigned long long offset = 0;
  std::size_t got;
  while (!check.found() && (got = std::fread(block, 1, sizeof block, f)) > 0) {
    check.feed(block, got, offset);
    offset += got;
  }
  unsigned long long line = 0;
  if (check.found()) {
    // Counted again from the start: the check itself counts no lines.
    std::rewind(f);
    unsigned long long ends = 0;
    bool cr = false;
    for (unsigned long long at = 0; at < check.foundAt();) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<unsigned long long>(sizeof block, check.foundAt() - at));
      got = std::fread(block, 1, want, f);
      if (got == 0) break;
      ends += countLineEnds(block, got, cr);
      at += got;
    }
    line = ends + 1;
  }
  std::fclose(f);
  return line;
}

unsigned long long TabCheck::firstOverflowLine(std::string_view bytes) {
  TabCheck check;
  check.feed(bytes.data(), bytes.size(), 0);
  if (!check.found()) return 0;
  bool cr = false;
  return countLineEnds(bytes.data(), static_cast<std::size_t>(check.foundAt()), cr) + 1;
}

}  // namespace qm
