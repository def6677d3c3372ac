// The tab check of the front stages: tabs expand to the next multiple of 8, and text that
// this pushes past column 72 is lost to the program. The check reads a file's bytes as they
// come, in blocks of any size, and finds the first such byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

class TabCheck {
 public:
  // The next bytes of the file, at `offset` from its start.
  void feed(const char* bytes, std::size_t n, unsigned long long offset);
  bool found() const { return found_; }
  // The file offset of the first byte pushed past column 72 (when found()).
  unsigned long long foundAt() const { return foundAt_; }

  // The first line (from 1) of a regular file where tabs push text past column 72, or 0
  // when there is none (or it cannot be read): read in blocks, nothing held.
  static unsigned long long firstOverflowLineOf(const std::string& path);
  // The same for bytes in memory.
  static unsigned long long firstOverflowLine(std::string_view bytes);

 private:
  std::size_t column_ = 0;  // columns filled on the current line
  bool tab_ = false;        // the current line has had a tab
  bool found_ = false;
  unsigned long long foundAt_ = 0;
};

}  // namespace qm
