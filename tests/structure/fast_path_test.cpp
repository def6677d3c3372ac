// The plain-item loop of the main processing against the general path: every kind of source,
// run both ways through each hook, gives the same console, exit status and files, byte for
// byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../../bench/source_generator.h"
#include "support/corpus.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace qmtest;

const char* const kHooks[] = {"PTHOOK", "HOOKDUMP", "SRCHOOK"};

using qmtest::corpusRoot;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Runs `source` (named `name`) through every hook with the fast path on and off, with the
// options `extra`, and requires the two runs to agree in everything they show and write.
void expectBothWaysAlike(const std::string& name, const std::string& source,
                         const std::vector<std::string>& extra = {}) {
  const Files files = {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")}, {name, source}};
  for (const char* hook : kHooks) {
    std::vector<std::string> args = extra;
    args.insert(args.end(), {"--hook", hook, name});
    const RunResult fast = runBinary(args, files);
    args.insert(args.begin(), "--no-fast-path");
    const RunResult general = runBinary(args, files);
    EXPECT_EQ(fast.exitCode, general.exitCode) << name << " through " << hook;
    EXPECT_EQ(fast.console, general.console) << name << " through " << hook;
    EXPECT_EQ(fast.errors, general.errors) << name << " through " << hook;
    EXPECT_EQ(fast.files, general.files) << name << " through " << hook;
    // A run that wrote nothing would agree with itself trivially.
    EXPECT_FALSE(fast.console.empty()) << name;
  }
}

TEST(FastPath, ExamplesAgreeWithTheGeneralPath) {
  const fs::path dir = fs::path(QUILLMAP_SOURCE_DIR) / "examples";
  int seen = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    expectBothWaysAlike(e.path().filename().string(), readFile(e.path().string()));
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

TEST(FastPath, CorpusProgramsAgreeWithAndWithoutCopybooks) {
  const fs::path root = corpusRoot();
  QM_REQUIRE_CORPUS(root);
  std::vector<fs::path> programs;
  std::set<std::string> copyDirs;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = upper(e.path().extension().string());
    if (ext == ".CBL" || ext == ".COB") programs.push_back(e.path());
    if (ext == ".CPY") copyDirs.insert(fs::canonical(e.path().parent_path()).string());
  }
  std::sort(programs.begin(), programs.end());
  ASSERT_FALSE(programs.empty());
  std::vector<std::string> withCopybooks;
  for (const std::string& d : copyDirs) withCopybooks.insert(withCopybooks.end(), {"-I", d});
  for (const fs::path& p : programs) {
    const std::string source = readFile(p.string());
    expectBothWaysAlike(p.filename().string(), source);
    expectBothWaysAlike(p.filename().string(), source, withCopybooks);
  }
}

TEST(FastPath, GeneratedSourcesAgree) {
  for (const bool structured : {false, true}) {
    std::string source;
    qmbench::SourceGenerator().generate(3000, structured, source);
    expectBothWaysAlike("GEN.CBL", source);
  }
}

// Small sources that reach the loop's edges: batches that fill up, lines that end exactly
// at column 72, words of 16 and of 31 characters or more, continued literals, comments
// between plain lines, full stops, commas and semicolons in the middle of plain items,
// lower-case words, labels outside procedures.
TEST(FastPath, EdgeSourcesAgree) {
  std::string longSentence = "       01  LONG-ONE.\n";
  for (int i = 0; i < 700; ++i) longSentence += "           A B C D E F G H\n";
  longSentence += "           .\n";
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"BATCH.CBL", "       IDENTIFICATION DIVISION.\n       DATA DIVISION.\n" + longSentence},
      {"EDGES.CBL",
       lines({"       IDENTIFICATION DIVISION.",
              "       PROGRAM-ID. EDGES.",
              "      * A COMMENT AFTER TRAILING SPACES",
              "       DATA DIVISION.",
              "       WORKING-STORAGE SECTION.",
              "       01  A-RECORD-NAME-OF-SIXTEEN PIC X(10) VALUE 'ABC'.",
              "           05 A-WORD-THAT-IS-EXACTLY-THIRTY-ONE-LONG PIC X.",
              "           05 B PIC X(4) VALUE 'A LITERAL THAT RUNS TO THE END OF THE LIN",
              "      -    'E AND GOES ON'.",
              "           05 C PIC 9(4),D PIC X;E PIC X.                             ENDS-72",
              "      * A COMMENT AFTER A LINE ENDING AT COLUMN 72",
              "      * AND A SECOND ONE",
              "           05 :LBL PIC X. 05 lower-case pic x(3).",
              "       01  ZZ. 05 QQ PIC X(3) OCCURS 3.",
              "       PROCEDURE DIVISION.",
              "       MAIN.",
              "           MOVE A TO B, C; D.",
              "           IF A MOVE B TO C ELSE MOVE C TO D.",
              "           GO TO MAIN."})},
      {"ENDS.CBL", lines({"       IDENTIFICATION DIVISION.", "       DATA DIVISION.",
                          "       01  A PIC X.   "})},
      // Line breaks after trailing spaces, after a word at column 72, after a continued
      // literal filled to its end, before a second comment line; QUIT's separators.
      {"BREAKS.CBL",
       lines({"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. T.", "      * NOTE",
              "       DATA DIVISION.", "       01  A PIC X(60) VALUE" + std::string(38, ' ') + "B",
              "      * AFTER COLUMN 72", "      * A SECOND ONE",
              "           VALUE \"ABC" + std::string(49, ' '),
              "      -    \"" + std::string(60, 'D'), "      * AFTER A LITERAL",
              "       01  C PIC X.", "       01  D PIC X" + std::string(53, ' ') + ".",
              "      * AFTER A FULL STOP AT 72"})},
      // Lower- and mixed-case words: found in upper case where the vocabulary does not hold
      // them as written; lines with none beside lines with some.
      {"LOWER.CBL",
       lines({"       identification division.", "       program-id. low.",
              "       data division.", "       working-storage section.",
              "       01  cust-rec.", "           05  Cust-Id pic 9(5) Comp-3 value 'Ab'.",
              "           05  CUST-NAME PIC X(20).", "           05  cust-name pic x(20).",
              "       procedure division.", "       main-para.",
              "           if cust-id = 1 move 'A' to cust-name else display 'x'.",
              "           Go To main-para."})},
      {"QUIT.CBL", lines({"       PROCEDURE DIVISION.", "           PROC MAIN.", "           POSIT",
                          "           QUIT", "           ADMIT", "           QUIT :X",
                          "           ENDPOSIT", "           EPROC"})},
  };
  for (const auto& [name, source] : sources) expectBothWaysAlike(name, source);
}

}  // namespace
