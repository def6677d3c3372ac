#include "scan/copy_expander.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/run.h"
#include "runtime/run_notes.h"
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

  // Reads every record of `source` through the stages: how many, the most records the COPY
  // stage held at one time, and the start of the last record.
  struct Drained {
    std::size_t records = 0;
    std::size_t held = 0;
    std::string last;
  };
  Drained drain(const std::string& source, std::size_t lastWidth = 29) {
    qm::Run& run = open(source);
    qm::RecordSource* top = run.sourceStages.top();
    char r[80];
    Drained d;
    while (top->readRecord(r)) {
      ++d.records;
      d.held = std::max(d.held, run.sourceStages.copy.heldRecords());
      d.last.assign(r, lastWidth);
    }
    return d;
  }

  qmtest::MemoryRun m;
};

// The same fixtures with the fast paths off (every line cut and searched, every copybook
// read from its file at each COPY, no replayed matches) give the same records and console.
class ExpandBothWays : public Expand, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Expand::SetUp();
    m.options.fastPath = GetParam();
  }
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

namespace {

// Lower-case and mixed-case statements: COPY, REPLACING and their keywords in any case.
TEST_F(Expand, StatementsInAnyCase) {
  file("PROG.cbl", {"       copy Book Replacing ==:p:== by ==ws== leading ==x== BY ==Y==."});
  file("cpy/BOOK.cpy", {"       01  :P:-rec.", "           05  xName pic 9."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  ws-rec.", "           05  YName pic 9."}));
  EXPECT_EQ(console(), "");
}

// LEADING replaces a word that is all of its operand, as compilers do (GnuCOBOL's own
// judgement of the same text is in copy_compiler_test.cpp).
TEST_F(Expand, LeadingAndTrailingReplaceAWholeWordToo) {
  file("PROG.cbl", {"       COPY BOOK REPLACING LEADING ==AB== BY ==XY==",
                    "                           TRAILING ==-IN== BY ==-OUT==."});
  file("cpy/BOOK.cpy", {"       01  AB PIC X.", "       01  ABC PIC X.", "       01  CAB PIC X.",
                        "       01  -IN PIC X."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  XY PIC X.", "       01  XYC PIC X.",
                                                 "       01  CAB PIC X.", "       01  -OUT PIC X."}));
}

// EXEC SQL INCLUDE name END-EXEC, on one line or several, with or without a full stop after
// END-EXEC, is expanded as COPY name is; the statement goes, its full stop with it.
TEST_P(ExpandBothWays, ExecSqlInclude) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"one line, full stop", {"       EXEC SQL INCLUDE CUSTTAB END-EXEC."}, {"       01  CUST-ROW PIC X(8)."}},
      {"one line, none", {"       exec sql include custtab end-exec", "       01  B PIC X."},
       {"       01  CUST-ROW PIC X(8).", "       01  B PIC X."}},
      {"three lines", {"           EXEC SQL", "      * the table", "                INCLUDE CUSTTAB",
                       "           END-EXEC.   01 B PIC X."},
       {"      * the table", "       01  CUST-ROW PIC X(8).", at(24, "01 B PIC X.")}},
      {"other EXEC SQL blocks pass", {"           EXEC SQL DECLARE C1 CURSOR FOR", "           END-EXEC."},
       {"           EXEC SQL DECLARE C1 CURSOR FOR", "           END-EXEC."}},
  };
  for (const Case& c : cases) {
    m.memory.files.clear();
    m.out.str("");
    file("cpy/CUSTTAB.cpy", {"       01  CUST-ROW PIC X(8)."});
    file("PROG.cbl", c.source);
    EXPECT_EQ(records(), c.expected) << c.what;
    EXPECT_EQ(console(), "") << c.what;
  }
}

// SQLCA without a member of that name: the standard DB2 layout, said in one line. Another
// member that is not there leaves the statement in the source, with its line and a note.
TEST_F(Expand, SqlcaAndMissingMembers) {
  file("PROG.cbl", {"       WORKING-STORAGE SECTION.", "       EXEC SQL INCLUDE SQLCA END-EXEC.",
                    "       EXEC SQL INCLUDE NOPE END-EXEC."});
  const std::vector<std::string> got = records();
  ASSERT_EQ(got.size(), 1u + 23u + 1u);
  EXPECT_EQ(got[1], "       01  SQLCA.");
  EXPECT_EQ(got[23], "               10  SQLSTATE           PIC X(5).");
  EXPECT_EQ(got[24], "       EXEC SQL INCLUDE NOPE END-EXEC.");
  EXPECT_EQ(console(),
            "SQLCA NOT FOUND, THE STANDARD DB2 SQLCA OF 136 BYTES IS USED - INCLUDE AT LINE 2 OF PROG.cbl\n"
            "SQL MEMBER NOPE NOT FOUND - INCLUDE AT LINE 3 OF PROG.cbl\n");
  qm::SourceNote note;
  ASSERT_TRUE(m.run->notes.take("nope", note));
  EXPECT_EQ(note.file, "PROG.cbl");
  EXPECT_EQ(note.line, 3u);
  EXPECT_EQ(note.reason, "SQL MEMBER NOPE NOT FOUND");
  EXPECT_EQ(m.run->notes.copybooksExpanded, 1u);
  EXPECT_EQ(m.run->notes.copybooksMissing, 1u);
}

// REPLACE applies from the statement on, to copied text as well, with REPLACING's matching
// rules; REPLACE OFF ends it, another REPLACE takes its place. The statements leave the text
// as a compiler takes them out: what follows them keeps its columns.
TEST_P(ExpandBothWays, ReplaceStatements) {
  file("PROG.cbl", {"       01  :T:-A PIC X.", "       REPLACE ==:T:== BY ==CUST== LEADING ==Z-== BY ==ZZ-==.",
                    "       01  :T:-B PIC X.   COPY BOOK.", "       replace off.  01 :T:-D PIC X.",
                    "       REPLACE", "           ==PIC X== BY ==PIC 9==.", "       01  :T:-E PIC X."});
  file("cpy/BOOK.cpy", {"       01  Z-:T:-C PIC X."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  :T:-A PIC X.", "       01  CUST-B PIC X.",
                                                 "       01  ZZ-CUST-C PIC X.", at(22, "01 :T:-D PIC X."),
                                                 "       01  :T:-E PIC 9."}));
  EXPECT_EQ(console(), "");
}

TEST_F(Expand, ReplaceNotUnderstoodStays) {
  const std::vector<std::string> source = {"       REPLACE ==A== WITH ==B==.", "       01  A PIC X."};
  file("PROG.cbl", source);
  EXPECT_EQ(records(), source);
  EXPECT_EQ(console(), "REPLACE STATEMENT NOT UNDERSTOOD - REPLACE AT LINE 1 OF PROG.cbl\n");
}

// REPLACE holds whenever a stage is on, also without a copy path (COPY then stays).
TEST_F(Expand, ReplaceWithCaseFoldingAlone) {
  m.options.copyPath.clear();
  m.options.foldCase = true;
  file("PROG.cbl", {"       replace ==x== by ==y==.", "       01  x pic 9.", "       copy x."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  Y PIC 9.", "       COPY Y."}));
}

// A copybook name in another case than the file's: found through the folder's entries on a
// file system that tells cases apart; --copy-ext extensions after the built-in ones.
TEST_F(Expand, NamesInAnyCaseAndMoreExtensions) {
  struct Case {
    std::string statement;
    std::vector<std::string> present;
    std::vector<std::string> extensions;
    std::string chosen;  // empty: not found
  };
  const std::vector<Case> cases = {
      {"COPY LGPOLICY.", {"cpy/lgpolicy.cpy"}, {}, "cpy/lgpolicy.cpy"},
      {"COPY LgPolicy.", {"cpy/LGPOLICY.Cpy"}, {}, "cpy/LGPOLICY.Cpy"},
      {"COPY LGPOLICY.", {"cpy/lgpolicy"}, {}, "cpy/lgpolicy"},
      {"COPY X OF LIB.", {"cpy/lib/x.cpy"}, {}, "cpy/lib/x.cpy"},
      // An exact spelling in the same folder comes first.
      {"COPY BOOK.", {"cpy/book.cpy", "cpy/BOOK.cbl"}, {}, "cpy/BOOK.cbl"},
      // A folder earlier in the path comes before an exact spelling in a later one.
      {"COPY BOOK.", {"cpy/book.cpy", "more/BOOK.cpy"}, {}, "cpy/book.cpy"},
      {"COPY BOOK.", {"cpy/BOOK.inc"}, {}, ""},
      {"COPY BOOK.", {"cpy/book.INC"}, {".inc"}, "cpy/book.INC"},
      {"COPY BOOK.", {"cpy/BOOK.copy", "cpy/BOOK"}, {".copy"}, "cpy/BOOK"},
      {"COPY BOOK.", {"cpy/BOOK.copy", "cpy/BOOK.inc"}, {".inc", ".copy"}, "cpy/BOOK.inc"},
  };
  for (const Case& c : cases) {
    m.memory.files.clear();
    m.out.str("");
    m.options.copyPath = {"cpy", "more"};
    m.options.copyExtensions = c.extensions;
    file("PROG.cbl", {at(8, c.statement)});
    for (const std::string& name : c.present) file(name, {"       01  FROM-" + name + "."});
    const std::vector<std::string> expected =
        c.chosen.empty() ? std::vector<std::string>{at(8, c.statement)}
                         : std::vector<std::string>{"       01  FROM-" + c.chosen + "."};
    EXPECT_EQ(records(), expected) << c.statement << " " << c.present[0];
  }
}

// Every statement left as it is gets its console line and a note for the layout builder,
// in the order of the stream; the counts sum the run up.
TEST_F(Expand, NotesOfStatementsLeftUnexpanded) {
  file("PROG.cbl", {"       COPY GOOD.", "       COPY MISSING.", "       COPY .", "       COPY SELF."});
  file("cpy/GOOD.cpy", {"       01  G PIC X."});
  file("cpy/SELF.cpy", {"       COPY SELF."});
  records();
  qm::RunNotes& notes = m.run->notes;
  EXPECT_EQ(notes.copybooksExpanded, 2u);
  EXPECT_EQ(notes.copybooksMissing, 3u);
  qm::SourceNote n;
  ASSERT_TRUE(notes.take("MISSING", n));
  EXPECT_EQ(n.reason, "COPYBOOK MISSING NOT FOUND");
  EXPECT_EQ(n.line, 2u);
  ASSERT_TRUE(notes.take("", n));
  EXPECT_EQ(n.reason, "COPY STATEMENT NOT UNDERSTOOD");
  ASSERT_TRUE(notes.take("self", n));
  EXPECT_EQ(n.file, "cpy/SELF.cpy");
  EXPECT_EQ(n.reason, "COPYBOOK SELF NOT EXPANDED, IT COPIES ITSELF");
  EXPECT_EQ(notes.pending(), 0u);
}

// Copybooks that copy the next one ten times, nine deep, stay within the depth limit but
// would bring in 10^9 records: the expansion stops at its cap with the depth limit's kind
// of line for each COPY it leaves, and at no time holds more than a few records.
TEST_F(Expand, FanOutEndsAtTheCap) {
  file("PROG.cbl", {"       COPY F1."});
  for (int level = 1; level <= 9; ++level) {
    std::vector<std::string> book;
    for (int i = 0; i < 10; ++i) book.push_back("       COPY F" + std::to_string(level + 1) + ".");
    file("cpy/F" + std::to_string(level) + ".cpy", book);
  }
  file("cpy/F10.cpy", {"           05  LEAF PIC X."});
  const Drained d = drain("PROG.cbl");
  qm::Run& run = *m.run;
  // The records brought in count those of every copybook read, the COPY lines among them.
  EXPECT_GE(run.sourceStages.copy.expandedRecords(), qm::CopyExpander::kMaxExpandedRecords);
  EXPECT_LT(run.sourceStages.copy.expandedRecords(), qm::CopyExpander::kMaxExpandedRecords + 100);
  EXPECT_GT(d.records, qm::CopyExpander::kMaxExpandedRecords / 4);
  EXPECT_LE(d.held, 4u);
  const std::string text = console();
  EXPECT_NE(text.find("COPYBOOK F10 NOT EXPANDED, EXPANSION TOO LARGE - COPY AT LINE "), std::string::npos);
  EXPECT_EQ(run.notes.copybooksMissing, static_cast<unsigned>(std::count(text.begin(), text.end(), '\n')));
  EXPECT_LE(run.notes.copybooksMissing, 9u * 10u);
}

// However long the source and however many statements it holds, only the open statement is
// held: a thousand copies of a copybook with REPLACING keep the stage at a handful of records.
TEST_P(ExpandBothWays, MemoryHeldIsBoundedByTheOpenStatement) {
  std::vector<std::string> source;
  for (int i = 0; i < 1000; ++i) {
    source.push_back("       01  R" + std::to_string(i) + ".");
    source.push_back("           COPY BOOK REPLACING ==:P:== BY");
    source.push_back("               ==P" + std::to_string(i) + "==.");
  }
  file("PROG.cbl", source);
  file("cpy/BOOK.cpy", {"           05  :P:-A PIC X.", "      * between", "           05  :P:-B PIC X."});
  const Drained d = drain("PROG.cbl", 28);
  EXPECT_EQ(d.records, 4000u);
  EXPECT_EQ(d.last, "           05  P999-B PIC X.");
  EXPECT_LE(d.held, 6u);
}

// Where each record the reader gets comes from: the copybook and its line inside an
// expansion, the source's own line around it.
TEST_F(Expand, PositionsNameTheCopybookAndItsLine) {
  file("PROG.cbl", {"       01  A.", "           COPY BOOK.", "           05  Z PIC X."});
  file("cpy/BOOK.cpy", {"      * fields", "           05  X PIC X.", "           05  Y PIC X."});
  qm::Run& run = open("PROG.cbl");
  char r[80];
  std::vector<std::string> places;
  for (std::uint32_t n = 1; run.sourceStages.readRecord(r); ++n) {
    const qm::SourcePosition p = run.sourceStages.position(n);
    places.push_back(p.file + ":" + std::to_string(p.line));
  }
  EXPECT_EQ(places, (std::vector<std::string>{"PROG.cbl:1", "cpy/BOOK.cpy:1", "cpy/BOOK.cpy:2",
                                              "cpy/BOOK.cpy:3", "PROG.cbl:3"}));
}

// A Ctrl-Z with text after it is dropped, not taken as the end of the copybook, and the
// copybook named once in the run with the first such line, whether it is kept and replayed or
// read again at each COPY; one at the very end ends it.
TEST_P(ExpandBothWays, CtrlZInACopybook) {
  file("PROG.cbl", {"       COPY BOOK.", "       COPY BOOK."});
  m.memory.files["cpy/BOOK.cpy"] = "       01  A PIC X(2) VALUE 'A\x1a\x1a'.\n       01  B PIC X.\n\x1a\n";
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  A PIC X(2) VALUE 'A'.", "       01  B PIC X.",
                                                 "       01  A PIC X(2) VALUE 'A'.", "       01  B PIC X."}));
  EXPECT_EQ(console(), "CTRL-Z INSIDE cpy/BOOK.cpy DROPPED - FIRST AT LINE 1\n");
}

// Every file the run reads is noted when it is opened, each once.
TEST_F(Expand, InputsAreNoted) {
  file("PROG.cbl", {"       COPY BOOK.", "       COPY BOOK."});
  file("cpy/BOOK.cpy", {"       01  X PIC X."});
  records();
  EXPECT_EQ(m.files.inputs(), (std::vector<std::string>{"PROG.cbl", "cpy/BOOK.cpy"}));
}

// Matches that run over lines, made again for a later COPY of the same copybook with the same
// patterns (the first COPY's matches replayed): the same text as the first gives, with the
// later replacement. (The line the match starts on waits for the text that touches it, so
// the comment line between comes first.)
TEST_P(ExpandBothWays, MatchesOverLinesAreMadeAgainForEachCopy) {
  file("cpy/SPAN.cpy", {"           05  A PIC", "      * note", "               X(10).", "           05  B PIC X."});
  file("PROG.cbl", {"       01  R1.  COPY SPAN REPLACING ==PIC X== BY ==PIC 9==.",
                    "       01  R2.  COPY SPAN REPLACING ==PIC X== BY ==PIC Z==."});
  EXPECT_EQ(records(), (std::vector<std::string>{"       01  R1.", "      * note", "           05  A PIC 9(10).",
                                                 "           05  B PIC 9.", "       01  R2.", "      * note",
                                                 "           05  A PIC Z(10).", "           05  B PIC Z."}));
}

// A copybook larger than the cache keeps is read as a stream at each COPY: what is held
// stays a few records, whatever its size.
TEST_P(ExpandBothWays, LargeCopybookIsReadAsAStream) {
  std::vector<std::string> book;
  for (int i = 0; i < 3000; ++i) book.push_back("           05  :P:-F" + std::to_string(i) + " PIC X.");
  file("cpy/BIG.cpy", book);
  file("PROG.cbl", {"       01  A.", "           COPY BIG REPLACING ==:P:== BY ==A==.", "       01  B.",
                    "           COPY BIG REPLACING ==:P:== BY ==B==."});
  const Drained d = drain("PROG.cbl");
  EXPECT_EQ(d.records, 6002u);
  EXPECT_EQ(d.last, "           05  B-F2999 PIC X.");
  EXPECT_LE(d.held, 4u);
}

// The fixtures above that give their records, once more with the fast paths off.
TEST_P(ExpandBothWays, ManyCopiesWithReplacingAndNesting) {
  std::vector<std::string> source;
  for (int i = 0; i < 30; ++i) {
    source.push_back("       01  R" + std::to_string(i) + ".  COPY " + (i % 3 ? "BOOK" : "NEST") +
                     " REPLACING ==:P:== BY ==Q" + std::to_string(i % 4) + "==");
    source.push_back("               ==XV== BY ==LONG-" + std::string(30, 'X') + "==.");
  }
  file("PROG.cbl", source);
  file("cpy/BOOK.cpy", {"           05  :P:-A PIC X.  05 XV PIC X.", "      * note", "           05  :P:",
                        "               -B PIC X."});
  file("cpy/NEST.cpy", {"           05  :P:-N PIC X.", "           COPY BOOK REPLACING ==-A== BY ==-AA==."});
  const std::vector<std::string> got = records();
  EXPECT_EQ(got.size(), 190u);
  EXPECT_EQ(got[1], "           05  Q0-N PIC X.");
  EXPECT_EQ(got[2], "           05  Q0-AA PIC X.  05 LONG-" + std::string(30, 'X') + " PIC");
  EXPECT_EQ(got[3], "           X.");
  EXPECT_EQ(console(), "");
}

// Lines without a statement pass as they stand, continued ones and the last one included.
TEST_P(ExpandBothWays, LinesWithoutStatementsPassAsTheyStand) {
  const std::string open72 = "           05 A PIC X(90) VALUE 'COP" + std::string(33, 'Y');
  const std::vector<std::string> source = {
      "       01  A.", open72, "      -    'Y COPY'.", "      * COPY X.", "           05 B PIC X.",
      "      -", "       01  C PIC X."};
  file("PROG.cbl", source);
  EXPECT_EQ(records(), source);
  EXPECT_EQ(console(), "");
}

// Programs made at random from the pieces that matter to the short cuts (COPY with REPLACING
// over lines and touching the text after it, copybooks that copy others, REPLACE, comment
// and continuation lines, INCLUDE): the records and the console are the same with the fast
// paths on and off.
TEST(ExpandRandom, SameRecordsWithAndWithoutTheFastPaths) {
  const std::vector<std::string> pieces = {
      "       01  R:N:.  COPY BOOK REPLACING ==:P:== BY ==Q:N:==.",
      "       01  S:N:.  COPY BOOK REPLACING ==PIC X== BY ==PIC 9== LEADING ==F== BY ==G:N:==.",
      "           COPY SPAN REPLACING ==PIC", "               X== BY ==PIC A(:N:)==.",
      "           COPY NEST REPLACING ==:P:== BY ==N:N:==.",
      "      * COPY BOOK REPLACING ==:P:== BY ==X==.",
      "           05  LONG-:N: PIC X(90) VALUE 'COPY",
      "      -    'REPLACE'.",
      "       REPLACE ==-A== BY ==-ZZ:N:==.",
      "       REPLACE OFF.",
      "           EXEC SQL INCLUDE BOOK END-EXEC.",
      "           05  PLAIN-:N: PIC X.",
  };
  std::mt19937 random(20240611);
  for (int program = 0; program < 120; ++program) {
    std::vector<std::string> source;
    const int n = 5 + static_cast<int>(random() % 25);
    for (int i = 0; i < n; ++i) {
      std::string line = pieces[random() % pieces.size()];
      for (std::size_t at; (at = line.find(":N:")) != std::string::npos;) line.replace(at, 3, std::to_string(i));
      source.push_back(line);
    }
    std::string results[2];
    for (int fast = 0; fast < 2; ++fast) {
      qmtest::MemoryRun m;
      m.options.copyPath = {"cpy"};
      m.options.fastPath = fast != 0;
      m.memory.files["PROG.cbl"] = lines(source);
      m.memory.files["cpy/BOOK.cpy"] = lines({"           05  :P:-A PIC X.", "      * note", "           05  F-:P:",
                                              "                 PIC X(2)."});
      m.memory.files["cpy/SPAN.cpy"] = lines({"           05  SA PIC", "               X(3).", "           05  SB PIC X."});
      m.memory.files["cpy/NEST.cpy"] = lines({"           05  :P:-N PIC X.", "           COPY BOOK."});
      qm::Run& run = m.start();
      std::string field = "PROG.cbl";
      field.resize(40, ' ');
      run.reader.open(field);
      run.sourceStages.start();
      char r[80];
      while (run.sourceStages.readRecord(r)) results[fast].append(r, 80).push_back('\n');
      results[fast] += m.out.str();
    }
    ASSERT_EQ(results[1], results[0]) << lines(source);
  }
}

INSTANTIATE_TEST_SUITE_P(FastPaths, ExpandBothWays, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

}  // namespace
