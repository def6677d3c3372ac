// Data files written by GnuCOBOL programs (cobc -std=mf), read back under --rules mf: every
// usage the layout knows, OCCURS DEPENDING ON in variable and line-sequential files. The
// programs MOVE known values and WRITE the record; the CSV must hold those values. Skipped
// where cobc is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "data/data_support.h"

namespace fs = std::filesystem;

namespace {

bool haveCobc() { return std::system("command -v cobc >/dev/null 2>&1") == 0; }

struct Item {
  const char* name;
  const char* clauses;
  const char* values[3];    // COBOL literals
  const char* decoded[3];   // as the CSV shows them
};

// GnuCOBOL 3.1.2 stores national items as text, one byte a character ("handling of USAGE
// NATIONAL is unfinished"); INDEX and POINTER hold addresses and are left out.
const Item kItems[] = {
    {"X-TEXT", "PIC X(5)", {"\"AB\"", "SPACES", "\"HELLO\""}, {"AB", "", "HELLO"}},
    {"Z-U", "PIC 9(4)", {"42", "0", "9999"}, {"42", "0", "9999"}},
    {"Z-S", "PIC S9(4)", {"-42", "0", "1234"}, {"-42", "0", "1234"}},
    {"Z-V", "PIC S9(3)V99", {"-1.5", "0.01", "999.99"}, {"-1.50", "0.01", "999.99"}},
    {"Z-L", "PIC S9(3) SIGN LEADING", {"-7", "12", "0"}, {"-7", "12", "0"}},
    {"Z-LS", "PIC S9(3) SIGN LEADING SEPARATE", {"-7", "12", "0"}, {"-7", "12", "0"}},
    {"Z-TS", "PIC S9(3) SIGN TRAILING SEPARATE", {"-7", "12", "0"}, {"-7", "12", "0"}},
    {"Z-PR", "PIC 9(3)PP", {"12300", "0", "99900"}, {"12300", "0", "99900"}},
    {"Z-PL", "PIC PP99", {".0012", "0", ".0099"}, {"0.0012", "0.0000", "0.0099"}},
    {"P-S", "PIC S9(7)V99 COMP-3", {"-1234567.89", "0", "5.5"}, {"-1234567.89", "0.00", "5.50"}},
    {"P-U", "PIC 9(4) COMP-3", {"1234", "0", "7"}, {"1234", "0", "7"}},
    {"P-D", "PIC S9(6) PACKED-DECIMAL", {"-5", "999999", "0"}, {"-5", "999999", "0"}},
    {"B-1", "PIC S9(2) COMP", {"-5", "99", "0"}, {"-5", "99", "0"}},
    {"B-2", "PIC 9(4) BINARY", {"9999", "0", "256"}, {"9999", "0", "256"}},
    {"B-3", "PIC S9(9) COMP-4", {"-123456789", "1", "0"}, {"-123456789", "1", "0"}},
    {"B-4", "PIC S9(18) COMP", {"-123456789012345678", "1", "999999999999999999"},
     {"-123456789012345678", "1", "999999999999999999"}},
    {"B-5", "PIC 9(6) COMP", {"999999", "65536", "0"}, {"999999", "65536", "0"}},
    {"B-V", "PIC S9(3)V9 COMP", {"-12.3", "0.1", "0"}, {"-12.3", "0.1", "0.0"}},
    {"C-5", "PIC S9(4) COMP-5", {"-2", "300", "0"}, {"-2", "300", "0"}},
    {"C-5U", "PIC 9(9) COMP-5", {"123456789", "1", "0"}, {"123456789", "1", "0"}},
    {"C-X", "PIC 9(4) COMP-X", {"258", "0", "9999"}, {"258", "0", "9999"}},
    {"F-1", "COMP-1", {"1.5", "-0.25", "0"}, {"1.5", "-0.25", "0"}},
    {"F-2", "COMP-2", {"-2.25", "10000000000", "0"}, {"-2.25", "1e+10", "0"}},
    {"E-1", "PIC ZZ9.99", {"1.5", "0", "123.45"}, {"  1.50", "  0.00", "123.45"}},
    {"E-2", "PIC -9(3)", {"-5", "5", "0"}, {"-005", " 005", " 000"}},
    {"N-1", "PIC N(3)", {"N\"AB\"", "SPACES", "N\"XYZ\""}, {"AB", "", "XYZ"}},
};

std::string programLines(const std::vector<std::string>& body) {
  std::string s;
  for (const std::string& l : body) s += "       " + l + "\n";
  return s;
}

// Compiles and runs a program in `dir`; false (with the compiler's words) when it fails.
bool compileAndRun(const fs::path& dir, const std::string& program, std::string& log) {
  std::ofstream(dir / "W.cbl") << program;
  const std::string cmd = "cd '" + dir.string() +
                          "' && cobc -x -std=mf -o w W.cbl >cobc.log 2>&1 && ./w >>cobc.log 2>&1";
  const bool ok = std::system(cmd.c_str()) == 0;
  log = qmtest::readFile((dir / "cobc.log").string());
  return ok;
}

struct TempDir {
  fs::path path;
  TempDir() {
    char templ[] = "/tmp/quillmap-cobc-XXXXXX";
    path = mkdtemp(templ);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(GnuCobolData, EveryUsageReadsBackAsWritten) {
  if (!haveCobc()) GTEST_SKIP() << "cobc (GnuCOBOL) not found";
  TempDir dir;
  std::vector<std::string> copybook = {"01 W-REC."};
  for (const Item& it : kItems)
    copybook.push_back("    05 " + std::string(it.name) + " " + it.clauses + ".");
  std::vector<std::string> program = {
      "IDENTIFICATION DIVISION.", "PROGRAM-ID. W.", "ENVIRONMENT DIVISION.",
      "INPUT-OUTPUT SECTION.", "FILE-CONTROL.",
      "    SELECT F ASSIGN TO \"OUT.DAT\" ORGANIZATION SEQUENTIAL.", "DATA DIVISION.",
      "FILE SECTION.", "FD F.", "01 F-REC PIC X(200).", "WORKING-STORAGE SECTION."};
  program.insert(program.end(), copybook.begin(), copybook.end());
  program.insert(program.end(), {"PROCEDURE DIVISION.", "    OPEN OUTPUT F."});
  for (int k = 0; k < 3; ++k) {
    for (const Item& it : kItems)
      program.push_back("    MOVE " + std::string(it.values[k]) + " TO " + it.name + ".");
    program.push_back("    WRITE F-REC FROM W-REC.");
  }
  program.insert(program.end(), {"    CLOSE F.", "    STOP RUN."});
  std::string log;
  ASSERT_TRUE(compileAndRun(dir.path, programLines(program), log)) << log;
  // The sequential file's records are as long as F-REC: the record is read with --lrecl.
  const std::string data = qmtest::readFile((dir.path / "OUT.DAT").string());
  ASSERT_EQ(data.size(), 600u);
  const auto r = qmtest::runData(copybook, data, {"--rules", "mf", "--lrecl", "200", "--csv", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  std::string expected;
  for (const Item& it : kItems) expected += std::string(expected.empty() ? "" : ",") + it.name;
  expected += "\n";
  for (int k = 0; k < 3; ++k) {
    for (const Item& it : kItems) expected += std::string(&it == kItems ? "" : ",") + it.decoded[k];
    expected += "\n";
  }
  EXPECT_EQ(r.console, expected);
}

TEST(GnuCobolData, VariableAndLineSequentialFilesWithOccursDependingOn) {
  if (!haveCobc()) GTEST_SKIP() << "cobc (GnuCOBOL) not found";
  TempDir dir;
  const std::vector<std::string> copybook = {
      "01 R.", "    05 R-N PIC 9.", "    05 R-T OCCURS 1 TO 5 DEPENDING ON R-N.",
      "       10 R-X PIC XX.", "       10 R-P PIC S9(3) COMP-3."};
  std::vector<std::string> program = {
      "IDENTIFICATION DIVISION.", "PROGRAM-ID. V.", "ENVIRONMENT DIVISION.",
      "INPUT-OUTPUT SECTION.", "FILE-CONTROL.",
      "    SELECT F ASSIGN TO \"V.DAT\" ORGANIZATION SEQUENTIAL.",
      "    SELECT L ASSIGN TO \"L.DAT\" ORGANIZATION LINE SEQUENTIAL.", "DATA DIVISION.",
      "FILE SECTION.", "FD F RECORD VARYING FROM 1 TO 21 DEPENDING ON W-LEN.",
      "01 F-REC PIC X(21).", "FD L.", "01 L-REC PIC X(21).", "WORKING-STORAGE SECTION.",
      "01 W-LEN PIC 9(4) COMP."};
  program.insert(program.end(), copybook.begin(), copybook.end());
  program.insert(program.end(), {"PROCEDURE DIVISION.", "    OPEN OUTPUT F L."});
  const char* const texts[] = {"AB", "CD", "EF", "GH"};
  for (int n : {2, 1, 4}) {
    program.push_back("    MOVE " + std::to_string(n) + " TO R-N.");
    for (int k = 1; k <= n; ++k) {
      program.push_back("    MOVE \"" + std::string(texts[k - 1]) + "\" TO R-X(" +
                        std::to_string(k) + ").");
      program.push_back("    MOVE " + std::to_string(k * 11) + " TO R-P(" + std::to_string(k) + ").");
    }
    program.insert(program.end(), {"    MOVE FUNCTION LENGTH(R) TO W-LEN.",
                                   "    WRITE F-REC FROM R.", "    WRITE L-REC FROM R."});
  }
  program.insert(program.end(), {"    CLOSE F L.", "    STOP RUN."});
  std::string log;
  ASSERT_TRUE(compileAndRun(dir.path, programLines(program), log)) << log;
  const std::string expected =
      "R-N,R-X_1,R-P_1,R-X_2,R-P_2,R-X_3,R-P_3,R-X_4,R-P_4,R-X_5,R-P_5\n"
      "2,AB,11,CD,22,,,,,,\n"
      "1,AB,11,,,,,,,,\n"
      "4,AB,11,CD,22,EF,33,GH,44,,\n";
  const auto v = qmtest::runData(copybook, qmtest::readFile((dir.path / "V.DAT").string()),
                                 {"--recfm", "gnucobol-v", "--csv", "-"});
  EXPECT_EQ(v.exitCode, 0) << v.errors;
  EXPECT_EQ(v.console, expected);
  // Line sequential: the packed bytes here hold no line end.
  const auto l = qmtest::runData(copybook, qmtest::readFile((dir.path / "L.DAT").string()),
                                 {"--recfm", "text", "--csv", "-"});
  EXPECT_EQ(l.exitCode, 0) << l.errors;
  EXPECT_EQ(l.console, expected);
}

}  // namespace
