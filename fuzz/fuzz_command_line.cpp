// The command line as people type it: the arguments, COBCPY and the keyboard entry, from
// arbitrary bytes. Pieces are separated by NUL bytes: the first is COBCPY, the second what is
// typed at the prompt, the others the arguments. Checked: a usage error is one line; the
// options read back the same from their "--name=value" and their "--name value" forms; COBCPY
// gives no empty folder; the entry is the 40-character field the console rules give; a run
// with the options ends as the rules say, and one ended by an error leaves every file as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/command_line.h"
#include "driver/run.h"
#include "fuzz_support.h"
#include "runtime/files.h"

namespace {

std::vector<std::string> serialize(const qm::RunOptions& o, bool joined) {
  std::vector<std::string> args;
  auto value = [&](const char* name, const std::string& v) {
    if (joined) {
      args.push_back(std::string(name) + (name[1] == '-' ? "=" : "") + v);
    } else {
      args.push_back(name);
      args.push_back(v);
    }
  };
  value("--hook", o.hook);
  for (const std::string& d : o.modulePath) value("--module-path", d);
  for (const std::string& d : o.copyPath) value("-I", d);
  for (const std::string& e : o.copyExtensions) value("--copy-ext", e);
  if (o.copybook) args.push_back("--copybook");
  if (o.foldCase) args.push_back("--fold-case");
  value("--rules", o.rules);
  const std::pair<const char*, const std::string*> files[] = {
      {"--json", &o.jsonFile}, {"--csv", &o.csvFile}, {"--listing", &o.listingFile},
      {"--html", &o.htmlFile}, {"--strtable", &o.strtableFile}};
  for (const auto& [name, file] : files)
    if (!file->empty()) value(name, *file);
  if (!o.fastPath) args.push_back("--no-fast-path");
  if (o.source) {
    args.push_back("--");
    args.push_back(*o.source);
  }
  return args;
}

bool sameOptions(const qm::RunOptions& a, const qm::RunOptions& b) {
  return a.hook == b.hook && a.source == b.source && a.copyPath == b.copyPath &&
         a.copyExtensions == b.copyExtensions && a.copybook == b.copybook &&
         a.foldCase == b.foldCase && a.rules == b.rules && a.jsonFile == b.jsonFile &&
         a.csvFile == b.csvFile && a.listingFile == b.listingFile && a.htmlFile == b.htmlFile &&
         a.strtableFile == b.strtableFile && a.modulePath == b.modulePath &&
         a.fastPath == b.fastPath;
}

qm::CommandLine parse(const std::vector<std::string>& args) {
  std::vector<std::string_view> views(args.begin(), args.end());
  return qm::parseCommandLine(views);
}

// The keyboard entry by the console rules: the field cleared to spaces, filled from the left;
// CR ignored; LF, Ctrl-Z or the end ends it; characters beyond 40 dropped.
std::string entryOf(std::string_view typed) {
  std::string field;
  for (char c : typed) {
    if (c == '\n' || c == 0x1A) break;
    if (c != '\r' && field.size() < 40) field += c;
  }
  field.resize(40, ' ');
  return field;
}

const char* const kProgram =
    "       IDENTIFICATION DIVISION.\n"
    "       DATA DIVISION.\n"
    "       WORKING-STORAGE SECTION.\n"
    "       01  REC.\n"
    "           05  A PIC X(4).\n"
    "           05  B PIC S9(5) COMP-3.\n"
    "       PROCEDURE DIVISION.\n"
    "           STOP RUN.\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size && pieces.size() <= 40; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  while (pieces.size() < 2) pieces.emplace_back();
  const std::string& cobcpy = pieces[0];
  const std::string& typed = pieces[1];
  const std::vector<std::string> args(pieces.begin() + 2, pieces.end());

  std::vector<std::string> folders;
  qm::appendFolderList(cobcpy, folders);
  for (const std::string& f : folders)
    if (f.empty() || f.find(':') != std::string::npos) qmfuzz::finding("COBCPY gave an empty or joined folder");

  qm::CommandLine cl = parse(args);
  if (cl.action == qm::CommandAction::UsageError) {
    if (cl.error.empty() || cl.error.find('\n') != std::string::npos)
      qmfuzz::finding("a usage error that is not one line");
    return 0;
  }
  if (cl.action != qm::CommandAction::Run) return 0;
  qm::RunOptions& o = cl.options;
  for (bool joined : {true, false}) {
    qm::CommandLine again = parse(serialize(o, joined));
    if (again.action != qm::CommandAction::Run || !sameOptions(again.options, o))
      qmfuzz::finding("the options do not read back the same");
  }

  // The entry: typed at the prompt, or given as SOURCE; either way the same field.
  std::istringstream in(typed);
  std::ostringstream shown;
  qm::Console console(in, shown, true, &shown);
  char field[40];
  console.accept(field, sizeof field);
  if (std::string(field, 40) != entryOf(typed)) qmfuzz::finding("the typed entry is not its field");
  if (o.source) {
    console.acceptGiven(field, sizeof field, *o.source);
    if (std::string(field, 40) != entryOf(*o.source)) qmfuzz::finding("SOURCE is not its field");
  }

  // A run with these options in memory: the program under the name the entry gives, the
  // vocabulary where the options look for it. Hook libraries are never loaded here.
  o.modulePath.clear();
  o.copyPath.insert(o.copyPath.end(), folders.begin(), folders.end());
  qmfuzz::KeptRun run;
  const std::string name = qm::FileSystem::nameOf(std::string_view(field, 40));
  if (!name.empty()) run.mem.files[name] = kProgram;
  run.mem.files[o.strtableFile.empty() ? "STRTABLE.TXT" : o.strtableFile] =
      " STOP                          V\n PIC                           X\n";
  for (const std::string& d : o.copyPath) run.mem.files[d + "/REC.cpy"] = "       01  CREC PIC X.\n";
  const auto before = run.mem.files;
  run.execute(o, typed);
  switch (run.status) {
    case 0:
      break;
    case 2:
    case 13:
    case 173:
    case 198:
      if (run.mem.files != before) qmfuzz::finding("a run ended by an error changed a file");
      break;
    default:
      qmfuzz::finding("an exit status the rules do not give");
  }
  return 0;
}
