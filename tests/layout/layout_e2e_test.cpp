// The tool's main job end to end: whole programs through the real binary, with the console
// and RECTABLE.DAT compared byte for byte.
#include <gtest/gtest.h>

#include <cctype>

#include "layout/layout_support.h"
#include "support/harness.h"

using namespace qmtest;

namespace {

// A vocabulary with the level numbers and a few verbs.
std::string vocabulary() {
  std::string t;
  auto record = [&](char division, std::string key, char subtype) {
    key.resize(30, ' ');
    t += std::string(1, division) + key + subtype + "\n";
  };
  for (int l = 1; l <= 49; ++l) record(' ', (l < 10 ? "0" : "") + std::to_string(l), 'L');
  for (const char* l : {"66", "77", "88"}) record(' ', l, 'L');
  for (const char* v : {"MOVE", "DISPLAY", "STOP", "PERFORM"}) record('P', v, 'V');
  return t;
}

std::string program(const std::vector<std::string>& data, bool procedure = true) {
  std::vector<std::string> src{"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. T.",
                               "       ENVIRONMENT DIVISION.", "       DATA DIVISION.",
                               "       WORKING-STORAGE SECTION."};
  // Entries start in column 8; a comment line's "*" goes to column 7.
  for (const std::string& d : data) src.push_back((d[0] == '*' ? "      " : "       ") + d);
  if (procedure) {
    src.push_back("       PROCEDURE DIVISION.");
    src.push_back("       MAIN-PARA.");
    src.push_back("           DISPLAY \"HELLO\".");
    src.push_back("           STOP RUN.");
  }
  return lines(src);
}

std::string consoleOf(const std::vector<std::string>& shown) {
  std::string c = banner() + "SOURCE FILE NAME?\nPROG.CBL\n";
  for (const std::string& s : shown) c += s + "\n";
  return c;
}

RunResult run(const std::string& source) {
  return runBinary({"PROG.CBL"}, {{"STRTABLE.TXT", vocabulary()}, {"PROG.CBL", source}});
}

TEST(LayoutEndToEnd, WorkedExampleSlackBytesAndItsReport) {
  RunResult r = run(program({"01  REC-A.", "    05  A-NAME      PIC X(10).",
                             "    05  A-COUNT     PIC 9(5) COMP.",
                             "    05  A-TOTAL     PIC S9(8) COMP SYNC.",
                             "    05  A-AMT       PIC S9(5)V99 COMP-3."}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, consoleOf({"   REC-A                          Structure (Max) size is    24",
                                  "END OF DATA DIVISION"}));
  EXPECT_EQ(r.files["RECTABLE.DAT"],
            "\f    RECORD LAYOUT PRINT\r\n\r\n"
            "LEVEL NAME                             TYPE      START     SIZE      OCCURS\r\n\r"
            "\n\r"
            "\n  01  REC-A                            GROUP          1        24\r"
            "\n  05  A-NAME                           CHARACTER      1        10\r"
            "\n  05  A-COUNT                          BINARY        11         3\r"
            "\n  05  (slack bytes)                    CHARACTER     14         3\r"
            "\n  05  A-TOTAL                          BINARY        17         4\r"
            "\n  05  A-AMT                                          21         4\r");
}

TEST(LayoutEndToEnd, WorkedExampleRedefinesAndOccurs) {
  RunResult r = run(program({"01  REC-B.", "    05  B-KEY       PIC X(4).", "    05  B-DATE      PIC 9(8).",
                             "    05  B-DATE-R    REDEFINES B-DATE.", "        10  B-YY    PIC 99.",
                             "        10  B-MM    PIC 99.", "    05  B-TAB       OCCURS 3.",
                             "        10  B-QTY   PIC 9(3).", "        10  B-FLAG  PIC X.",
                             "    05  B-END       PIC X."}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, consoleOf({"   REC-B                          Structure (Max) size is    25",
                                  "END OF DATA DIVISION"}));
  EXPECT_EQ(r.files["RECTABLE.DAT"],
            reportOf({"", reportLine("01", "REC-B", "GROUP", "1", "25"),
                      reportLine("05", "B-KEY", "CHARACTER", "1", "4"),
                      reportLine("05", "B-DATE", "NUMERIC", "5", "8"),
                      reportLine("05", "B-DATE-R", "GROUP", "5", "4"),
                      reportLine("10", "B-YY", "NUMERIC", "5", "2"),
                      reportLine("10", "B-MM", "NUMERIC", "7", "2"),
                      reportLine("05", "B-TAB", "GROUP", "13", "4", "3"),
                      reportLine("10", "B-QTY", "NUMERIC", "13", "3"),
                      reportLine("10", "B-FLAG", "CHARACTER", "16", "1"),
                      reportLine("05", "B-END", "CHARACTER", "25", "1")}));
  // Column 75 holds the count.
  EXPECT_NE(r.files["RECTABLE.DAT"].find("\n" + std::string(74, ' ').replace(2, 2, "05").replace(6, 5, "B-TAB")
                                             .replace(39, 5, "GROUP").replace(53, 2, "13").replace(64, 1, "4") + "3\r"),
            std::string::npos);
}

// Pages run on from one structure to the next: the second structure crosses the page
// boundary after the page's 57th line (its blank line and 01 included), and the report ends
// without an end-of-page line.
TEST(LayoutEndToEnd, TwoStructuresAcrossAPageBoundary) {
  std::vector<std::string> data = {"01  R1."};
  std::vector<std::string> page1 = {"", reportLine("01", "R1", "GROUP", "1", "40")};
  for (int i = 1; i <= 40; ++i) {
    data.push_back("    05  A" + std::to_string(i) + " PIC X.");
    page1.push_back(reportLine("05", "A" + std::to_string(i), "CHARACTER", std::to_string(i), "1"));
  }
  data.push_back("01  R2.");
  page1.push_back("");
  page1.push_back(reportLine("01", "R2", "GROUP", "1", "30"));
  std::vector<std::string> page2;
  for (int i = 1; i <= 15; ++i) {
    data.push_back("    05  B" + std::to_string(i) + " PIC XX.");
    (page1.size() < 57 ? page1 : page2)
        .push_back(reportLine("05", "B" + std::to_string(i), "CHARACTER", std::to_string(2 * i - 1), "2"));
  }
  ASSERT_EQ(page1.size(), 57u);
  ASSERT_EQ(page2.size(), 2u);
  RunResult r = run(program(data));
  EXPECT_EQ(r.console, consoleOf({"   R1                             Structure (Max) size is    40",
                                  "   R2                             Structure (Max) size is    30",
                                  "END OF DATA DIVISION"}));
  EXPECT_EQ(r.files["RECTABLE.DAT"], reportOf(page1) + "\nEND OF PAGE\r" + reportOf(page2));
}

TEST(LayoutEndToEnd, SourceWithoutStatementsIsReadToItsEnd) {
  RunResult r = run(program({"01  R.", "    05  A PIC X(3).", "    05  B PIC 9(4) COMP.",
                             "    77  W PIC X.", "01  S PIC X(7)."},
                            false));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, consoleOf({"   R                              Structure (Max) size is     5",
                                  "   S                              Structure (Max) size is     7",
                                  "END OF INPUT REACHED", "END OF RUN"}));
  EXPECT_EQ(r.files["RECTABLE.DAT"],
            reportOf({"", reportLine("01", "R", "GROUP", "1", "5"),
                      reportLine("05", "A", "CHARACTER", "1", "3"),
                      reportLine("05", "B", "BINARY", "4", "2"), "",
                      reportLine("01", "S", "CHARACTER", "1", "7")}));
}

TEST(LayoutEndToEnd, EntriesSpreadOverLinesWithCommentsAndConditionNames) {
  RunResult r = run(program({"01  CUST-REC.", "    05  CUST-ID", "        PIC 9(6).",
                             "*   A COMMENT INSIDE THE RECORD", "    05  CUST-TYPE PIC X.",
                             "        88  PRIVATE VALUE \"P\".", "    05  CUST-TAB OCCURS 1 TO 5 TIMES",
                             "            DEPENDING ON CUST-ID.", "        10  CUST-AMT PIC S9(7)V99 COMP-3."}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, consoleOf({"   CUST-REC                       Structure (Max) size is    32",
                                  "END OF DATA DIVISION"}));
  EXPECT_EQ(r.files["RECTABLE.DAT"],
            reportOf({"", reportLine("01", "CUST-REC", "GROUP", "1", "32"),
                      reportLine("05", "CUST-ID", "NUMERIC", "1", "6"),
                      reportLine("05", "CUST-TYPE", "CHARACTER", "7", "1"),
                      reportLine("05", "CUST-TAB", "GROUP", "8", "5", "5"),
                      reportLine("10", "CUST-AMT", "", "8", "5")}));
}

TEST(LayoutEndToEnd, InvalidItemBeforeFirstStructure) {
  RunResult r = run(program({"05  LOOSE PIC X(2).", "01  R PIC X."}));
  std::string loose = "05LOOSE";
  loose.resize(32, ' ');
  loose += "C00002    ";
  loose += "     N";
  loose.resize(85, ' ');
  EXPECT_EQ(r.console, consoleOf({"INVALID ITEM BEFORE 01 LEVEL IGNORED", loose,
                                  "   R                              Structure (Max) size is     1",
                                  "END OF DATA DIVISION"}));
}

// The shown item holds its kind, size, digit counts and OCCURS count as the sizing and the
// OCCURS clause gave them: a numeric item, a bit string ("1700"), a group (no size, no
// digits), a synchronised binary item, a packed one and a binary one out of range.
TEST(LayoutEndToEnd, InvalidItemsShowTheirSizingFields) {
  RunResult r = run(program({"05  N PIC S9(3)V99 OCCURS 12.", "05  B PIC 1(16).",
                             "05  G OCCURS 3 DEPENDING ON X.", "05  K PIC 9(4) COMP SYNC REDEFINES N.",
                             "05  P PIC 9(5) COMP-3.", "05  W PIC 9(20) COMP.", "01  R PIC X."}));
  auto shown = [](std::string text) {
    text.resize(85, ' ');
    return text;
  };
  const std::string invalid = "INVALID ITEM BEFORE 01 LEVEL IGNORED";
  EXPECT_EQ(r.console,
            consoleOf({invalid, shown("05N                             D00005030200012N"), invalid,
                       shown("05B                             B000021700     N"), invalid,
                       shown("05G                             G         00003NYX"), invalid,
                       shown("05K                             S000040400     Y N"), invalid,
                       shown("05P                             P000030500     N"),
                       "W binary digit count out of range - size taken as 8", invalid,
                       shown("05W                             B000082000     N"),
                       "   R                              Structure (Max) size is     1",
                       "END OF DATA DIVISION"}));
}

TEST(LayoutEndToEnd, NestedOccurs9999FourDeep) {
  RunResult r = run(program({"01  CUBE.", "    05  T1 OCCURS 9999.", "        10  T2 OCCURS 9999.",
                             "            15  T3 OCCURS 9999.", "                20  T4 OCCURS 9999.",
                             "                    25  CELL PIC X(100).", "    05  TAIL PIC X."}));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, consoleOf({"   CUBE                           Structure (Max) size is 999600059996000101",
                                  "END OF DATA DIVISION"}));
  EXPECT_NE(r.files["RECTABLE.DAT"].find(
                "\n  05  TAIL                             CHARACTER 999600059996000101 1\r"),
            std::string::npos);
  EXPECT_NE(r.files["RECTABLE.DAT"].find(
                "\n  10  T2                               GROUP          1 9998000100     9999\r"),
            std::string::npos);
}

TEST(LayoutEndToEnd, ReportThatCannotBeWritten) {
  RunResult r = runBinary({"PROG.CBL"}, {{"STRTABLE.TXT", vocabulary()},
                                         {"PROG.CBL", program({"01  R PIC X."})},
                                         {"RECTABLE.DAT/in-the-way", ""}});
  EXPECT_EQ(r.exitCode, 30);
  EXPECT_EQ(r.console, consoleOf({"   R                              Structure (Max) size is     1", "",
                                  "Cannot write file RECTABLE.DAT", "Run time error number: 030"}));
}

}  // namespace

namespace {

// A lower-case program without options lays out as its upper-case form does, its names as
// written; an entry named only by its picture ("05 pic x(20)") prints as FILLER in any case.
TEST(LayoutEndToEnd, LowerCaseProgramAsItsUpperCaseForm) {
  const std::vector<std::string> upper = {"01  REC.", "    05  PIC X(20).", "    05  A PIC S9(4) COMP.",
                                          "    05  B PIC S9(5)V99 COMP-3 OCCURS 2."};
  auto lowered = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::vector<std::string> lower;
  for (const std::string& l : upper) lower.push_back(lowered(l));
  RunResult u = run(program(upper)), l = run(program(lower));
  EXPECT_EQ(u.console, consoleOf({"   REC                            Structure (Max) size is    30",
                                  "END OF DATA DIVISION"}));
  EXPECT_EQ(l.console, consoleOf({"   rec                            Structure (Max) size is    30",
                                  "END OF DATA DIVISION"}));
  std::string expected = u.files["RECTABLE.DAT"];
  for (const std::string name : {"  REC ", "  A ", "  B "})
    expected.replace(expected.find(name), name.size(), lowered(name));
  EXPECT_EQ(l.files["RECTABLE.DAT"], expected);
  EXPECT_NE(l.files["RECTABLE.DAT"].find("05  FILLER "), std::string::npos);
}

}  // namespace
