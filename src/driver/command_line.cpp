#include "driver/command_line.h"

#include <algorithm>
#include <array>

#include "runtime/console.h"

namespace qm {

const char* const kUsageText =
    "usage: quillmap [--hook NAME] [--module-path DIR]... [-I DIR]... [--copy-ext EXT]...\n"
    "                [--copybook] [--fold-case] [--rules classic|mf|ibm|gnucobol-ibm]\n"
    "                [--json FILE] [--csv FILE] [--listing FILE] [--html FILE]\n"
    "                [--strtable FILE] [SOURCE]\n"
    "       quillmap data [options] COPYBOOK DATAFILE   (see quillmap data --help)\n";

std::string helpText() {
  return std::string(kUsageText) +
         "\n"
         "Reads a fixed-format COBOL program and writes a record layout table for every\n"
         "01-level structure of its DATA DIVISION to RECTABLE.DAT. SOURCE answers the\n"
         "prompt \"SOURCE FILE NAME?\"; without it the name is read from standard input.\n"
         "\n"
         "  --hook NAME         call the hook module NAME (PTHOOK, HOOKDUMP, SRCHOOK, or a\n"
         "                      module of the module path)\n"
         "  --module-path DIR   look for hook modules NAME.so in DIR (repeatable;\n"
         "                      QUILLMAP_MODULES is searched after)\n"
         "  -I DIR              expand COPY statements, searching DIR for copybooks\n"
         "                      (repeatable; COBCPY is searched too)\n"
         "  --copy-ext EXT      also try copybook names ending in EXT (repeatable)\n"
         "  --copybook          the source is a copybook without division headers\n"
         "  --fold-case         take words outside literals in upper case\n"
         "  --rules R           layout rules: classic (default), mf, ibm or gnucobol-ibm\n"
         "                      (in any case: --rules IBM)\n"
         "  --json FILE         also write every laid-out item as JSON\n"
         "  --csv FILE          also write every laid-out item as CSV\n"
         "  --listing FILE      also write a plain-text listing of every record (- for\n"
         "                      standard output)\n"
         "  --html FILE         also write a page with a byte map of every record\n"
         "  --strtable FILE     the vocabulary, in place of STRTABLE.TXT of the current\n"
         "                      folder (without either: QUILLMAP_STRTABLE, then the copy\n"
         "                      installed in ../share/quillmap beside the executable)\n"
         "  --help, --version\n"
         "\n"
         "quillmap data reads the records of a data file by the layout of a copybook and\n"
         "writes them as CSV, JSON lines, a dump or a check report.\n"
         "\n"
         "An option's value may follow it or be joined to it with '=' (--rules=ibm).\n"
         "Output files appear whole when the run ends, or not at all; an output that is\n"
         "an input of the run or another output is a usage error (exit status 2).\n";
}

bool splitJoinedOption(std::string_view arg, std::string_view& name, std::string_view& value) {
  if (const std::size_t eq = arg.find('='); arg.size() > 2 && arg[0] == '-' && arg[1] == '-' &&
                                            eq != std::string_view::npos) {
    name = arg.substr(0, eq);
    value = arg.substr(eq + 1);
    return true;
  }
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == 'I') {
    name = "-I";
    value = arg.substr(2);
    return true;
  }
  return false;
}

void appendFolderList(std::string_view list, std::vector<std::string>& out) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view dir = list.substr(0, colon);
    if (!dir.empty()) out.emplace_back(dir);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
}

namespace {

// A word of the command line as a message shows it: on one line.
std::string shown(std::string_view s) { return Console::printable(s); }

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

constexpr std::array<std::string_view, 4> kRuleNames = {"classic", "mf", "ibm", "gnucobol-ibm"};

// An option that takes a value, and what the value is when it is missing.
struct ValueOption {
  std::string_view name;
  std::string_view missing;  // "needs ..."
};
constexpr ValueOption kValueOptions[] = {
    {"--hook", "a module name"},    {"--module-path", "a folder"}, {"-I", "a folder"},
    {"--copy-ext", "an extension"}, {"--rules", "classic, mf, ibm or gnucobol-ibm"},
    {"--json", "a file name"},      {"--csv", "a file name"},      {"--listing", "a file name"},
    {"--html", "a file name"},      {"--strtable", "a file name"},
};

// Stores one option's value; false (with `error` set) when the value is not acceptable.
bool setValue(std::string_view name, std::string_view value, RunOptions& o, std::string& error) {
  if (value.empty()) {
    error = std::string(name) + " needs a value";
    return false;
  }
  if (name == "--hook") {
    o.hook = value;
  } else if (name == "--module-path") {
    o.modulePath.emplace_back(value);
  } else if (name == "-I") {
    o.copyPath.emplace_back(value);
  } else if (name == "--copy-ext") {
    std::string ext(value);
    if (ext[0] != '.') ext.insert(ext.begin(), '.');
    if (ext.size() < 2 || ext.find('/') != std::string::npos) {
      error = "--copy-ext needs an extension such as .inc, not '" + shown(value) + "'";
      return false;
    }
    o.copyExtensions.push_back(ext);
  } else if (name == "--rules") {
    const std::string rules = lowerCase(value);
    if (std::find(kRuleNames.begin(), kRuleNames.end(), rules) == kRuleNames.end()) {
      error = "unknown rules '" + shown(value) + "' (classic, mf, ibm or gnucobol-ibm)";
      return false;
    }
    o.rules = rules;
  } else if (name == "--json") {
    o.jsonFile = value;
  } else if (name == "--csv") {
    o.csvFile = value;
  } else if (name == "--listing") {
    o.listingFile = value;
  } else if (name == "--html") {
    o.htmlFile = value;
  } else if (name == "--strtable") {
    o.strtableFile = value;
  }
  return true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& args) {
  CommandLine cl;
  RunOptions& o = cl.options;
  auto fail = [&](std::string message) {
    cl.action = CommandAction::UsageError;
    cl.error = std::move(message);
    return cl;
  };
  bool optionsEnded = false;  // after "--" every argument is a SOURCE
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (o.source) return fail("only one SOURCE may be given");
      o.source = std::string(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      cl.action = CommandAction::Help;
      return cl;
    }
    if (arg == "--version") {
      cl.action = CommandAction::Version;
      return cl;
    }
    if (arg == "--copybook") {
      o.copybook = true;
      continue;
    }
    if (arg == "--fold-case") {
      o.foldCase = true;
      continue;
    }
    if (arg == "--no-fast-path") {  // not in the help: for tests and fuzzing
      o.fastPath = false;
      continue;
    }
    // An option with a value: "--name value", "--name=value", or "-IDIR".
    std::string_view name = arg, value;
    const bool joined = splitJoinedOption(arg, name, value);
    const ValueOption* option = nullptr;
    for (const ValueOption& v : kValueOptions)
      if (v.name == name) option = &v;
    if (!option) {
      if (joined && name != "-I")
        return fail("unknown option '" + shown(name) + "'");
      return fail("unknown option '" + shown(arg) + "'");
    }
    if (!joined) {
      if (i + 1 >= args.size())
        return fail(std::string(name) + " needs " + std::string(option->missing));
      value = args[++i];
    }
    std::string error;
    if (!setValue(name, value, o, error)) return fail(error);
  }
  return cl;
}

}  // namespace qm
