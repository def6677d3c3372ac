// Shared pieces of the fuzz targets: a console that discards (but bounds) its output, and
// one run over an in-memory folder.
#pragma once

#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "driver/run.h"

namespace qmfuzz {

// Discards everything; aborts when one input makes the tool write without bound.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::size_t limit) : limit_(limit) {}
  std::size_t written() const { return written_; }

 protected:
  int overflow(int c) override {
    if (++written_ > limit_) std::abort();
    return c == traits_type::eof() ? 0 : c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    written_ += static_cast<std::size_t>(n);
    if (written_ > limit_) std::abort();
    return n;
  }

 private:
  std::size_t limit_;
  std::size_t written_ = 0;
};

// A run whose files are `mem` and whose console reads nothing and discards what it shows.
struct FuzzRun {
  explicit FuzzRun(const qm::RunOptions& options = {})
      : files(&mem), out(&sink), console(in, out, true),
        run(std::make_unique<qm::Run>(options, console, files)) {}
  // Set the files before the run reads them: run->execute() or a module's load().
  qm::MemoryFiles mem;
  qm::FileSystem files;
  std::istringstream in;
  CountingBuffer sink{64u << 20};
  std::ostream out;
  qm::Console console;
  std::unique_ptr<qm::Run> run;
};

}  // namespace qmfuzz
