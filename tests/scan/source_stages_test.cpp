// Case folding, bare copybooks and COPY expansion seen from a whole run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "scan/case_folder.h"
#include "scan/fixed_text.h"
#include "scan/copybook_mode.h"
#include "support/harness.h"

namespace {

using namespace qmtest;

std::string pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

std::vector<std::string> fold(const std::vector<std::string>& records) {
  qm::CaseFolder::State state;
  std::vector<std::string> out;
  for (const std::string& r : records) {
    std::string record = pad(r, 80);
    qm::CaseFolder::fold(record.data(), state);
    record.erase(record.find_last_not_of(' ') + 1);
    out.push_back(record);
  }
  return out;
}

TEST(FoldCase, WordsOutsideLiteralsAreUpperCased) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const std::string open72 = pad("           05 a pic x(90) value 'abc", 72);  // literal to column 72
  const std::string closed72 = pad("           05 a value 'ab", 71) + "'";        // quote in column 72
  const std::vector<Case> cases = {
      {{"       01  cust-rec.  05 a pic s9v99 comp-3 value 'abc'."},
       {"       01  CUST-REC.  05 A PIC S9V99 COMP-3 VALUE 'abc'."}},
      {{"      * a comment stays as written", "      d    display x."},
       {"      * a comment stays as written", "      d    display x."}},
      {{"           05 a value 'it''s' pic x.", "           display \"a'b\" x 'c\"d' y."},
       {"           05 A VALUE 'it''s' PIC X.", "           DISPLAY \"a'b\" X 'c\"d' Y."}},
      {{"000100     05 a.                                                        seq-area"},
       {"000100     05 A.                                                        seq-area"}},
      // A continued literal keeps its contents on the continuation record too.
      {{open72, "      -    'def' pic."},
       {"           05 A PIC X(90) VALUE 'abc", "      -    'def' PIC."}},
      // ... but a literal left open ends with its line when no continuation follows.
      {{open72, "           05 b."}, {"           05 A PIC X(90) VALUE 'abc", "           05 B."}},
      // A quote in column 72 followed by a quote after the continuation's own: doubled.
      {{closed72, "      -    ''cd' x"}, {"           05 A VALUE " + closed72.substr(22), "      -    ''cd' X"}},
      {{closed72, "      -    more"}, {"           05 A VALUE " + closed72.substr(22), "      -    MORE"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fold(c.in), c.out) << c.in[0];
}

// Records without a literal are folded a block at a time: every byte value but the quotes
// in columns 8-72, each as the table gives it; columns 1-7 and 73-80 as they were.
TEST(FoldCase, EveryByteOfARecordWithoutLiterals) {
  for (int start = 0; start < 256; start += 65) {
    std::string record(80, ' ');
    for (int k = 0; k < 65; ++k) {
      char c = static_cast<char>((start + k) % 256);
      if (c == '"' || c == '\'') c = 'q';
      record[7 + k] = c;
    }
    record.replace(72, 8, "abcdefgh");
    std::string expected = record;
    for (int k = 7; k < 72; ++k) expected[k] = qm::fixed::upper(expected[k]);
    qm::CaseFolder::State state;
    qm::CaseFolder::fold(record.data(), state);
    EXPECT_EQ(record, expected) << start;
  }
}

qm::RunOptions copybookOptions(const std::string& source) {
  qm::RunOptions options;
  options.source = source;
  options.copybook = true;
  return options;
}

std::string structureLine(const std::string& name, int size) {
  std::string n = std::to_string(size);
  return "   " + pad(name, 30) + " Structure (Max) size is " + std::string(5 - n.size(), ' ') + n + "\n";
}

std::string head(const std::string& source) {
  return banner() + "SOURCE FILE NAME?\n" + source + "\n";
}

// A bare copybook is read as DATA DIVISION text: no division warnings; entries that start
// below 01 are laid out under an 01 named after the file.
TEST(Copybook, EntriesBelow01GetARecordNamedAfterTheFile) {
  Files files = {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                 {"custrec.cpy", lines({"      * customer fields", "           05  CUST-ID    PIC 9(5).",
                                        "           05  CUST-NAME  PIC X(20).",
                                        // PICTURE at column 11 is an area-B word here
                                        "           05 CUST-FLAG", "          PIC X."})}};
  RunResult r = runInProcess(copybookOptions("custrec.cpy"), files);
  EXPECT_EQ(r.console, head("custrec.cpy") +
                           "custrec.cpy STARTS AT LEVEL 05 - LAID OUT UNDER 01 CUSTREC\n" +
                           structureLine("CUSTREC", 26) + "END OF INPUT REACHED\nEND OF RUN\n");
  EXPECT_EQ(r.exitCode, 0);
}

// The comment lines before the first entry are held back only up to a bound; past it they
// go on as they come, and the 01 still comes right before the first entry.
TEST(Copybook, ManyLeadingCommentLines) {
  std::vector<std::string> text(qm::CopybookMode::kMaxHeld + 500, "      * notes");
  text.push_back("           05  X PIC X(3).");
  Files files = {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")}, {"NOTES.cpy", lines(text)}};
  RunResult r = runInProcess(copybookOptions("NOTES.cpy"), files);
  EXPECT_EQ(r.console, head("NOTES.cpy") + "NOTES.cpy STARTS AT LEVEL 05 - LAID OUT UNDER 01 NOTES\n" +
                           structureLine("NOTES", 3) + "END OF INPUT REACHED\nEND OF RUN\n");
}

TEST(Copybook, CopybookWith01LevelsIsReadAsItStands) {
  Files files = {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                 {"TWO.cpy", lines({"       01  A-REC.", "           05  A-X PIC X(3).",
                                    "       01  B-REC PIC S9(7) COMP-3."})}};
  RunResult r = runInProcess(copybookOptions("TWO.cpy"), files);
  EXPECT_EQ(r.console, head("TWO.cpy") + structureLine("A-REC", 3) + structureLine("B-REC", 4) +
                           "END OF INPUT REACHED\nEND OF RUN\n");
}

TEST(Copybook, RecordNames) {
  EXPECT_EQ(qm::CopybookMode::recordName("app/cpy/CUSTREC.cpy"), "CUSTREC");
  EXPECT_EQ(qm::CopybookMode::recordName("cust_rec.v2.cpy"), "CUST-REC-V2");
  EXPECT_EQ(qm::CopybookMode::recordName(".cpy"), "-CPY");
  EXPECT_EQ(qm::CopybookMode::recordName(std::string(40, 'a')), std::string(30, 'A'));
}

TEST(FoldCase, LowerCaseProgramIsLaidOut) {
  Files files = {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                 {"LOWER.CBL", lines({"       identification division.", "       program-id. lower.", "       environment division.",
                                      "       data division.", "       working-storage section.",
                                      "       01  ws-rec.", "           05  ws-amt   pic s9(5)v99 comp-3.",
                                      "           05  ws-name  pic x(10) value 'mixed Case'.",
                                      "       procedure division.", "           display ws-name."})}};
  qm::RunOptions options;
  options.source = "LOWER.CBL";
  options.foldCase = true;
  RunResult r = runInProcess(options, files);
  EXPECT_EQ(r.console, head("LOWER.CBL") + structureLine("WS-REC", 14) + "END OF DATA DIVISION\n");
}

// The command line: -I folders first, then the folders of COBCPY.
TEST(CopyPath, CobcpyIsSearchedAfterTheIFolders) {
  Files files = {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                 {"PROG.CBL", lines({"       ID DIVISION.", "       ENVIRONMENT DIVISION.", "       DATA DIVISION.", "       WORKING-STORAGE SECTION.",
                                     "       COPY BOOK.", "       COPY OTHER.", "       PROCEDURE DIVISION.",
                                     "           STOP RUN."})},
                 {"a/BOOK.cpy", lines({"       01  BOOK-A PIC X(2)."})},
                 {"c/BOOK.cpy", lines({"       01  BOOK-C PIC X(3)."})},
                 {"c/OTHER.cpy", lines({"       01  OTHER-C PIC X(4)."})}};
  ::setenv("COBCPY", "b::c", 1);
  RunResult r = runBinary({"-I", "a", "PROG.CBL"}, files);
  ::unsetenv("COBCPY");
  // With a copy path the layout builder closes with its summary line (the counts of the
  // copybooks are the COPY stage's).
  const std::string summary = "RECORDS: 2 LAID OUT, 0 INCOMPLETE; COPYBOOKS: ";
  const std::size_t at = r.console.find(summary);
  ASSERT_NE(at, std::string::npos) << r.console;
  r.console.erase(at, r.console.find('\n', at) + 1 - at);
  EXPECT_EQ(r.console, head("PROG.CBL") + structureLine("BOOK-A", 2) + structureLine("OTHER-C", 4) +
                           "END OF DATA DIVISION\n");
  // Without a copy path the COPY sentences are passed over, each said on the console (where,
  // as the run knows the sentence's place).
  r = runBinary({"PROG.CBL"}, files);
  r.console = std::regex_replace(r.console, std::regex("AT LINE [0-9]+ "), "AT LINE n ");
  EXPECT_EQ(r.console, head("PROG.CBL") +
                           "COPYBOOK BOOK NOT EXPANDED, NO COPY PATH GIVEN - COPY AT LINE n OF PROG.CBL\n"
                           "COPYBOOK OTHER NOT EXPANDED, NO COPY PATH GIVEN - COPY AT LINE n OF PROG.CBL\n"
                           "RECORDS: 0 LAID OUT, 0 INCOMPLETE; COPYBOOKS: 0 EXPANDED, 2 MISSING; WARNINGS: 0\n"
                           "END OF DATA DIVISION\n");
}

}  // namespace
