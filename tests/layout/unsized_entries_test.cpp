// Nothing is lost without a word: through the real binary, each construct the rules cannot
// lay out as written gives its console line (file, line, item, what was assumed), the sizes
// it gives, and an INCOMPLETE record with "complete": false and its notes in the JSON; what the
// rules do size (lower-case entries, level-78 constants under mf, EXEC blocks) gives no line.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "layout/json_check.h"
#include "support/harness.h"

namespace {

using qmtest::json::Parser;
using qmtest::json::Value;

std::string program(const std::vector<std::string>& data) {
  std::vector<std::string> src{"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. T.",
                               "       ENVIRONMENT DIVISION.", "       DATA DIVISION.",
                               "       WORKING-STORAGE SECTION."};
  // Each entry from column 8, or from column 1 when it is written with its first seven.
  for (const std::string& d : data) src.push_back(d.rfind("       ", 0) == 0 ? d : "       " + d);
  src.push_back("       PROCEDURE DIVISION.");
  src.push_back("           STOP RUN.");
  return qmtest::lines(src);
}

// The console between the echoed file name and END OF DATA DIVISION, with the line numbers
// taken out (the place is the run's, Run::sentencePosition).
std::string shown(const std::string& console) {
  std::string c = console.substr(console.find("T.CBL\n") + 6);
  c = c.substr(0, c.find("END OF DATA DIVISION\n"));
  return std::regex_replace(c, std::regex("AT LINE [0-9]+ "), "AT LINE n ");
}

struct Row {
  const char* what;
  std::vector<std::string> data;
  std::vector<std::string> args;  // before the source's name
  std::string console;            // shown(): what the run says
  std::map<std::string, long> sizes;
  std::map<std::string, bool> complete;  // JSON "complete" of these records
};

TEST(UnsizedEntries, EachIsSaidSizedAndMarked) {
  const std::string summary1w =
      "RECORDS: 1 LAID OUT, 1 INCOMPLETE; COPYBOOKS: 0 EXPANDED, 0 MISSING; WARNINGS: 1\n";
  const std::vector<Row> rows = {
      {"lower-case entries without options: keywords in any case, names as written",
       {"01  cust-rec.", "    05  cust-id   pic 9(5).", "    05  cust-amt  Pic S9(5)V99 Comp-3.",
        "    05  cust-tab  occurs 2 times.", "        10  cust-ch  pic x(3)."},
       {},
       "   cust-rec                       Structure (Max) size is    15\n",
       {{"cust-rec", 15}},
       {{"cust-rec", true}}},
      {"BINARY-LONG under the default rules: sized as GnuCOBOL does",
       {"01  R.", "    05  A  BINARY-LONG.", "    05  B  PIC X."},
       {},
       "USAGE BINARY-LONG NOT IN THE CLASSIC RULES, SIZED AS GNUCOBOL SIZES IT (4 BYTES) - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     5\n"
       "   R IS INCOMPLETE - A: USAGE BINARY-LONG NOT IN THE CLASSIC RULES, SIZED AS GNUCOBOL SIZES IT (4 BYTES)\n" +
           summary1w,
       {{"R", 5}},
       {{"R", false}}},
      {"COMP-0: no rules here size it",
       {"01  R.", "    05  A  PIC 9(4) COMP-0."},
       {"--rules", "mf"},
       "USAGE COMP-0 NOT IN THE MF RULES, TAKEN AS DISPLAY - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     4\n"
       "   R IS INCOMPLETE - A: USAGE COMP-0 NOT IN THE MF RULES, TAKEN AS DISPLAY\n" + summary1w,
       {{"R", 4}},
       {{"R", false}}},
      {"COMP-6 under rules without it (ibm): sized as GnuCOBOL does",
       {"01  R.", "    05  A  PIC 9(5) COMP-6."},
       {"--rules", "ibm"},
       "USAGE COMP-6 NOT IN THE IBM RULES, SIZED AS GNUCOBOL SIZES IT (3 BYTES) - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     3\n"
       "   R IS INCOMPLETE - A: USAGE COMP-6 NOT IN THE IBM RULES, SIZED AS GNUCOBOL SIZES IT (3 BYTES)\n" +
           summary1w,
       {{"R", 3}},
       {{"R", false}}},
      {"a PICTURE with an unclosed parenthesis",
       {"01  R.", "    05  A  PIC X(5.", "    05  B  PIC X."},
       {},
       "PICTURE X(5 HAS NO CLOSING PARENTHESIS, TAKEN AS X(5) - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     6\n"
       "   R IS INCOMPLETE - A: PICTURE X(5 HAS NO CLOSING PARENTHESIS, TAKEN AS X(5)\n" + summary1w,
       {{"R", 6}},
       {{"R", false}}},
      {"a repeat count that is a name, no constant's",
       {"01  R.", "    05  A  PIC X(WS-LEN)."},
       {},
       "REPEAT COUNT WS-LEN IN PICTURE X(WS-LEN) IS NO KNOWN CONSTANT, TAKEN AS 1 - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     1\n"
       "   R IS INCOMPLETE - A: REPEAT COUNT WS-LEN IN PICTURE X(WS-LEN) IS NO KNOWN CONSTANT, TAKEN AS 1\n" +
           summary1w,
       {{"R", 1}},
       {{"R", false}}},
      {"a repeat count that names a level-78 constant (mf): its value, nothing to say",
       {"78  WS-LEN VALUE 10.", "01  R.", "    05  A  PIC X(WS-LEN).", "    78  WS-TWO VALUE 2.",
        "    05  B  PIC 9(WS-TWO)."},
       {"--rules", "mf"},
       "   R                              Structure (Max) size is    12\n",
       {{"R", 12}},
       {{"R", true}}},
      {"VALUE on an elementary item without PICTURE",
       {"01  R.", "    05  A  VALUE 'ABC'.", "    05  G  VALUE SPACES.", "        10  G1  PIC X(2)."},
       {},
       "VALUE WITHOUT PICTURE, SIZE TAKEN AS 0 - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     2\n"
       "   R IS INCOMPLETE - A: VALUE WITHOUT PICTURE, SIZE TAKEN AS 0\n" + summary1w,
       {{"R", 2}},
       {{"R", false}}},
      {"SIGN SEPARATE on an unsigned picture",
       {"01  R.", "    05  A  PIC 9(3) SIGN LEADING SEPARATE."},
       {},
       "SIGN SEPARATE ON AN UNSIGNED PICTURE, NO SIGN BYTE TAKEN - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     3\n"
       "   R IS INCOMPLETE - A: SIGN SEPARATE ON AN UNSIGNED PICTURE, NO SIGN BYTE TAKEN\n" + summary1w,
       {{"R", 3}},
       {{"R", false}}},
      {"RENAMES of what the record does not hold (mf places it, the builder says so)",
       {"01  R.", "    05  A  PIC X(3).", "66  R1 RENAMES A THRU NONE."},
       {"--rules", "mf"},
       "RENAMES OBJECT NONE NOT FOUND, SIZE TAKEN AS 0 - R1 AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     3\n"
       "   R IS INCOMPLETE - R1: RENAMES OBJECT NONE NOT FOUND, SIZE TAKEN AS 0\n" + summary1w,
       {{"R", 3}},
       {{"R", false}}},
      // decided: mend 10 of the original rules, an entry whose level number and name stand in
      // area A is laid out whole, and said.
      {"a level number and its name both in area A: one entry, said so",
       {"01  R.", "       5 A PIC X(2).", "         05 B PIC X."},
       {},
       "NAME IN AREA A AFTER LEVEL 5, TAKEN AS ONE ENTRY - A AT LINE n OF T.CBL\n"
       "   R                              Structure (Max) size is     3\n"
       "   R IS INCOMPLETE - A: NAME IN AREA A AFTER LEVEL 5, TAKEN AS ONE ENTRY\n" + summary1w,
       {{"R", 3}},
       {{"R", false}}},
      {"a COPY without a copy path: the record that holds it is incomplete",
       {"01  CUST-REC.", "    05  CUST-ID PIC 9(5).", "    COPY CUSTREC.", "01  OTHER PIC X."},
       {},
       "COPYBOOK CUSTREC NOT EXPANDED, NO COPY PATH GIVEN - COPY AT LINE n OF T.CBL\n"
       "   CUST-REC                       Structure (Max) size is     5\n"
       "   CUST-REC IS INCOMPLETE - COPYBOOK CUSTREC NOT EXPANDED, NO COPY PATH GIVEN\n"
       "   OTHER                          Structure (Max) size is     1\n"
       "RECORDS: 2 LAID OUT, 1 INCOMPLETE; COPYBOOKS: 0 EXPANDED, 1 MISSING; WARNINGS: 0\n",
       {{"CUST-REC", 5}, {"OTHER", 1}},
       {{"CUST-REC", false}, {"OTHER", true}}},
      {"EXEC SQL INCLUDE on three lines, not expanded",
       {"01  W.", "    05  W1 PIC X.", "    EXEC SQL", "      INCLUDE SQLCA", "    END-EXEC."},
       {},
       "SQL MEMBER SQLCA NOT EXPANDED, NO COPY PATH GIVEN - EXEC SQL INCLUDE AT LINE n OF T.CBL\n"
       "   W                              Structure (Max) size is     1\n"
       "   W IS INCOMPLETE - SQL MEMBER SQLCA NOT EXPANDED, NO COPY PATH GIVEN\n"
       "RECORDS: 1 LAID OUT, 1 INCOMPLETE; COPYBOOKS: 0 EXPANDED, 1 MISSING; WARNINGS: 0\n",
       {{"W", 1}},
       {{"W", false}}},
      // decided: mend 10 of the original rules, EXEC blocks are no entries.
      {"EXEC blocks take no storage; words after END-EXEC begin an entry",
       {"01  A.", "    05  A1 PIC X(2).", "    EXEC SQL DECLARE C1 CURSOR FOR", "      SELECT X FROM T",
        "    END-EXEC", "01  B.", "    05  B1 PIC X(3).", "    EXEC SQL WHENEVER SQLERROR", "    CONTINUE.",
        "      END-EXEC 05 B2 PIC X."},
       {},
       "   A                              Structure (Max) size is     2\n"
       "   B                              Structure (Max) size is     4\n",
       {{"A", 2}, {"B", 4}},
       {{"A", true}, {"B", true}}},
      {"REPLACE not applied: the records collected while it is in force are marked (not an "
       "elementary 01 read before it)",
       {"01  A PIC X.", "REPLACE ==X== BY ==Y==.", "01  B PIC X.", "01  C PIC X.", "REPLACE OFF.",
        "01  D PIC X."},
       {},
       "REPLACE STATEMENT NOT APPLIED - REPLACE AT LINE n OF T.CBL\n"
       "   A                              Structure (Max) size is     1\n"
       "   B                              Structure (Max) size is     1\n"
       "   B IS INCOMPLETE - REPLACE AT LINE n OF T.CBL NOT APPLIED\n"
       "   C                              Structure (Max) size is     1\n"
       "   C IS INCOMPLETE - REPLACE AT LINE n OF T.CBL NOT APPLIED\n"
       "   D                              Structure (Max) size is     1\n"
       "RECORDS: 4 LAID OUT, 2 INCOMPLETE; COPYBOOKS: 0 EXPANDED, 0 MISSING; WARNINGS: 1\n",
       {{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}},
       {{"A", true}, {"B", false}, {"C", false}, {"D", true}}},
  };
  for (const Row& r : rows) {
    std::vector<std::string> args = r.args;
    args.insert(args.end(), {"--json", "T.JSON", "T.CBL"});
    const qmtest::RunResult run = qmtest::runBinary(
        args, {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")}, {"T.CBL", program(r.data)}});
    EXPECT_EQ(run.exitCode, 0) << r.what;
    EXPECT_EQ(shown(run.console), r.console) << r.what;
    const Value doc = Parser(run.files.at("T.JSON")).parse();
    std::map<std::string, long> sizes;
    for (const Value& rec : doc.get("records")->items) {
      sizes[rec.get("name")->text] = static_cast<long>(rec.get("size")->integer);
      const auto c = r.complete.find(rec.get("name")->text);
      if (c == r.complete.end()) continue;
      EXPECT_EQ(rec.get("complete")->boolean, c->second) << r.what << ": " << c->first;
      EXPECT_EQ(rec.get("notes")->items.empty(), c->second) << r.what << ": " << c->first;
      for (const Value& n : rec.get("notes")->items) EXPECT_EQ(n.get("file")->text, "T.CBL") << r.what;
    }
    EXPECT_EQ(sizes, r.sizes) << r.what;
  }
}

// The COPY stage's note gives the reason: the record says why its copybook is missing.
TEST(UnsizedEntries, ACopybookNotFoundNamesItsRecord) {
  const qmtest::RunResult run = qmtest::runBinary(
      {"-I", "books", "--csv", "T.CSV", "T.CBL"},
      {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")},
       {"T.CBL", program({"01  CUST-REC.", "    05  CUST-ID PIC 9(5).", "    COPY CUSTADDR."})},
       {"books/OTHER.cpy", "      * nothing\n"}});
  const std::string c = shown(run.console);
  EXPECT_NE(c.find("   CUST-REC IS INCOMPLETE - COPYBOOK CUSTADDR NOT"), std::string::npos) << c;
  EXPECT_NE(c.find("RECORDS: 1 LAID OUT, 1 INCOMPLETE; COPYBOOKS: "), std::string::npos) << c;
  // Every CSV line of the record carries its state and notes.
  const std::string& csv = run.files.at("T.CSV");
  EXPECT_NE(csv.find(",0,0,false,T.CBL:"), std::string::npos) << csv;
}

// A run that lays out no record leaves no report of an earlier run behind.
TEST(UnsizedEntries, NoRecordRemovesAnEarlierReport) {
  const qmtest::RunResult run = qmtest::runBinary(
      {"T.CBL"}, {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")},
                  {"T.CBL", program({"77  W PIC X."})},
                  {"RECTABLE.DAT", "an earlier run's report\r"}});
  EXPECT_EQ(shown(run.console), "RECTABLE.DAT OF AN EARLIER RUN REMOVED, NO RECORD LAID OUT\n");
  EXPECT_EQ(run.files.count("RECTABLE.DAT"), 0u);
  // In an in-memory folder too; and without an earlier report nothing is said.
  qm::RunOptions o;
  o.source = "T.CBL";
  qmtest::RunResult mem = qmtest::runInProcess(
      o, {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")}, {"T.CBL", program({"77  W PIC X."})},
          {"RECTABLE.DAT", "old"}});
  EXPECT_EQ(mem.files.count("RECTABLE.DAT"), 0u);
  mem = qmtest::runInProcess(o, {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")},
                                 {"T.CBL", program({"77  W PIC X."})}});
  EXPECT_EQ(mem.console.find("REMOVED"), std::string::npos);
}

}  // namespace
