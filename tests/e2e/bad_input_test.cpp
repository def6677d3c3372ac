// Bad input end to end: the real binary on sources and vocabularies that no one would write
// on purpose. Every run finishes, says what the rules say (or a clear message) and ends
// normally; built with the sanitizers, the same tests show that nothing is written past a
// table. The inputs are made here, not kept as files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"

using namespace qmtest;

namespace {

const std::string kTable = projectFile("data/STRTABLE.TXT");
const std::string kEndOfInput = "END OF INPUT REACHED\nEND OF RUN\n";

// Deterministic bytes of every value.
std::string randomBytes(std::size_t n, std::uint64_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(seed >> 56);
  }
  return s;
}

std::string record(const std::string& text) {
  std::string r = text;
  r.resize(80, ' ');
  return r;
}

int countLines(const std::string& text, const std::string& line) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(line + "\n", at)) != std::string::npos; at += line.size())
    if (at == 0 || text[at - 1] == '\n') ++n;
  return n;
}

std::string sizeLine(const std::string& name, const std::string& size) {
  std::string line = "   " + name;
  line.resize(34, ' ');
  return line + "Structure (Max) size is " + std::string(std::max<int>(0, 5 - int(size.size())), ' ') +
         size;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string opening(const std::string& name) { return banner() + "SOURCE FILE NAME?\n" + name + "\n"; }

}  // namespace

TEST(BadInput, BinaryFileAsSourceThroughEveryHook) {
  const std::string bytes = randomBytes(64 * 1024, 7);
  for (const char* hook : {"PTHOOK", "HOOKDUMP", "SRCHOOK"}) {
    SCOPED_TRACE(hook);
    RunResult r = runBinary({"--hook", hook, "BIN.CBL"}, {{"STRTABLE.TXT", kTable}, {"BIN.CBL", bytes}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.console.substr(0, opening("BIN.CBL").size()), opening("BIN.CBL"));
    EXPECT_TRUE(endsWith(r.console, kEndOfInput)) << r.console.substr(r.console.size() - 200);
  }
}

TEST(BadInput, NulBytesAreDroppedLikeOtherControlCharacters) {
  const std::string source = lines({"       IDENTIFICATION DIVISION.", "       DATA DIVISION.",
                                    "       WORKING-STORAGE SECTION.", std::string("       01  R\0EC.", 16),
                                    std::string("           05  A PIC\0 X(4).", 27), std::string(3, '\0'),
                                    "           05  B PIC 9(3)."});
  RunResult r = runBinary({"NUL.CBL"}, {{"STRTABLE.TXT", kTable}, {"NUL.CBL", source}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.console.find(sizeLine("REC", "7") + "\n"), std::string::npos) << r.console;
  const std::string& report = r.files["RECTABLE.DAT"];
  EXPECT_NE(report.find("  05  A                                CHARACTER      1         4\r"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  05  B                                NUMERIC        5         3\r"),
            std::string::npos)
      << report;
  EXPECT_TRUE(endsWith(r.console, kEndOfInput));
}

// A line longer than 80 characters goes on as the next record: 10 MB on one line, made of
// 80-character pieces, reads as 65,536 one-byte structures.
TEST(BadInput, TenMegabytesOnOneLine) {
  const int structures = 10 * 1024 * 1024 / 160;
  std::string source = record("       DATA DIVISION.");
  source.reserve(10 * 1024 * 1024 + 200);
  for (int i = 0; i < structures; ++i)
    source += record("       01  R.") + record("           05  F PIC X.");
  source += "\n";
  RunResult r = runBinary({"LONG.CBL"}, {{"STRTABLE.TXT", kTable}, {"LONG.CBL", source}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(countLines(r.console, sizeLine("R", "1")), structures);
  EXPECT_TRUE(endsWith(r.console, kEndOfInput));

  // One literal of 10 MB: the pieces after the first have text in column 7 and are
  // comment lines; the literal ends with its line.
  const std::string literal = "       DATA DIVISION.\n       WORKING-STORAGE SECTION.\n       01  R.\n"
                              "           05  F PIC X(10) VALUE '" +
                              std::string(10 * 1024 * 1024, 'A') + "'.\n";
  r = runBinary({"LIT.CBL"}, {{"STRTABLE.TXT", kTable}, {"LIT.CBL", literal}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.console.find(sizeLine("R", "10") + "\n"), std::string::npos) << r.console;
  EXPECT_TRUE(endsWith(r.console, kEndOfInput));
}

// Every record a continuation line: the first one starts the logical line, the others are
// joined to it (the joined text stops at 897 characters), and nothing comes of it.
TEST(BadInput, NothingButContinuationLines) {
  std::string source;
  for (int i = 0; i < 5000; ++i) source += "      -    \"ABC" + std::to_string(i) + "\n";
  RunResult r = runBinary({"CONT.CBL"}, {{"STRTABLE.TXT", kTable}, {"CONT.CBL", source}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, opening("CONT.CBL") + kEndOfInput);
  r = runBinary({"--hook", "HOOKDUMP", "CONT.CBL"}, {{"STRTABLE.TXT", kTable}, {"CONT.CBL", source}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(endsWith(r.console, kEndOfInput));
}

// 10,000 records: the first 600 make the table, each further one is reported with 0101,
// and the run goes on with the table it has.
TEST(BadInput, VocabularyOfTenThousandRecords) {
  std::string table = kTable;
  int records = static_cast<int>(std::count(table.begin(), table.end(), '\n'));
  while (records < 10000) table += record("D" + ("WORD" + std::to_string(records++))) + "\n";
  const std::string program = projectFile("examples/CUSTOMER.CBL");
  RunResult normal = runBinary({"CUSTOMER.CBL"}, {{"STRTABLE.TXT", kTable}, {"CUSTOMER.CBL", program}});
  RunResult r = runBinary({"CUSTOMER.CBL"}, {{"STRTABLE.TXT", table}, {"CUSTOMER.CBL", program}});
  std::string overflow = "** 0101 ERROR    at line          0  Too many entries in format table. Limit 1000";
  overflow.resize(132, ' ');
  EXPECT_EQ(countLines(r.console, overflow), 10000 - 600);
  EXPECT_EQ(r.exitCode, normal.exitCode);
  const std::string prompt = "SOURCE FILE NAME?\n";
  EXPECT_EQ(r.console.substr(r.console.find(prompt)), normal.console.substr(normal.console.find(prompt)));
  EXPECT_EQ(r.files["RECTABLE.DAT"], normal.files["RECTABLE.DAT"]);
}

// Columns that are not what they should be: letters and signs where digits belong, a
// Length beyond the 30-character replacement, bytes above 0x7F, lines of any length.
TEST(BadInput, VocabularyWithGarbageColumns) {
  std::string table;
  std::size_t at = 0;
  int n = 0;
  while (at < kTable.size()) {
    std::size_t end = kTable.find('\n', at);
    std::string rec = record(kTable.substr(at, end - at));
    const std::string junk = randomBytes(48, static_cast<std::uint64_t>(++n));
    for (std::size_t i = 32; i < 80; ++i)  // Column, Length, Replacement and the rest
      rec[i] = static_cast<char>(0x1B + static_cast<unsigned char>(junk[i - 32]) % (0x100 - 0x1B));
    if (n % 3 == 0) rec.replace(34, 2, "99");
    table += rec + "\n";
    at = end + 1;
  }
  const std::string program = projectFile("examples/CUSTOMER.CBL");
  for (const char* hook : {"PTHOOK", "HOOKDUMP", "SRCHOOK"}) {
    SCOPED_TRACE(hook);
    RunResult r = runBinary({"--hook", hook, "CUSTOMER.CBL"},
                            {{"STRTABLE.TXT", table}, {"CUSTOMER.CBL", program}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(endsWith(r.console, kEndOfInput) || endsWith(r.console, "END OF DATA DIVISION\n"))
        << r.console;
  }
  // Printable garbage of any length (a line longer than 80 characters gives two records).
  std::string garbage;
  for (int i = 0; i < 700; ++i) {
    std::string line = randomBytes(static_cast<std::size_t>(i % 121), static_cast<std::uint64_t>(i) + 99);
    for (char& c : line) c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
    garbage += line + "\n";
  }
  RunResult r = runBinary({"CUSTOMER.CBL"}, {{"STRTABLE.TXT", garbage}, {"CUSTOMER.CBL", program}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(endsWith(r.console, kEndOfInput) || endsWith(r.console, "END OF DATA DIVISION\n"));
}

// 1,000 IF levels in one sentence: the flags keep 20 levels, the indentation goes on
// growing, and the rewritten source keeps every line within its columns.
TEST(BadInput, DeepIfNesting) {
  std::vector<std::string> src = {"       PROCEDURE DIVISION.", "       MAIN."};
  for (int i = 0; i < 1000; ++i) src.push_back("           IF A = " + std::to_string(i));
  src.push_back("               DISPLAY 'DEEP'");
  src.push_back("           ELSE DISPLAY 'NOT' .");
  const std::string source = lines(src);
  for (const char* hook : {"HOOKDUMP", "SRCHOOK"}) {
    SCOPED_TRACE(hook);
    RunResult r = runBinary({"--hook", hook, "IFS.CBL"}, {{"STRTABLE.TXT", kTable}, {"IFS.CBL", source}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(endsWith(r.console, kEndOfInput));
    if (std::string(hook) == "SRCHOOK") {
      const std::string& out = r.files["REFORMAT.CBL"];
      std::size_t longest = 0;
      for (std::size_t at = 0, end; at < out.size(); at = end + 1) {
        end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        longest = std::max(longest, end - at);
      }
      EXPECT_LE(longest, 80u);
    }
  }
}

// 1,000 nested WHILE structures: the stack has 36 levels; the structure that finds it full
// is reported (0121) and abandoned (0399), and the run goes on to its end.
TEST(BadInput, ThousandNestedStructures) {
  std::vector<std::string> src = {"       PROCEDURE DIVISION.", "       PROC MAIN."};
  for (int i = 0; i < 1000; ++i) src.push_back("           WHILE A < " + std::to_string(i) + " BEGIN");
  src.push_back("               ADD 1 TO A");
  for (int i = 0; i < 1000; ++i) src.push_back("           ENDITER");
  src.push_back("       EPROC");
  RunResult r = runBinary({"--hook", "HOOKDUMP", "NEST.CBL"},
                          {{"STRTABLE.TXT", kTable}, {"NEST.CBL", lines(src)}});
  EXPECT_EQ(r.exitCode, 0);
  std::string full = "** 0121 ERROR    at line         39  Nesting too deep. Stack limit 36 levels";
  full.resize(132, ' ');
  EXPECT_EQ(countLines(r.console, full), 1) << r.console;
  EXPECT_NE(r.console.find("Processing of current structure abandoned"), std::string::npos);
  EXPECT_TRUE(endsWith(r.console, kEndOfInput));
}

// OCCURS 99999 four deep: a size far beyond what the report's columns hold. The structure
// is said to be too large, its items still show their OCCURS, and the next structure is
// laid out as usual.
TEST(BadInput, Occurs99999FourDeep) {
  const std::string source = lines({"       DATA DIVISION.", "       WORKING-STORAGE SECTION.",
                                    "       01  T.", "           05  A OCCURS 99999.",
                                    "             10  B OCCURS 99999.",
                                    "               15  C OCCURS 99999.",
                                    "                 20  D PIC X(10) OCCURS 99999.",
                                    "       01  U PIC X."});
  RunResult r = runBinary({"OCC.CBL"}, {{"STRTABLE.TXT", kTable}, {"OCC.CBL", source}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.console.find("T structure too large - sizes shown are not exact\n"), std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(sizeLine("U", "1") + "\n"), std::string::npos);
  EXPECT_NE(r.files["RECTABLE.DAT"].find("  20  D                                CHARACTER      1        10     99999\r"),
            std::string::npos)
      << r.files["RECTABLE.DAT"];
  EXPECT_TRUE(endsWith(r.console, kEndOfInput));
}

// A COPY statement that never ends (an open pseudo-text) in front of a long program: the
// expander looks at most 1,000 records for its end, reports it, and the run goes on.
TEST(BadInput, UnfinishedCopyStatements) {
  std::vector<std::string> src = {"       IDENTIFICATION DIVISION.", "       DATA DIVISION.",
                                  "       WORKING-STORAGE SECTION."};
  for (int i = 0; i < 5000; ++i) {
    if (i % 1000 == 0) src.push_back("           COPY REC REPLACING ==A");
    src.push_back("       01  A" + std::to_string(i) + " PIC X(4) VALUE \"ABCD\".");
  }
  RunResult r = runBinary({"-I", "cpy", "S.CBL"},
                          {{"STRTABLE.TXT", kTable},
                           {"S.CBL", lines(src)},
                           {"cpy/REC.cpy", lines({"       01  REC.", "           05  A PIC X."})}});
  EXPECT_EQ(r.exitCode, 0);
  int told = 0;
  for (std::size_t at = 0; (at = r.console.find("COPY STATEMENT NOT UNDERSTOOD", at)) != std::string::npos; ++at)
    ++told;
  EXPECT_EQ(told, 5);
  EXPECT_NE(r.console.find(sizeLine("A4999", "4") + "\n"), std::string::npos);
  EXPECT_TRUE(endsWith(r.console, kEndOfInput));
}

// A full disk: every write of the output file fails. The small report of a short program is
// still in the output block when the input ends; it must fail the run as a large one does,
// not vanish when the file closes.
TEST(BadInput, FullDiskFailsTheRunEvenForASmallOutput) {
  namespace fs = std::filesystem;
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  struct Case {
    const char* options;
    const char* file;
    int exitCode;
    std::string consoleTail;
  };
  const Case cases[] = {
      {"", "RECTABLE.DAT", 30, "Cannot write file RECTABLE.DAT\nRun time error number: 030\n"},
      {"--json OUT.JSON", "OUT.JSON", 30, "Cannot write file OUT.JSON\nRun time error number: 030\n"},
      {"--csv OUT.CSV", "OUT.CSV", 30, "Cannot write file OUT.CSV\nRun time error number: 030\n"},
      {"--hook SRCHOOK", "REFORMAT.CBL", 30, "Cannot write file REFORMAT.CBL\nRun time error number: 030\n"},
      {"--hook HOOKDUMP", "HOOKDUMP.TXT", 30, "Cannot write file HOOKDUMP.TXT\nRun time error number: 030\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    char templ[] = "/tmp/quillmap-full-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path dir(templ);
    std::ofstream(dir / "STRTABLE.TXT", std::ios::binary) << kTable;
    std::ofstream(dir / "CUSTOMER.CBL", std::ios::binary) << projectFile("examples/CUSTOMER.CBL");
    fs::create_symlink("/dev/full", dir / c.file);
    const std::string cmd = "cd '" + dir.string() + "' && '" + QUILLMAP_BIN + "' " + c.options +
                            " CUSTOMER.CBL </dev/null >console.txt 2>&1";
    const int status = std::system(cmd.c_str());
    const std::string console = readFile((dir / "console.txt").string());
    fs::remove_all(dir);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << console;
    EXPECT_TRUE(endsWith(console, c.consoleTail)) << console;
  }
}
