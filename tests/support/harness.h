// Running QUILLMAP in tests: the real binary in a temporary folder, or a whole run in this
// process over in-memory files.
#pragma once

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run.h"

namespace qmtest {

using Files = std::map<std::string, std::string>;

struct RunResult {
  std::string console;  // standard output
  std::string errors;   // standard error (binary runs only)
  int exitCode = -1;
  Files files;          // every file in the folder after the run
};

// Runs build/quillmap with `args` in a fresh temporary folder holding `files`, with `input` as
// standard input. The folder is removed afterwards.
RunResult runBinary(const std::vector<std::string>& args, const Files& files,
                    const std::string& input = "");

// A whole run in this process over in-memory files; the console echoes the entry as a
// transcript taken from piped input does.
RunResult runInProcess(const qm::RunOptions& options, const Files& files,
                       const std::string& input = "");

// A run over an in-memory folder, for tests of one module: fill `memory` and `options`, then
// start() makes the run (a fresh one each time); the console writes to `out`.
struct MemoryRun {
  qm::MemoryFiles memory;
  qm::FileSystem files{&memory};
  std::istringstream in;
  std::ostringstream out;
  qm::Console console{in, out, true};
  qm::RunOptions options;
  std::unique_ptr<qm::Run> run;

  qm::Run& start();
};

// A new empty folder under /tmp, removed with all it holds when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes a file (and the folders its name holds).
  void put(const std::string& name, const std::string& contents) const;

 private:
  std::string dir_;
};

// `s` quoted for the shell.
std::string shellQuote(const std::string& s);

// The contents of a file of the project, by its path from the project's root.
std::string projectFile(const std::string& relativePath);
std::string readFile(const std::string& path);

// Source records from lines of text, each ended by LF.
std::string lines(const std::vector<std::string>& records);

// The banner as the console shows it (six lines).
std::string banner();

}  // namespace qmtest
