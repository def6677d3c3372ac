// quillmap: the command line.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/data_command.h"
#include "driver/command_line.h"
#include "driver/run.h"
#include "runtime/files.h"

namespace {

// The vocabulary installed with the executable: <prefix>/share/quillmap/STRTABLE.TXT beside
// <prefix>/bin/quillmap. The executable is found through /proc/self/exe (its links followed),
// else through the name it was started by when that holds a folder.
std::string installedVocabulary(const char* argv0) {
  std::string exe;
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof path)
    exe.assign(path, static_cast<std::size_t>(n));
  else if (argv0 && std::string_view(argv0).find('/') != std::string_view::npos)
    exe = argv0;
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return exe.substr(0, slash + 1) + "../share/quillmap/STRTABLE.TXT";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "data") return qm::data::dataCommand({args.begin() + 1, args.end()});
  qm::CommandLine cl = qm::parseCommandLine(args);
  switch (cl.action) {
    case qm::CommandAction::Help:
      std::cout << qm::helpText();
      return 0;
    case qm::CommandAction::Version:
      std::cout << "quillmap " << QUILLMAP_VERSION << "\n";
      return 0;
    case qm::CommandAction::UsageError:
      std::cerr << "quillmap: " << cl.error << " (see quillmap --help)\n";
      return 2;
    case qm::CommandAction::Run:
      break;
  }
  qm::RunOptions& options = cl.options;

  // COBCPY, the copybook path of COBOL compilers (folders separated by ':'), is searched
  // after the -I folders; QUILLMAP_MODULES after the --module-path folders. They are read
  // here so that runs inside one process stay repeatable.
  if (const char* cobcpy = std::getenv("COBCPY")) qm::appendFolderList(cobcpy, options.copyPath);
  if (const char* modules = std::getenv("QUILLMAP_MODULES"))
    qm::appendFolderList(modules, options.modulePath);
  // The vocabulary when the current folder has no STRTABLE.TXT (and --strtable names none).
  if (const char* table = std::getenv("QUILLMAP_STRTABLE")) options.strtableVariable = table;
  options.strtableInstalled = installedVocabulary(argc > 0 ? argv[0] : nullptr);

  // A run stopped by a signal leaves no temporary file behind (and every earlier output as
  // it was).
  qm::removeTemporaryOutputsOnSignals();

  std::ios::sync_with_stdio(false);
  qm::Console console(std::cin, std::cout, !isatty(0));
  qm::FileSystem files;
  auto run = std::make_unique<qm::Run>(options, console, files);
  return run->execute();
}
