// Shared pieces of the fuzz targets: a console that discards (but bounds) its output, and
// one run over an in-memory folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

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

// A run whose files are `mem` and whose console reads nothing and discards what it shows
// (standard error too).
struct FuzzRun {
  explicit FuzzRun(const qm::RunOptions& options = {})
      : files(&mem), out(&sink), console(in, out, true, &out),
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

// A file of the project, by its path from the project's folder (read once per name).
inline std::string projectFile(const std::string& relativePath) {
  std::ifstream in(std::string(QUILLMAP_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline const std::string& shippedVocabulary() {
  static const std::string table = projectFile("data/STRTABLE.TXT");
  return table;
}

// Stops the fuzzer with a message: the input broke a rule of the tool.
[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

// A run over an in-memory folder whose console is kept, for comparing two runs.
struct KeptRun {
  qm::MemoryFiles mem;
  std::string console;
  int status = 0;
  void execute(const qm::RunOptions& options, std::string input = "") {
    qm::FileSystem files(&mem);
    std::istringstream in(std::move(input));
    std::ostringstream out;
    qm::Console con(in, out, true, &out);
    {
      qm::Run run(options, con, files);
      status = run.execute();
    }
    console = out.str();
    if (console.size() > (64u << 20)) finding("more than 64 MB on the console");
    for (const auto& [name, contents] : mem.files)
      if (contents.size() > (256u << 20)) finding("a file of more than 256 MB");
  }
};

// The run of `options` over a memory folder of `files` and the shipped vocabulary, with the
// usual item path, and, when `compareGeneral`, again with the general one, which must give
// the same console, exit status and files.
inline std::unique_ptr<KeptRun> runBothPaths(const qm::RunOptions& options,
                                             const std::map<std::string, std::string>& files,
                                             bool compareGeneral) {
  auto runWith = [&](bool fastPath) {
    auto r = std::make_unique<KeptRun>();
    r->mem.files["STRTABLE.TXT"] = shippedVocabulary();
    for (const auto& [name, contents] : files) r->mem.files[name] = contents;
    qm::RunOptions o = options;
    o.fastPath = fastPath;
    r->execute(o);
    return r;
  };
  auto usual = runWith(true);
  if (compareGeneral) {
    const auto general = runWith(false);
    if (general->console != usual->console || general->mem.files != usual->mem.files ||
        general->status != usual->status)
      finding("the general item path differs from the usual one");
  }
  return usual;
}

}  // namespace qmfuzz
