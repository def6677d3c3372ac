#include "scan/copy_expander.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "support/harness.h"

namespace {

using qmtest::lines;

// A source line: `text` from column `column` on.
std::string at(unsigned column, const std::string& text) {
  return std::string(column - 1, ' ') + text;
}

// Runs the record stages over an in-memory folder: the records the reader would get (trailing
// spaces removed), the console, and the reader's logical lines when asked for.
class Expand : public ::testing::Test {
 protected:
  void SetUp() override { m.options.copyPath = {"cpy"}; }

  void file(const std::string& name, const std::vector<std::string>& records) {
    m.memory.files[name] = lines(records);
  }

  qm::Run& open(const std::string& source) {
    qm::Run& run = m.start();
    std::string field = source;
    field.resize(40, ' ');
    run.reader.open(field);
    run.sourceStages.start();
    return run;
  }

  std::vector<std::string> records(const std::string& source = "PROG.cbl") {
    qm::Run& run = open(source);
    std::vector<std::string> out;
    char r[80];
    qm::RecordSource* top = run.sourceStages.top();
    while (top && top->readRecord(r)) {
      std::string s(r, 80);
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }

  // The reader's logical lines from position 8 to LineEnd, trailing spaces removed.
  std::vector<std::string> logicalLines(const std::string& source = "PROG.cbl") {
    qm::Run& run = open(source);
    std::vector<std::string> out;
    while (run.reader.readLogicalLine()) {
      std::string s(run.reader.lineBuffer + 7, run.reader.lineEnd - 7);
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }

  std::string console() { return m.out.str(); }

  qmtest::MemoryRun m;
};

TEST_F(Expand, CopyIsReplacedByTheCopybookRecords) {
  file("PROG.cbl", {"       DATA DIVISION.", "       WORKING-STORAGE SECTION.",
                    "       COPY CUSTREC.", "       01  B PIC X."});
  file("cpy/CUSTREC.cpy", {"      * customer", "       01  CUST.",
                           "           05  CUST-ID PIC 9(5).                              000100"});
  EXPECT_EQ(records(),
            (std::vector<std::string>{"       DATA DIVISION.", "       WORKING-STORAGE SECTION.",
                                      "      * customer", "       01  CUST.",
                                      "           05  CUST-ID PIC 9(5).                              000100",
                                      "       01  B PIC X."}));
  EXPECT_EQ(console(), "");
}

// Text before COPY and after its full stop stays where it stood, in its columns.
TEST_F(Expand, StatementOverSeveralLinesWithTextAroundIt) {
  file("PROG.cbl", {"       01  A.  COPY", at(21, "CUSTF"), at(12, "SUPPRESS.  05  Z PIC X."),
                    "       01  B PIC X."});
  file("cpy/CUSTF.cpy", {"           05  F PIC X."});
  EXPECT_EQ(records(),
            (std::vector<std::string>{"       01  A.", "           05  F PIC X.",
                                      at(23, "05  Z PIC X."), "       01  B PIC X."}));
}

TEST_F(Expand, TwoStatementsOnOneLineAndCommentsInside) {
  file("PROG.cbl", {"       COPY X1. COPY", "      * between", "           X2.  01 C PIC X."});
  file("cpy/X1.cpy", {"       01  A PIC X."});
  file("cpy/X2.cpy", {"       01  B PIC X."});
  EXPECT_EQ(records(),
            (std::vector<std::string>{"       01  A PIC X.", "      * between",
                                      "       01  B PIC X.", at(17, "01 C PIC X.")}));
}

// Which file a COPY takes, as compilers search: the copying file's folder, the source's
// folder, then the copy path in order; the name with .cpy .CPY .cbl .CBL .cob .COB and none;
// a literal names the file itself first; the upper-case name last.
TEST_F(Expand, NameResolution) {
  struct Case {
    std::string statement;
    std::vector<std::string> present;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"COPY BOOK.", {"cpy/BOOK", "cpy/BOOK.CPY", "cpy/BOOK.cbl"}, "cpy/BOOK.CPY"},
      {"COPY BOOK.", {"cpy/BOOK.cob", "cpy/BOOK.CBL"}, "cpy/BOOK.CBL"},
      {"COPY BOOK.", {"cpy/BOOK"}, "cpy/BOOK"},
      {"COPY book.", {"cpy/BOOK.cpy"}, "cpy/BOOK.cpy"},
      {"COPY book.", {"cpy/BOOK.cpy", "cpy/book.COB"}, "cpy/book.COB"},
      {"COPY 'sub/Book.txt'.", {"cpy/sub/Book.txt"}, "cpy/sub/Book.txt"},
      {"COPY \"BOOK\".", {"cpy/BOOK.cob", "cpy/BOOK.cpy"}, "cpy/BOOK.cpy"},
      {"COPY BOOK.", {"src/BOOK.cpy", "cpy/BOOK.cpy"}, "src/BOOK.cpy"},
      {"COPY BOOK.", {"more/BOOK.cpy", "cpy/BOOK"}, "cpy/BOOK"},
      {"COPY BOOK OF LIB.", {"cpy/LIB/BOOK.cpy", "cpy/BOOK.cpy"}, "cpy/LIB/BOOK.cpy"},
      {"COPY BOOK IN OTHER.", {"cpy/BOOK.cpy"}, "cpy/BOOK.cpy"},
      {"COPY BOOK OF \"LIB\" SUPPRESS.", {"cpy/LIB/BOOK.cpy"}, "cpy/LIB/BOOK.cpy"},
  };
  for (const Case& c : cases) {
    m.memory.files.clear();
    m.options.copyPath = {"cpy", "more"};
    file("src/PROG.cbl", {at(8, c.statement)});
    for (const std::string& name : c.present) file(name, {"       01  FROM-" + name + "."});
    EXPECT_EQ(records("src/PROG.cbl"), std::vector<std::string>{"       01  FROM-" + c.chosen + "."})
        << c.statement;
  }
}

TEST_F(Expand, NestedCopybooksAndACycle) {
  file("PROG.cbl", {"       COPY A."});
  file("cpy/A.cpy", {"       01  A-REC.", "           COPY B."});
  file("cpy/B.cpy", {"           05  B-FLD PIC X.", "           COPY A.", "           05  B-END PIC X."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  A-REC.", "           05  B-FLD PIC X.",
                                                 "           COPY A.", "           05  B-END PIC X."}));
  EXPECT_EQ(console(), "COPYBOOK A NOT EXPANDED, IT COPIES ITSELF - COPY AT LINE 2 OF cpy/B.cpy\n");
}

TEST_F(Expand, NestingDepthIsLimited) {
  const unsigned limit = qm::CopyExpander::kMaxDepth;
  file("PROG.cbl", {"       COPY C1."});
  for (unsigned i = 1; i <= limit + 2; ++i)
    file("cpy/C" + std::to_string(i) + ".cpy",
         {"       01  R" + std::to_string(i) + ".", "       COPY C" + std::to_string(i + 1) + "."});
  std::vector<std::string> got = records();
  ASSERT_EQ(got.size(), limit + 1);
  EXPECT_EQ(got[limit - 1], "       01  R" + std::to_string(limit) + ".");
  EXPECT_EQ(got[limit], "       COPY C" + std::to_string(limit + 1) + ".");
  EXPECT_EQ(console(), "COPYBOOK C17 NOT EXPANDED, COPY NESTED MORE THAN 16 DEEP - COPY AT LINE 2 OF cpy/C16.cpy\n");
}

// A copybook that is not there, or a COPY that cannot be parsed, leaves the statement in
// place with one console line naming the file and the line.
TEST_F(Expand, MissingCopybookAndUnreadableStatements) {
  const std::vector<std::string> source = {
      "       DATA DIVISION.", "       01  A PIC X.", "      -    .",
      "       COPY NOPE.",  // record 4
      "       COPY .",      "       COPY X REPLACING ==A== ON ==B== ."};
  file("PROG.cbl", source);
  file("cpy/X.cpy", {"       01  X PIC X."});
  EXPECT_EQ(records(), source);
  EXPECT_EQ(console(),
            "COPYBOOK NOPE NOT FOUND - COPY AT LINE 4 OF PROG.cbl\n"
            "COPY STATEMENT NOT UNDERSTOOD - COPY AT LINE 5 OF PROG.cbl\n"
            "COPY STATEMENT NOT UNDERSTOOD - COPY AT LINE 6 OF PROG.cbl\n");
}

TEST_F(Expand, StatementWithoutFullStopAtTheEnd) {
  file("PROG.cbl", {"       01  A PIC X.", "       COPY X"});
  file("cpy/X.cpy", {"       01  X PIC X."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  A PIC X.", "       COPY X"}));
  EXPECT_EQ(console(), "COPY STATEMENT NOT UNDERSTOOD - COPY AT LINE 2 OF PROG.cbl\n");
}

// Words that only contain COPY, literals and comment lines are left alone.
TEST_F(Expand, OnlyTheWordCopyStartsAStatement) {
  const std::vector<std::string> source = {
      "           PERFORM COPY-LAST-TRAN-DATA", "           DISPLAY 'COPY X.'",
      "      *    COPY X.", "           MOVE A TO REQUEST-MSG-COPY."};
  file("PROG.cbl", source);
  file("cpy/X.cpy", {"       01  X PIC X."});
  EXPECT_EQ(records(), source);
  EXPECT_EQ(console(), "");
}

TEST_F(Expand, WithoutTheOptionsNoStageIsUsed) {
  m.options.copyPath.clear();
  file("PROG.cbl", {"       COPY X."});
  file("X.cpy", {"       01  X PIC X."});
  EXPECT_EQ(open("PROG.cbl").sourceStages.top(), nullptr);
}

// REPLACING by the COBOL rules, one case per kind of operand.
TEST_F(Expand, Replacing) {
  struct Case {
    const char* what;
    std::vector<std::string> copybook;
    std::vector<std::string> statement;  // the lines from COPY to its full stop
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"pseudo-text with parentheses as separators (part of a word)",
       {"           IF FLG-(TESTVAR1)-NOT-OK", "              MOVE 1 TO (SCRNVAR2)C OF (MAP3)O"},
       {"           COPY BOOK REPLACING", "             ==(TESTVAR1)== BY ==ACCT-STATUS==",
        "             ==(SCRNVAR2)== BY ==ACSTTUS== ==(MAP3)== BY ==CACTUPA== ."},
       {"           IF FLG-ACCT-STATUS-NOT-OK", "              MOVE 1 TO ACSTTUSC OF CACTUPAO"}},
      {"a word matches whole words only, in any case",
       {"           05  CUST-ID PIC 9.", "           05  CUST-ID-X PIC 9.", "           05  cust-id PIC 9."},
       {"           COPY BOOK REPLACING CUST-ID BY ACCT-ID."},
       {"           05  ACCT-ID PIC 9.", "           05  CUST-ID-X PIC 9.", "           05  ACCT-ID PIC 9."}},
      {"a literal, exactly",
       {"           05  A PIC X(5) VALUE 'OLD'.", "           05  B PIC X(5) VALUE 'old'."},
       {"           COPY BOOK REPLACING 'OLD' BY 'NEWER'."},
       {"           05  A PIC X(5) VALUE 'NEWER'.", "           05  B PIC X(5) VALUE 'old'."}},
      {"LEADING replaces the start of words, not literals",
       {"           05  CUST-NAME PIC X VALUE 'CUST-'.", "           05  CUSTOMER PIC X."},
       {"           COPY BOOK REPLACING LEADING ==CUST== BY ==ACCT==."},
       {"           05  ACCT-NAME PIC X VALUE 'CUST-'.", "           05  ACCTOMER PIC X."}},
      {"TRAILING replaces the end of words",
       {"           05  REC-IN PIC X.", "           05  IN-REC PIC X."},
       {"           COPY BOOK REPLACING TRAILING ==-IN== BY ==-OUT==."},
       {"           05  REC-OUT PIC X.", "           05  IN-REC PIC X."}},
      {"library text that spans lines, a comment line between its words",
       {"           05  A PIC", "      * note", "               X(10)   VALUE SPACE."},
       {"           COPY BOOK REPLACING ==PIC X(10)== BY ==PIC X(20)==."},
       {"           05  A PIC X(20)", "      * note", "                       VALUE SPACE."}},
      {"replacement text written over two lines, and an empty one",
       {"           05  A FILLER-WORD TYPE-HERE."},
       {"           COPY BOOK REPLACING ==TYPE-HERE== BY ==PIC", "               X(3)==",
        "               ==FILLER-WORD== BY ====."},
       {"           05  A  PIC X(3)."}},
      {"the first operand that matches wins, the replaced text is not looked at again",
       {"           05  A B C."},
       {"           COPY BOOK REPLACING ==A== BY ==B== ==B== BY ==C==", "             ==A B== BY ==X==."},
       {"           05  B C C."}},
      {"a longer operand before a shorter one",
       {"           05  A B C."},
       {"           COPY BOOK REPLACING ==A B== BY ==X== ==A== BY ==Y==."},
       {"           05  X C."}},
  };
  for (const Case& c : cases) {
    m.memory.files.clear();
    file("cpy/BOOK.cpy", c.copybook);
    file("PROG.cbl", c.statement);
    EXPECT_EQ(records(), c.expected) << c.what;
    EXPECT_EQ(console(), "") << c.what;
    m.out.str("");
  }
}

// The REPLACING of a COPY applies to what its copybook copies in turn.
TEST_F(Expand, ReplacingReachesNestedCopybooks) {
  file("PROG.cbl", {"       COPY A REPLACING ==:P:== BY ==WS==."});
  file("cpy/A.cpy", {"       01  :P:-REC.", "       COPY B REPLACING ==FLD== BY ==F==."});
  file("cpy/B.cpy", {"           05  :P:-FLD PIC X.", "           05  FLD PIC X."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  WS-REC.", "           05  WS-FLD PIC X.",
                                                 "           05  F PIC X."}));
}

// Replacement text that makes a line longer goes on in new records; the reader reads the
// same words from them, and no text passes column 72.
TEST_F(Expand, LongerLinesAreWrittenAsValidRecords) {
  const std::string longName = "A-MUCH-LONGER-NAME-THAN-BEFORE";
  const std::string longLiteral =
      "'" + std::string(50, 'x') + " IT''S " + std::string(40, 'y') + "'";  // 99 characters
  const std::string zs = "'" + std::string(45, 'Z') + "'";
  file("cpy/BOOK.cpy", {"           05  SHORT                                 PIC X(10).",
                        "           05  B PIC X(99) VALUE LIT.", "           05  SHORT-LIT PIC X.",
                        "           05  C PIC X(12) VALUE 'ABC'.   "});
  file("PROG.cbl", {"       COPY BOOK REPLACING", "            ==SHORT== BY ==" + longName + "==",
                    // the literal continued by the COBOL rule
                    "            ==LIT== BY ==" + longLiteral.substr(0, 47),
                    "      -    '" + longLiteral.substr(47) + "==",
                    "            LEADING ==SHORT== BY ==" + std::string(30, 'W') + "==",
                    "            'ABC' BY " + zs + "."});
  std::vector<std::string> got = records();
  for (const std::string& r : got) EXPECT_LE(r.size(), 72u) << r;
  EXPECT_EQ(logicalLines(), (std::vector<std::string>{
                                "    05  " + longName, "    PIC X(10).",
                                "    05  B PIC X(99) VALUE", "    " + longLiteral + ".",
                                "    05  " + std::string(30, 'W') + "-LIT PIC X.",
                                "    05  C PIC X(12) VALUE", "    " + zs + "."}));
  // The literal goes on in a "-" record that starts with a quote in column 12.
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[3], "           " + longLiteral.substr(0, 61));
  EXPECT_EQ(got[4], "      -    '" + longLiteral.substr(61) + ".");
}

// A long word that has no space to break at is continued in column 12 of a "-" record.
TEST_F(Expand, LongWordsAreContinued) {
  const std::string word = std::string(70, 'N');
  file("cpy/BOOK.cpy", {"           05  NAME PIC X."});
  file("PROG.cbl", {"       COPY BOOK REPLACING ==NAME== BY ==" + word.substr(0, 31),
                    "      -    " + word.substr(31) + "==."});
  EXPECT_EQ(records(), (std::vector<std::string>{"           05", "           " + word.substr(0, 61),
                                                 "      -    " + word.substr(61) + " PIC X."}));
  EXPECT_EQ(logicalLines(), (std::vector<std::string>{"    05", "    " + word + " PIC X."}));
}

TEST(TabOverflow, FirstLineWhereTabsPushTextPastColumn72) {
  struct Case {
    std::string bytes;
    unsigned line;
  };
  const std::vector<Case> cases = {
      {"\t\t     05  A" + std::string(40, ' ') + "PIC X(25).\n", 1},  // 05 at 22, X(25). at 70-75
      {"       01  A.\n\t\t     05  B PIC X.\n", 0},
      {"       01  A.\r\n" + std::string(72, 'x') + "\r\n\tB" + std::string(64, ' ') + "X\n", 3},
      {"\tA\t\t\t\t\t\t\t\t   \n", 0},  // tabs and spaces only past column 72
      {std::string(73, 'x') + "\n", 0},  // no tab: columns 73-80 are the identification area
      {"\t" + std::string(65, 'x') + "\n\x1a\t" + std::string(70, 'x') + "\n", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(qm::fixed::firstTabOverflowLine(c.bytes), c.line) << c.bytes;
}

TEST_F(Expand, TabOverflowIsSaidOncePerFile) {
  m.memory.files["PROG.cbl"] = lines({"       COPY T.", "       COPY T."});
  m.memory.files["cpy/T.cpy"] = "       01  T.\n\t\t     05  A" + std::string(40, ' ') + "PIC X(25).\n";
  records();
  EXPECT_EQ(console(), "TABS PUSH TEXT PAST COLUMN 72 IN cpy/T.cpy - FIRST AT LINE 2\n");
}

}  // namespace
