// The example hooks of examples/hooks, built and run as the README shows: VERBCOUNT (C++,
// built by CMake) and XREF (COBOL, compiled here with cobc -m; skipped without GnuCOBOL).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

const std::string kExampleHooks = QUILLMAP_EXAMPLE_HOOKS;

std::string pad(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}
std::string rightAligned(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string withoutTrailingSpaces(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A program in fixed format: each line of code starts in column 8.
std::string program(const std::vector<std::string>& code) {
  std::string out;
  for (const std::string& line : code) out += "       " + line + "\n";
  return out;
}

// A sentence of more than 500 items: MOVE 0 TO and 300 receiving fields, 4 to a line (a
// field of up to 13 characters keeps the line within column 72).
std::vector<std::string> longMove(const std::string& field) {
  std::vector<std::string> code = {"    MOVE 0 TO"};
  for (int line = 0; line < 75; ++line) {
    std::string text = "       ";
    for (int i = 0; i < 4; ++i) text += field + " ";
    code.push_back(text);
  }
  code.push_back("       .");
  return code;
}

qmtest::Files withVocabulary(qmtest::Files files) {
  files["STRTABLE.TXT"] = qmtest::projectFile("data/STRTABLE.TXT");
  return files;
}

std::string verbLine(const std::string& name, unsigned long n) {
  return pad(name, 30) + rightAligned(std::to_string(n), 8) + "\n";
}

}  // namespace

// VERBCOUNT counts each sentence once, by its first verb, also one that comes in two slices.
TEST(VerbCount, CountsSentencesByVerb) {
  std::vector<std::string> code = {"IDENTIFICATION DIVISION.", "PROGRAM-ID. VERBS.", "DATA DIVISION.",
                                   "WORKING-STORAGE SECTION.", "01  A PIC 9.", "01  B PIC 9.",
                                   "PROCEDURE DIVISION.", "MAIN.", "    MOVE 1 TO A.",
                                   "    ADD A TO B.", "    IF A = 1 DISPLAY A."};
  for (const std::string& line : longMove("A")) code.push_back(line);
  code.push_back("    STOP RUN.");
  qmtest::RunResult r = qmtest::runBinary(
      {"--module-path", kExampleHooks, "--hook", "VERBCOUNT", "VERBS.CBL"},
      withVocabulary({{"VERBS.CBL", program(code)}}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.files["VERBCOUNT.TXT"], verbLine("ADD", 1) + verbLine("IF", 1) + verbLine("MOVE", 2) +
                                          verbLine("STOP", 1) + verbLine("(NO VERB)", 9) +
                                          verbLine("ALL SENTENCES", 14));
}

// A failure inside VERBCOUNT (its file cannot be created: a folder of that name is in the
// way) stays inside it: quillmap::guarded says so on standard error and returns 16.
TEST(VerbCount, FailureBecomesItsReturnCode) {
  qmtest::RunResult r = qmtest::runBinary(
      {"--module-path", kExampleHooks, "--hook", "VERBCOUNT", "PAYROLL.CBL"},
      withVocabulary({{"PAYROLL.CBL", qmtest::projectFile("examples/PAYROLL.CBL")},
                      {"VERBCOUNT.TXT/.keep", ""}}));
  EXPECT_EQ(r.exitCode, 16);
  EXPECT_EQ(r.errors, "VERBCOUNT: cannot create VERBCOUNT.TXT\n");
  EXPECT_NE(r.console.find("END OF RUN\n"), std::string::npos);
}

// WORDS, the example in C, counts the items of Type W that HOOKDUMP lists, and its console
// line (written through the C library's buffer) stands where its last call is made, among
// QUILLMAP's own lines, also when the output is a pipe or a file.
TEST(Words, CountsWordsOnTheConsoleInItsPlace) {
  const qmtest::Files files =
      withVocabulary({{"PAYROLL.CBL", qmtest::projectFile("examples/PAYROLL.CBL")}});
  qmtest::RunResult dump = qmtest::runBinary({"--hook", "HOOKDUMP", "PAYROLL.CBL"}, files);
  std::size_t words = 0;
  std::istringstream in(dump.files["HOOKDUMP.TXT"]);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 5, "CALL ") != 0 && line.find("\tW\t") == line.find('\t')) ++words;
  ASSERT_GT(words, 100u);
  qmtest::RunResult r =
      qmtest::runBinary({"--module-path", kExampleHooks, "--hook", "WORDS", "PAYROLL.CBL"}, files);
  std::string console = dump.console;
  console.insert(console.rfind("END OF INPUT REACHED\n"), "WORDS: " + std::to_string(words) + "\n");
  EXPECT_EQ(r.console, console);
  EXPECT_EQ(r.exitCode, 0);
}

namespace {

// XREF.so compiled once from examples/hooks with the README's command, in a folder of its own.
class XrefHook : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("command -v cobc >/dev/null 2>&1") != 0) return;
    char templ[] = "/tmp/quillmap-xref-XXXXXX";
    folder_ = mkdtemp(templ);
    for (const char* file : {"XREF.cbl", "HOOKTAB.cpy", "HOOKNUM.cpy"})
      fs::copy_file(fs::path(QUILLMAP_SOURCE_DIR) / "examples" / "hooks" / file, folder_ / file);
    const std::string command = "cd '" + folder_.string() + "' && cobc -m XREF.cbl 2>&1";
    compiled_ = std::system(command.c_str()) == 0 && fs::exists(folder_ / "XREF.so");
  }
  static void TearDownTestSuite() {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  void SetUp() override {
    if (folder_.empty()) GTEST_SKIP() << "GnuCOBOL (cobc) is not installed";
    ASSERT_TRUE(compiled_) << "cobc -m XREF.cbl failed";
  }
  static qmtest::RunResult runXref(const qmtest::Files& files, const std::string& source) {
    return qmtest::runBinary({"--module-path", folder_.string(), "--hook", "XREF", source}, files);
  }

  static fs::path folder_;
  static bool compiled_;
};
fs::path XrefHook::folder_;
bool XrefHook::compiled_ = false;

// One entry of HOOKDUMP.TXT.
struct DumpEntry {
  char type, subtype;
  std::string column, text;
};
struct DumpCall {
  unsigned long count;
  char first;
  std::vector<DumpEntry> entries;
};

std::vector<DumpCall> parseDump(const std::string& dump) {
  std::vector<DumpCall> calls;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 5, "CALL ") == 0) {
      const std::size_t count = line.find(" COUNT "), first = line.find(" FIRST ");
      calls.push_back({std::stoul(line.substr(count + 7, first - count - 7)), line[first + 7], {}});
      continue;
    }
    std::vector<std::string> fields;  // i, Type, Subtype, Mark, Size, InputColumn, ..., Text
    std::size_t pos = 0;
    for (int f = 0; f < 8; ++f) {
      const std::size_t tab = line.find('\t', pos);
      fields.push_back(line.substr(pos, tab - pos));
      pos = tab + 1;
    }
    calls.back().entries.push_back({fields[1][0], fields[2][0], fields[5], line.substr(pos)});
  }
  return calls;
}

// The cross-reference that XREF's comment describes, worked out from HOOKDUMP's view of the
// same program, and its console line.
struct Xref {
  std::string file, console;
};
Xref xrefFromDump(const std::string& dump) {
  struct Reference {
    std::string name;
    unsigned long sentence;
    std::string column, verb, paragraph;
  };
  std::vector<std::string> names;
  std::vector<Reference> refs;
  unsigned long sentence = 0;
  bool inProcedure = false, continued = false;
  std::string verb, paragraph;
  const auto word30 = [](const std::string& text) { return withoutTrailingSpaces(text.substr(0, 30)); };
  for (const DumpCall& call : parseDump(dump)) {
    if (call.first == '$') continue;
    ++sentence;
    const std::vector<DumpEntry>& e = call.entries;
    if (inProcedure) {
      if (!continued) verb.clear();
      for (const DumpEntry& d : e) {
        if (d.type == 'P') {
          paragraph = word30(d.text);
        } else if (d.type == 'W' && d.subtype == 'V') {
          verb = word30(d.text);
        } else if (d.type == 'W' &&
                   std::find(names.begin(), names.end(), word30(d.text)) != names.end()) {
          const unsigned long column = std::stoul(d.column);
          const bool none = column == 0 || column > 999999;  // generated, or never set
          refs.push_back({word30(d.text), sentence, none ? "" : std::to_string(column), verb, paragraph});
        }
      }
    } else if (!continued) {
      auto first = std::find_if(e.begin(), e.end(), [](const DumpEntry& d) { return d.type == 'W' || d.type == 'P'; });
      if (first != e.end() && first->type == 'P' && word30(first->text) == "PROCEDURE") {
        inProcedure = true;
      } else if (first != e.end() && first->type == 'W' && first->subtype == 'L') {
        auto name = std::find_if(first + 1, e.end(), [](const DumpEntry& d) { return d.type == 'W'; });
        if (name != e.end() && word30(name->text) != "FILLER" &&
            std::find(names.begin(), names.end(), word30(name->text)) == names.end())
          names.push_back(word30(name->text));
      }
    }
    continued = call.count >= 500;
  }
  std::stable_sort(refs.begin(), refs.end(), [](const Reference& a, const Reference& b) { return a.name < b.name; });
  Xref x;
  x.file = "DATA NAME                      SENTENCE COLUMN VERB                           PARAGRAPH\n";
  std::set<std::string> used;
  for (const Reference& r : refs) {
    used.insert(r.name);
    x.file += withoutTrailingSpaces(pad(r.name, 30) + " " + rightAligned(std::to_string(r.sentence), 8) + " " +
                                    rightAligned(r.column, 6) + " " + pad(r.verb, 30) + " " + r.paragraph) +
              "\n";
  }
  x.console = "XREF: " + std::to_string(refs.size()) + " REFERENCES TO " + std::to_string(used.size()) +
              " DATA NAMES IN XREF.TXT\n";
  return x;
}

}  // namespace

// What the cross-reference shows, worked out by hand: declared names (88 levels too, FILLER
// and FD names not), the verb and paragraph of each use, a name declared twice listed once,
// references in both slices of a long sentence, in the order of the names.
TEST_F(XrefHook, ListsTheUsesOfEachDataName) {
  std::vector<std::string> code = {
      "IDENTIFICATION DIVISION.", "PROGRAM-ID. XR.", "ENVIRONMENT DIVISION.", "INPUT-OUTPUT SECTION.",
      "FILE-CONTROL.", "    SELECT IN-FILE ASSIGN TO 'IN.DAT'.", "DATA DIVISION.", "FILE SECTION.",
      "FD  IN-FILE.", "01  IN-REC.", "    05  IN-KEY   PIC X(4).", "    05  FILLER   PIC X(76).",
      "WORKING-STORAGE SECTION.", "01  WS-FLAG PIC X.", "    88  AT-END VALUE 'Y'.",
      "01  COPY-REC.", "    05  IN-KEY   PIC X(4).", "PROCEDURE DIVISION.", "MAIN SECTION.",
      "START-UP.", "    OPEN INPUT IN-FILE.", "    READ IN-FILE AT END MOVE 'Y' TO WS-FLAG.",
      "    IF AT-END", "       MOVE IN-KEY OF IN-REC TO IN-KEY OF COPY-REC.", "FINISH."};
  for (const std::string& line : longMove("WS-FLAG")) code.push_back(line);
  code.push_back("    STOP RUN.");
  const qmtest::Files files = withVocabulary({{"XR.CBL", program(code)}});
  qmtest::RunResult r = runXref(files, "XR.CBL");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.errors, "");
  // Sentence 23 is the READ, 24 the IF, 26 and 27 the two slices of the long MOVE.
  const std::string expected =
      "DATA NAME                      SENTENCE COLUMN VERB                           PARAGRAPH\n"
      "AT-END                               24     15 IF                             START-UP\n"
      "COPY-REC                             24     50 MOVE                           START-UP\n"
      "IN-KEY                               24     20 MOVE                           START-UP\n"
      "IN-KEY                               24     40 MOVE                           START-UP\n"
      "IN-REC                               24     30 MOVE                           START-UP\n"
      "WS-FLAG                              23     44 MOVE                           START-UP\n";
  ASSERT_TRUE(r.files.count("XREF.TXT"));
  const std::string& got = r.files.at("XREF.TXT");
  EXPECT_EQ(got.substr(0, expected.size()), expected);
  // Then the 300 uses in the long MOVE, 247 of them in its first slice, all under MOVE.
  std::istringstream rest(got.substr(expected.size()));
  std::string line;
  std::map<std::string, int> slices;
  while (std::getline(rest, line)) {
    EXPECT_EQ(line.substr(0, 30), pad("WS-FLAG", 30));
    EXPECT_EQ(line.substr(47, 4), "MOVE");
    EXPECT_EQ(line.substr(78), "FINISH");
    ++slices[line.substr(31, 8)];
  }
  EXPECT_EQ(slices, (std::map<std::string, int>{{"      26", 247}, {"      27", 53}}));
  EXPECT_NE(r.console.find("XREF: 306 REFERENCES TO 5 DATA NAMES IN XREF.TXT\nEND OF INPUT REACHED\n"),
            std::string::npos)
      << r.console;
}

// On every example and corpus program, XREF.TXT and XREF's console line are what HOOKDUMP's
// view of the same program gives, and the line stands where the hook's last call is made.
TEST_F(XrefHook, AgreesWithHookDumpOnRealPrograms) {
  std::vector<fs::path> programs;
  for (const auto& entry : fs::directory_iterator(fs::path(QUILLMAP_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".CBL") programs.push_back(entry.path());
  const fs::path corpus = qmtest::corpusRoot();
  QM_REQUIRE_CORPUS(corpus);
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    if (entry.is_regular_file() && ext == ".CBL") programs.push_back(entry.path());
  }
  std::sort(programs.begin(), programs.end());
  ASSERT_GE(programs.size(), 10u);
  unsigned long references = 0;
  for (const fs::path& p : programs) {
    SCOPED_TRACE(p.string());
    const std::string name = p.filename().string();
    const qmtest::Files files = withVocabulary({{name, qmtest::readFile(p.string())}});
    qmtest::RunResult dump = qmtest::runBinary({"--hook", "HOOKDUMP", name}, files);
    qmtest::RunResult xref = runXref(files, name);
    const Xref expected = xrefFromDump(dump.files["HOOKDUMP.TXT"]);
    EXPECT_EQ(xref.files["XREF.TXT"], expected.file);
    std::string console = dump.console;
    const std::size_t end = console.rfind("END OF INPUT REACHED\n");
    ASSERT_NE(end, std::string::npos);
    console.insert(end, expected.console);
    EXPECT_EQ(xref.console, console);
    EXPECT_EQ(xref.exitCode, 0);
    references += std::count(expected.file.begin(), expected.file.end(), '\n') - 1;
  }
  EXPECT_GT(references, 1000u);
}

// Two runs in one process: the COBOL run-time is started for each and ended with it, and the
// process's signal handlers and locale are as they were before.
TEST_F(XrefHook, CobolRunTimeEndsWithEachRun) {
  char templ[] = "/tmp/quillmap-xref-run-XXXXXX";
  const fs::path here = mkdtemp(templ), previous = fs::current_path();
  fs::current_path(here);  // XREF writes XREF.TXT in the current folder
  struct sigaction before{}, after{};
  sigaction(SIGSEGV, nullptr, &before);
  const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
  qm::RunOptions options;
  options.modulePath = {folder_.string()};
  options.hook = "XREF";
  options.source = "PAYROLL.CBL";
  const qmtest::Files files = withVocabulary({{"PAYROLL.CBL", qmtest::projectFile("examples/PAYROLL.CBL")}});
  std::string first;
  for (int run = 0; run < 2; ++run) {
    fs::remove("XREF.TXT");
    EXPECT_EQ(qmtest::runInProcess(options, files).exitCode, 0);
    const std::string written = fs::exists("XREF.TXT") ? qmtest::readFile("XREF.TXT") : "";
    if (run == 0) first = written;
    EXPECT_EQ(written, first);
    sigaction(SIGSEGV, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), localeBefore);
  }
  EXPECT_NE(first.find("WS-EMPLOYEES"), std::string::npos);
  fs::current_path(previous);
  fs::remove_all(here);
}
