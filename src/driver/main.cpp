// quillmap: the command line.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "driver/run.h"

namespace {

constexpr const char* kUsage =
    "usage: quillmap [--hook NAME] [-I DIR]... [--copybook] [--fold-case]\n"
    "                [--rules classic|mf|ibm] [--json FILE] [--csv FILE] [SOURCE]\n";

void printHelp() {
  std::cout << kUsage
            << "\n"
               "Reads a fixed-format COBOL program and writes a record layout table for every\n"
               "01-level structure of its DATA DIVISION to RECTABLE.DAT. STRTABLE.TXT (the\n"
               "vocabulary) must be in the current folder. SOURCE answers the prompt\n"
               "\"SOURCE FILE NAME?\"; without it the name is read from standard input.\n"
               "\n"
               "  --hook NAME       call the hook module NAME (PTHOOK, HOOKDUMP, SRCHOOK)\n"
               "  -I DIR            expand COPY statements, searching DIR for copybooks\n"
               "                    (repeatable; COBCPY is searched too)\n"
               "  --copybook        the source is a copybook without division headers\n"
               "  --fold-case       take words outside literals in upper case\n"
               "  --rules R         layout rules: classic (default), mf or ibm\n"
               "  --json FILE       also write every laid-out item as JSON\n"
               "  --csv FILE        also write every laid-out item as CSV\n"
               "  --help, --version\n";
}

int usageError(const std::string& message) {
  std::cerr << "quillmap: " << message << " (see quillmap --help)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qm::RunOptions options;
  bool optionsEnded = false;  // after "--" every argument is a SOURCE
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (options.source) return usageError("only one SOURCE may be given");
      options.source = std::string(arg);
    } else if (arg == "--help" || arg == "-h") {
      printHelp();
      return 0;
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--version") {
      std::cout << "quillmap " << QUILLMAP_VERSION << "\n";
      return 0;
    } else if (arg == "--hook") {
      if (!value(options.hook)) return usageError("--hook needs a module name");
    } else if (arg == "-I") {
      std::string dir;
      if (!value(dir)) return usageError("-I needs a folder");
      options.copyPath.push_back(dir);
    } else if (arg.size() > 2 && arg.substr(0, 2) == "-I") {
      options.copyPath.emplace_back(arg.substr(2));
    } else if (arg == "--copybook") {
      options.copybook = true;
    } else if (arg == "--fold-case") {
      options.foldCase = true;
    } else if (arg == "--rules") {
      if (!value(options.rules)) return usageError("--rules needs classic, mf or ibm");
      if (options.rules != "classic" && options.rules != "mf" && options.rules != "ibm")
        return usageError("unknown rules '" + options.rules + "'");
    } else if (arg == "--json") {
      if (!value(options.jsonFile)) return usageError("--json needs a file name");
    } else if (arg == "--csv") {
      if (!value(options.csvFile)) return usageError("--csv needs a file name");
    } else {
      return usageError("unknown option '" + std::string(arg) + "'");
    }
  }

  // COBCPY, the copybook path of COBOL compilers (folders separated by ':'), is searched
  // after the -I folders. It is read here so that runs inside one process stay repeatable.
  if (const char* cobcpy = std::getenv("COBCPY")) {
    std::string_view rest = cobcpy;
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      std::string_view dir = rest.substr(0, colon);
      if (!dir.empty()) options.copyPath.emplace_back(dir);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }

  std::ios::sync_with_stdio(false);
  qm::Console console(std::cin, std::cout, !isatty(0));
  qm::FileSystem files;
  auto run = std::make_unique<qm::Run>(options, console, files);
  return run->execute();
}
