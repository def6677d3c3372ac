// SRCHOOK end to end: the real binary with the shipped vocabulary writes REFORMAT.CBL, and
// GnuCOBOL proves it. Structured examples must translate into programs that compile and
// print what they should; ordinary programs must come out with the same data items; and
// writing must be a fixed point. The compiler checks are skipped where cobc is missing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/harness.h"

using namespace qmtest;
namespace fs = std::filesystem;

namespace {

const char* kNoCompiler = "cobc (GnuCOBOL) is not installed: compiler checks skipped";

bool haveCobc() {
  static const bool found = std::system("cobc --version >/dev/null 2>&1") == 0;
  return found;
}

// A scratch folder for the compiler, removed afterwards.
class Scratch {
 public:
  Scratch() {
    char templ[] = "/tmp/srchook-cobc-XXXXXX";
    const char* dir = mkdtemp(templ);
    if (!dir) throw std::runtime_error("mkdtemp failed");
    path_ = dir;
  }
  ~Scratch() { fs::remove_all(path_); }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::error_code ec;
    if (!fs::exists(path_ / name, ec)) return "";
    return readFile((path_ / name).string());
  }
  // Runs a shell command in the folder; true when it succeeds.
  bool run(const std::string& command) const {
    std::string cmd = "cd '" + path_.string() + "' && " + command;
    return std::system(cmd.c_str()) == 0;
  }

 private:
  fs::path path_;
};

std::string includes(const std::vector<std::string>& dirs) {
  std::string s;
  for (const std::string& d : dirs) s += " -I '" + d + "'";
  return s;
}

// The symbol table of cobc's listing (sizes, types, levels, names, pictures), or nullopt
// when the program does not compile with these options.
std::optional<std::string> symbols(const std::string& source, const std::string& options,
                                   std::string* errors = nullptr) {
  Scratch dir;
  dir.write("PROG.CBL", source);
  bool ok = dir.run("cobc -fsyntax-only -t PROG.LST -ftsymbols " + options +
                    " PROG.CBL >ERRORS.TXT 2>&1");
  if (errors) *errors = dir.read("ERRORS.TXT");
  if (!ok) return std::nullopt;
  std::string listing = dir.read("PROG.LST");
  listing.erase(std::remove(listing.begin(), listing.end(), '\f'), listing.end());
  std::istringstream in(listing);
  std::string line, table;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("SIZE  TYPE", 0) == 0) {
      inTable = true;
      continue;
    }
    if (line.rfind("GnuCOBOL", 0) == 0 || line.rfind("Error/Warning", 0) == 0 ||
        line.find("compilation group") != std::string::npos)
      inTable = false;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (inTable && !line.empty()) table += line + "\n";
  }
  return table;
}

// Compiles and runs a program; its DISPLAY output, or an empty optional when it fails.
std::optional<std::string> compileAndRun(const std::string& source, std::string* errors) {
  Scratch dir;
  dir.write("PROG.CBL", source);
  bool ok = dir.run("cobc -x -std=mf -o prog PROG.CBL >ERRORS.TXT 2>&1");
  *errors = dir.read("ERRORS.TXT");
  if (!ok) return std::nullopt;
  if (!dir.run("./prog >OUT.TXT 2>&1 </dev/null")) {
    *errors += "the program failed:\n" + dir.read("OUT.TXT");
    return std::nullopt;
  }
  return dir.read("OUT.TXT");
}

struct Reformatted {
  std::string text;
  std::string console;
  int exitCode;
};

Reformatted reformat(const std::string& source) {
  static const std::string vocabulary = projectFile("data/STRTABLE.TXT");
  RunResult r = runBinary({"--hook", "SRCHOOK", "PROG.CBL"},
                          {{"STRTABLE.TXT", vocabulary}, {"PROG.CBL", source}});
  return {r.files["REFORMAT.CBL"], r.console, r.exitCode};
}

// LF line ends; columns 1-6 blank; nothing past column 72.
void expectShape(const std::string& text, const std::string& name) {
  EXPECT_EQ(text.find('\r'), std::string::npos) << name;
  EXPECT_TRUE(text.empty() || text.back() == '\n') << name;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    EXPECT_LE(line.size(), 72u) << name << " line " << number << ": " << line;
    EXPECT_EQ(line.substr(0, 6).find_first_not_of(' '), std::string::npos)
        << name << " line " << number << ": " << line;
  }
}

std::vector<fs::path> examples() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(std::string(QUILLMAP_SOURCE_DIR) + "/examples"))
    if (e.path().extension() == ".CBL") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

using qmtest::corpusRoot;

// Files of the corpus whose extension (in lower case) is one of `extensions`.
std::vector<fs::path> corpusFiles(const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(corpusRoot(), ec)) return files;
  for (const auto& e : fs::recursive_directory_iterator(corpusRoot())) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool wanted = std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
    if (e.is_regular_file() && wanted) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> corpusPrograms() { return corpusFiles({".cbl", ".cobol"}); }

// Folders of the corpus that hold copybooks, for cobc -I.
std::vector<std::string> copybookFolders() {
  std::vector<std::string> dirs;
  for (const fs::path& p : corpusFiles({".cpy", ".dcl"}))
    if (std::find(dirs.begin(), dirs.end(), p.parent_path().string()) == dirs.end())
      dirs.push_back(p.parent_path().string());
  return dirs;
}

// What each structured example prints, worked out from its source.
const std::map<std::string, std::string> kStructuredOutput = {
    {"STRUCT-NESTED.CBL", lines({"   1   2   3   4", "   2   4   6   8", "   3   6   9  12",
                                 "THREE ROWS DONE"})},
    {"STRUCT-POSIT.CBL", lines({"C3 IS CODE NUMBER 3", "ZZ IS UNKNOWN", "NO CODE GIVEN"})},
    {"STRUCT-READER.CBL",
     lines({"WORDS   ", "COME    ", "ONE BY  ", "ONE     ", "END OF WORDS"})},
    {"STRUCT-RECURSIVE.CBL", lines({"DOWN 3", "DOWN 2", "DOWN 1", "BOTTOM", "UP 2", "UP 3"})},
    {"STRUCT-SELECT.CBL", lines({"ZERO", "007 HAS ONE DIGIT", "042 HAS TWO DIGITS",
                                 "500 HAS THREE DIGITS", "  AND IS ABOVE A HUNDRED"})},
    {"SRC-WRITER.CBL", lines({"  1  2  3", "  4  5  6", "  7       AND NO MORE"})},
};

// What the ordinary examples print when they can run on their own.
const std::map<std::string, std::string> kOrdinaryOutput = {
    {"SRC-SORT.CBL", lines({"10 FIG       ", "20 PLUM      ", "30 PEAR      ",
                            "40 APPLE     "})},
};

}  // namespace

TEST(SrcHookCompile, StructuredExamplesTranslateCompileAndRun) {
  if (!haveCobc()) GTEST_SKIP() << kNoCompiler;
  int checked = 0;
  for (const fs::path& path : examples()) {
    std::string name = path.filename().string();
    auto expected = kStructuredOutput.find(name);
    if (expected == kStructuredOutput.end()) continue;
    SCOPED_TRACE(name);
    Reformatted out = reformat(readFile(path.string()));
    EXPECT_EQ(out.exitCode, 0);
    // No diagnostic: the example is well formed, and SRCHOOK has nothing to tell.
    EXPECT_EQ(out.console.find("** "), std::string::npos) << out.console;
    EXPECT_EQ(out.console.find("SRCHOOK"), std::string::npos) << out.console;
    expectShape(out.text, name);
    std::string errors;
    std::optional<std::string> shown = compileAndRun(out.text, &errors);
    ASSERT_TRUE(shown.has_value()) << errors << "\n" << out.text;
    EXPECT_EQ(*shown, expected->second);
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(kStructuredOutput.size()));
}

TEST(SrcHookCompile, OrdinaryExamplesKeepTheirDataAndBehaviour) {
  if (!haveCobc()) GTEST_SKIP() << kNoCompiler;
  for (const fs::path& path : examples()) {
    std::string name = path.filename().string();
    if (kStructuredOutput.count(name)) continue;
    SCOPED_TRACE(name);
    std::string source = readFile(path.string());
    std::string errors;
    std::optional<std::string> before = symbols(source, "-std=mf", &errors);
    // Every example is either structured (with its output above) or plain COBOL.
    ASSERT_TRUE(before.has_value()) << "not COBOL and no expected output: " << errors;
    Reformatted out = reformat(source);
    EXPECT_EQ(out.console.find("** 0301"), std::string::npos) << out.console;
    expectShape(out.text, name);
    std::optional<std::string> after = symbols(out.text, "-std=mf", &errors);
    ASSERT_TRUE(after.has_value()) << errors << "\n" << out.text;
    EXPECT_EQ(*after, *before);
    auto expected = kOrdinaryOutput.find(name);
    if (expected != kOrdinaryOutput.end()) {
      std::optional<std::string> original = compileAndRun(source, &errors);
      ASSERT_TRUE(original.has_value()) << errors;
      EXPECT_EQ(*original, expected->second);
      std::optional<std::string> shown = compileAndRun(out.text, &errors);
      ASSERT_TRUE(shown.has_value()) << errors;
      EXPECT_EQ(*shown, expected->second);
    }
  }
}

TEST(SrcHookCompile, PerformUntilAndSortReturnStayCobol) {
  std::string source = readFile(std::string(QUILLMAP_SOURCE_DIR) + "/examples/SRC-SORT.CBL");
  Reformatted out = reformat(source);
  EXPECT_EQ(out.console.find("** "), std::string::npos) << out.console;
  EXPECT_NE(out.text.find("PERFORM UNTIL WS-DONE = \"Y\""), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("RETURN SORT-WORK AT END"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find("PERFORM VARYING WS-INDEX FROM 1 BY 1 UNTIL WS-INDEX > 4"),
            std::string::npos)
      << out.text;
}

TEST(SrcHookCompile, CorpusProgramsCompileWithTheirDataSizes) {
  if (!haveCobc()) GTEST_SKIP() << kNoCompiler;
  QM_REQUIRE_CORPUS(corpusRoot());
  std::vector<fs::path> programs = corpusPrograms();
  std::string inc = includes(copybookFolders());
  int compared = 0;
  for (const fs::path& path : programs) {
    SCOPED_TRACE(path.string());
    std::string source = readFile(path.string());
    std::string options = "-std=mf" + includes({path.parent_path().string()}) + inc;
    std::optional<std::string> before = symbols(source, options);
    if (!before) {
      options = includes({path.parent_path().string()}) + inc;  // the compiler's own dialect
      before = symbols(source, options);
    }
    if (!before) continue;  // needs a preprocessor (CICS, SQL) or another compiler
    Reformatted out = reformat(source);
    expectShape(out.text, path.filename().string());
    std::string errors;
    std::optional<std::string> after = symbols(out.text, options, &errors);
    ASSERT_TRUE(after.has_value()) << errors;
    EXPECT_EQ(*after, *before);
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(SrcHookFixedPoint, WritingTheOutputAgainChangesNothing) {
  std::vector<fs::path> programs = examples();
  std::vector<fs::path> corpus = corpusPrograms();
  programs.insert(programs.end(), corpus.begin(), corpus.end());
  for (const fs::path& path : programs) {
    SCOPED_TRACE(path.string());
    Reformatted once = reformat(readFile(path.string()));
    EXPECT_EQ(once.exitCode, 0);
    ASSERT_FALSE(once.text.empty());
    Reformatted twice = reformat(once.text);
    EXPECT_EQ(twice.exitCode, 0);
    EXPECT_EQ(twice.text, once.text);
  }
}
