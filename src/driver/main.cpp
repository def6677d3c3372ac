// quillmap: the command line.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "driver/run.h"
#include "runtime/files.h"


int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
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

  // A run stopped by a signal leaves no temporary file behind (and every earlier output as
  // it was).
  qm::removeTemporaryOutputsOnSignals();

  std::ios::sync_with_stdio(false);
  qm::Console console(std::cin, std::cout, !isatty(0));
  qm::FileSystem files;
  auto run = std::make_unique<qm::Run>(options, console, files);
  return run->execute();
}
