#include "support/harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "driver/run.h"

namespace fs = std::filesystem;

namespace qmtest {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string projectFile(const std::string& relativePath) {
  return readFile(std::string(QUILLMAP_SOURCE_DIR) + "/" + relativePath);
}

std::string lines(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r + "\n";
  return out;
}

std::string banner() {
  qm::MemoryFiles mem;
  qm::FileSystem files(&mem);
  std::istringstream in;
  std::ostringstream out;
  qm::Console console(in, out, true);
  qm::RunOptions options;
  auto run = std::make_unique<qm::Run>(options, console, files);
  run->execute();  // no STRTABLE.TXT: the banner, then error 013
  std::string text = out.str();
  std::size_t pos = 0;
  for (int i = 0; i < 6; ++i) pos = text.find('\n', pos) + 1;
  return text.substr(0, pos);
}

std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

ScratchFolder::ScratchFolder() {
  char templ[] = "/tmp/quillmap-test-XXXXXX";
  if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void ScratchFolder::put(const std::string& name, const std::string& contents) const {
  const fs::path p = fs::path(dir_) / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
}

RunResult runBinary(const std::vector<std::string>& args, const Files& files,
                    const std::string& input) {
  char templ[] = "/tmp/quillmap-test-XXXXXX";
  const char* dir = mkdtemp(templ);
  if (!dir) throw std::runtime_error("mkdtemp failed");
  fs::path folder(dir);
  for (const auto& [name, contents] : files) {
    fs::path p = folder / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << contents;
  }
  std::ofstream(folder / ".stdin", std::ios::binary) << input;
  std::string cmd = "cd " + shellQuote(folder.string()) + " && " + shellQuote(QUILLMAP_BIN);
  for (const std::string& a : args) cmd += " " + shellQuote(a);
  cmd += " <.stdin >.stdout 2>.stderr";
  int status = std::system(cmd.c_str());
  RunResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.console = readFile((folder / ".stdout").string());
  result.errors = readFile((folder / ".stderr").string());
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), folder).string();
    if (rel == ".stdin" || rel == ".stdout" || rel == ".stderr") continue;
    result.files[rel] = readFile(entry.path().string());
  }
  fs::remove_all(folder);
  return result;
}

qm::Run& MemoryRun::start() {
  run.reset();
  run = std::make_unique<qm::Run>(options, console, files);
  return *run;
}

RunResult runInProcess(const qm::RunOptions& options, const Files& files,
                       const std::string& input) {
  qm::MemoryFiles mem;
  for (const auto& [name, contents] : files) mem.files[name] = contents;
  qm::FileSystem fsys(&mem);
  std::istringstream in(input);
  std::ostringstream out;
  qm::Console console(in, out, true);
  RunResult result;
  {
    auto run = std::make_unique<qm::Run>(options, console, fsys);
    result.exitCode = run->execute();
  }
  result.console = out.str();
  for (const auto& [name, contents] : mem.files) result.files[name] = contents;
  return result;
}

}  // namespace qmtest
