// Shared pieces of the fuzz targets: a console that discards (but bounds) its output, and
// one run over an in-memory folder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>

#include "driver/run.h"

namespace qmfuzz {

// Discards everything but a hash of it (to compare two runs); aborts when one input makes the
// tool write without bound.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::size_t limit) : limit_(limit) {}
  std::size_t written() const { return written_; }
  std::uint64_t hash() const { return hash_; }

 protected:
  int overflow(int c) override {
    if (++written_ > limit_) std::abort();
    if (c != traits_type::eof()) add(static_cast<char>(c));
    return c == traits_type::eof() ? 0 : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    written_ += static_cast<std::size_t>(n);
    if (written_ > limit_) std::abort();
    for (std::streamsize i = 0; i < n; ++i) add(s[i]);
    return n;
  }

 private:
  void add(char c) { hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ull; }  // FNV-1a
  std::size_t limit_;
  std::size_t written_ = 0;
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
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

// Runs `f` as it is, and the same input again with the plain-item loop off: the two runs must
// show and write the same, byte for byte, or the target traps.
inline int executeBothWays(FuzzRun& f, const qm::RunOptions& options) {
  const auto inputs = f.mem.files;
  const int code = f.run->execute();
  qm::RunOptions general = options;
  general.fastPath = !options.fastPath;
  FuzzRun g(general);
  g.mem.files = inputs;
  const int generalCode = g.run->execute();
  if (code != generalCode || f.sink.hash() != g.sink.hash() || f.sink.written() != g.sink.written() ||
      f.mem.files != g.mem.files)
    __builtin_trap();
  return code;
}

}  // namespace qmfuzz
