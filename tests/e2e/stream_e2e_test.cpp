// The output stream end to end: the real binary with the trace hook HOOKDUMP.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "output/stream_fixture.h"
#include "support/harness.h"

using namespace qmtest;

namespace {

// Builds the expected console form of a warning. The count is right-aligned in ten places, so "5"
// gets nine spaces before it. A count longer than ten characters would wrap the unsigned
// subtraction and make the string constructor throw.
std::string diagnosticLine(const std::string& number, const std::string& count,
                           const std::string& text) {
  std::string line = "** " + number + " WARNING  at line " +
                     std::string(10 - count.size(), ' ') + count + "  " + text;
  // Pads to the full 132 columns, and would also cut a longer text there.
  line.resize(132, ' ');
  return line;
}

// In the "$" line ZAP plus 27 spaces fills the 30-column Key, which puts the V in column 40, the
// Subtype. The blank before ZAP is the Division, so the entry holds in every division.
const std::string kSource = lines({
    "      * FIRST",
    "       IDENTIFICATION DIVISION.",
    "      *$ " + std::string("ZAP").append(27, ' ') + "V",
    "       PROCEDURE DIVISION.",
    "       MAIN.",
    "           IF A, ZAP B ELSE GO TO MAIN.",
});

}  // namespace

TEST(StreamEndToEnd, TraceOfASmallProgram) {
  RunResult r = runBinary({"--hook", "HOOKDUMP", "DEMO.CBL"},
                          {{"STRTABLE.TXT", streamTable()}, {"DEMO.CBL", kSource}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, banner() + "SOURCE FILE NAME?\nDEMO.CBL\n" +
                           "Warning: no DATA DIVISION found\n" +
                           diagnosticLine("0203", "5", "No DATA DIVISION") + "\n" +
                           "END OF INPUT REACHED\nEND OF RUN\n");
  // A comment line opening the source: its line break carries the item as it starts,
  // all spaces (2105376) but for the indentation the formatter gives it. The "$" comment
  // line's break carries the blank item begun at the trailing spaces before it; the line
  // makes ZAP a verb for the rest of the run. GO makes TO lose its column 30.
  EXPECT_EQ(r.files["HOOKDUMP.TXT"],
            "CALL 1 COUNT 7 FIRST X\n"
            "1\tX\t \t \t2105376\t2105376\t2105376\t0\t\n"
            "2\t*\t \t \t66\t2105376\t7\t0\t* FIRST\n"
            "3\t \t \t \t1\t1\t0\t0\t\n"
            "4\tX\t \t \t14\t8\t0\t0\tIDENTIFICATION\n"
            "5\tP\t \t \t14\t8\t8\t0\tIDENTIFICATION\n"
            "6\t \t \t \t1\t22\t0\t0\t\n"
            "7\tW\t \t \t8\t23\t0\t0\tDIVISION\n"
            "CALL 2 COUNT 7 FIRST X\n"
            "1\tX\t \t \t0\t32\t0\t0\t\n"
            "2\t*\t \t \t66\t32\t7\t0\t*$ ZAP                           V\n"
            "3\t \t \t \t1\t1\t0\t0\t\n"
            "4\tX\t \t \t9\t8\t0\t0\tPROCEDURE\n"
            "5\tP\t \t \t9\t8\t8\t0\tPROCEDURE\n"
            "6\t \t \t \t1\t17\t0\t0\t\n"
            "7\tW\t \t \t8\t18\t0\t0\tDIVISION\n"
            "CALL 3 COUNT 3 FIRST  \n"
            "1\t \t \t \t1\t1\t0\t0\t\n"
            "2\tX\t \t \t4\t8\t0\t0\tMAIN\n"
            "3\tP\t \t \t4\t8\t8\t0\tMAIN\n"
            "CALL 4 COUNT 19 FIRST  \n"
            "1\t \t \t \t1\t1\t0\t0\t\n"
            "2\tW\t \t \t2\t12\t0\t0\tIF\n"
            "3\t \t \t \t1\t14\t0\t3\t\n"
            "4\tW\t \t \t1\t15\t0\t3\tA\n"
            "5\t,\t \t \t1\t16\t0\t3\t,\n"
            "6\tX\t \t \t1\t16\t0\t3\t,\n"
            "7\tT\t \t \t0\t16\t20\t3\t\n"
            "8\t \t \t \t1\t17\t0\t3\t\n"
            "9\tW\tV\t \t3\t18\t0\t3\tZAP\n"
            "10\t \t \t \t1\t21\t0\t3\t\n"
            "11\tW\t \t \t1\t22\t0\t3\tB\n"
            "12\t \t \t \t1\t23\t0\t3\t\n"
            "13\tW\t \t \t4\t24\t0\t0\tELSE\n"
            "14\t \t \t \t1\t28\t0\t3\t\n"
            "15\tW\tV\t \t2\t29\t0\t3\tGO\n"
            "16\t \t \t \t1\t31\t0\t3\t\n"
            "17\tW\t \t \t2\t32\t0\t3\tTO\n"
            "18\t \t \t \t1\t34\t0\t3\t\n"
            "19\tW\t \t \t4\t35\t0\t3\tMAIN\n"
            "CALL 5 COUNT 1 FIRST $\n"
            "1\t$\t \t \t1\t1\t0\t0\t\n");
}

// The line break before a comment line that follows a line ending in spaces: the scan began
// an item at those spaces (InputColumn 22, OutputColumn and Indent 0, Size 0, blank) before
// it read the comment line, and the comment item keeps that InputColumn. The end of input
// after the comment carries the same item.
TEST(StreamEndToEnd, LineBreakAfterTrailingSpacesCarriesTheBegunItem) {
  RunResult r = runBinary({"--hook", "HOOKDUMP", "T.CBL"},
                          {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                           {"T.CBL", lines({"       IDENTIFICATION DIVISION.",
                                            "       PROGRAM-ID. T.", "      * NOTE"})}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files["HOOKDUMP.TXT"],
            "CALL 1 COUNT 5 FIRST  \n"
            "1\t \t \t \t1\t1\t0\t0\t\n"
            "2\tX\t \t \t14\t8\t0\t0\tIDENTIFICATION\n"
            "3\tP\t \t \t14\t8\t8\t0\tIDENTIFICATION\n"
            "4\t \t \t \t1\t22\t0\t0\t\n"
            "5\tW\t \t \t8\t23\t0\t0\tDIVISION\n"
            "CALL 2 COUNT 3 FIRST  \n"
            "1\t \t \t \t1\t1\t0\t0\t\n"
            "2\tX\t \t \t10\t8\t0\t0\tPROGRAM-ID\n"
            "3\tP\t \t \t10\t8\t8\t0\tPROGRAM-ID\n"
            "CALL 3 COUNT 2 FIRST  \n"
            "1\t \t \t \t1\t19\t0\t0\t\n"
            "2\tW\t \t \t1\t20\t0\t0\tT\n"
            "CALL 4 COUNT 2 FIRST X\n"
            "1\tX\t \t \t0\t22\t0\t0\t\n"
            "2\t*\t \t \t66\t22\t7\t0\t* NOTE\n"
            "CALL 5 COUNT 0 FIRST $\n"
            "CALL 6 COUNT 1 FIRST $\n"
            "1\t$\t \t \t0\t22\t0\t0\t\n");
}

// QUIT reads ahead with the scan alone: the separator it passes on before the next word keeps
// the Subtype "J" that the QUIT keyword left (entry 3 of call 5); only a fetch clears it.
TEST(StreamEndToEnd, SeparatorAfterQuitKeepsItsSubtype) {
  RunResult r = runBinary(
      {"--hook", "HOOKDUMP", "Q.CBL"},
      {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
       {"Q.CBL", lines({"       PROCEDURE DIVISION.", "           PROC MAIN.", "           POSIT",
                        "           QUIT", "           ADMIT", "           ENDPOSIT",
                        "           EPROC"})}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.files["HOOKDUMP.TXT"],
            "CALL 1 COUNT 5 FIRST  \n"
            "1\t \t \t \t1\t1\t0\t0\t\n"
            "2\tX\t \t \t9\t8\t0\t0\tPROCEDURE\n"
            "3\tP\t \t \t9\t8\t8\t0\tPROCEDURE\n"
            "4\t \t \t \t1\t17\t0\t0\t\n"
            "5\tW\t \t \t8\t18\t0\t0\tDIVISION\n"
            "CALL 2 COUNT 5 FIRST  \n"
            "1\t \t \t \t1\t1\t0\t0\t\n"
            "2\t*\tJ\t \t66\t12\t7\t0\t/\n"
            "3\t \t \t \t1\t16\t0\t0\t\n"
            "4\tX\t \t \t4\t17\t8\t0\tMAIN\n"
            "5\tP\t \t \t4\t17\t8\t0\tMAIN\n"
            "CALL 3 COUNT 3 FIRST  \n"
            "1\t \t \t \t1\t0\t0\t0\t\n"
            "2\tX\t \t \t9\t1\t8\t0\tAAA-START\n"
            "3\tP\t \t \t9\t1\t8\t0\tAAA-START\n"
            "CALL 4 COUNT 4 FIRST  \n"
            "1\t \t \t \t1\t0\t0\t0\t\n"
            "2\t \t \t \t1\t1\t0\t0\t\n"
            "3\tX\tJ\tE\t9\t12\t8\t0\tABA-POSIT\n"
            "4\tP\tJ\tE\t9\t12\t8\t0\tABA-POSIT\n"
            "CALL 5 COUNT 8 FIRST  \n"
            "1\t \t \tE\t1\t0\t0\t0\t\n"
            "2\t \t \tE\t1\t1\t0\t0\t\n"
            "3\t \tJ\tE\t1\t1\t0\t0\t\n"
            "4\tW\tV\tE\t2\t12\t0\t0\tGO\n"
            "5\t \t \tE\t1\t0\t0\t0\t\n"
            "6\tW\t \tE\t2\t0\t0\t0\tTO\n"
            "7\t \t \tE\t1\t0\t0\t0\t\n"
            "8\tW\t \tE\t9\t0\t0\t0\tABA-ADMIT\n"
            "CALL 6 COUNT 6 FIRST  \n"
            "1\t \t \tE\t1\t0\t0\t0\t\n"
            "2\tW\tV\tE\t2\t12\t0\t0\tGO\n"
            "3\t \t \tE\t1\t0\t0\t0\t\n"
            "4\tW\t \tE\t2\t0\t0\t0\tTO\n"
            "5\t \t \tE\t1\t0\t0\t0\t\n"
            "6\tW\t \tE\t7\t0\t0\t0\tABA-END\n"
            "CALL 7 COUNT 2 FIRST X\n"
            "1\tX\t \tE\t9\t0\t8\t0\tABA-ADMIT\n"
            "2\tP\t \tE\t9\t0\t8\t0\tABA-ADMIT\n"
            "CALL 8 COUNT 4 FIRST  \n"
            "1\t \t \tE\t1\t0\t0\t0\t\n"
            "2\t \t \tE\t1\t1\t0\t0\t\n"
            "3\tX\tJ\tE\t7\t12\t8\t0\tABA-END\n"
            "4\tP\tJ\tE\t7\t12\t8\t0\tABA-END\n"
            "CALL 9 COUNT 5 FIRST  \n"
            "1\t \t \tE\t1\t0\t0\t0\t\n"
            "2\tX\t \tE\t1\t0\t0\t0\t\n"
            "3\t \t \tE\t1\t1\t0\t0\t\n"
            "4\tX\tJ\tE\t9\t12\t8\t0\tAAA-EPROC\n"
            "5\tP\tJ\tE\t9\t12\t8\t0\tAAA-EPROC\n"
            "CALL 10 COUNT 2 FIRST  \n"
            "1\t \t \tE\t1\t0\t0\t0\t\n"
            "2\tW\tV\tE\t4\t0\t0\t0\tEXIT\n"
            "CALL 11 COUNT 2 FIRST *\n"
            "1\t*\t \tE\t66\t0\t7\t0\t*\n"
            "2\t*\t \tE\t66\t0\t7\t0\t*\n"
            "CALL 12 COUNT 0 FIRST $\n"
            "CALL 13 COUNT 1 FIRST $\n"
            "1\t$\t \tE\t66\t0\t7\t0\t*\n");
}

// Words in lower or mixed case act as the same words in upper case: the vocabulary finds
// them (a word it does not hold as written is looked up in upper case), division headers,
// WORKING-STORAGE, the procedure translator's keywords and the formatter's word rules see
// them, and the hook receives their text as written. So the trace of a lower-case source is
// the trace of its upper-case form, but for the case of the texts; literals keep theirs.
TEST(StreamEndToEnd, LowerCaseWordsActAsTheirUpperCaseForms) {
  const std::vector<std::string> source = {
      "       identification division.",
      "       program-id. low.",
      "       environment division.",
      "       data division.",
      "       working-storage section.",
      "       01  cust-rec.",
      "           05  Cust-Id   pic 9(5) comp-3 value 'Ab'.",
      "       procedure division.",
      "           proc main.",
      "           while cust-id > 1 begin",
      "               if cust-id = 1 move 'Ab' to cust-id, go to Main",
      "               Else display 'x' Then stop run.",
      "           enditer",
      "           eproc"};
  std::vector<std::string> upperSource;
  for (const std::string& l : source) {
    std::string u;
    bool literal = false;
    for (char c : l) {
      if (c == '\'') literal = !literal;
      u += literal ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    upperSource.push_back(u);
  }
  const std::string table = projectFile("data/STRTABLE.TXT");
  RunResult lower = runBinary({"--hook", "HOOKDUMP", "LOW.CBL"},
                              {{"STRTABLE.TXT", table}, {"LOW.CBL", lines(source)}});
  RunResult upper = runBinary({"--hook", "HOOKDUMP", "LOW.CBL"},
                              {{"STRTABLE.TXT", table}, {"LOW.CBL", lines(upperSource)}});
  EXPECT_EQ(lower.exitCode, upper.exitCode);
  EXPECT_EQ(lower.console, upper.console);
  const std::string& dump = lower.files["HOOKDUMP.TXT"];
  ASSERT_FALSE(dump.empty());
  EXPECT_NE(dump.find("\tW\tV\t"), std::string::npos);  // verbs were found
  EXPECT_NE(dump.find("\tmove\n"), std::string::npos);   // text as written
  std::string folded;
  bool literal = false;
  for (char c : dump) {
    if (c == '\'') literal = !literal;
    if (c == '\n') literal = false;
    folded += literal ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  EXPECT_EQ(folded, upper.files["HOOKDUMP.TXT"]);
}

// The listing-control test stays case-sensitive: "eject" leaves its line ordinary, where
// EJECT makes it a comment line (a line break and a comment item).
TEST(StreamEndToEnd, ListingControlWordsOnlyInUpperCase) {
  const auto dumpOf = [](const std::string& word) {
    RunResult r = runBinary(
        {"--hook", "HOOKDUMP", "E.CBL"},
        {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
         {"E.CBL", lines({"       IDENTIFICATION DIVISION.", "           " + word})}});
    return r.files["HOOKDUMP.TXT"];
  };
  EXPECT_NE(dumpOf("EJECT").find("\t*\t"), std::string::npos);
  EXPECT_EQ(dumpOf("eject").find("\t*\t"), std::string::npos);
  EXPECT_NE(dumpOf("eject").find("\tW\t \t \t5\t12\t0\t0\teject\n"), std::string::npos);
}

// The hook argument is lower case with a second word, yet HOOKDUMP is still the program reached.
TEST(StreamEndToEnd, HookNameIsCalledInUpperCase) {
  RunResult r = runBinary({"--hook", "hookdump extra", "DEMO.CBL"},
                          {{"STRTABLE.TXT", streamTable()}, {"DEMO.CBL", kSource}});
  EXPECT_EQ(r.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; an
  // empty trace gives npos and fails.
  EXPECT_EQ(r.files["HOOKDUMP.TXT"].rfind("CALL 1 COUNT 7 FIRST X\n", 0), 0u);
}

// The first delivery ends before the PROCEDURE header, which the trace above shows in call 2. The
// console therefore goes from the file name straight to the error, without the DATA DIVISION
// warning or the closing lines.
TEST(StreamEndToEnd, UnknownHookEndsTheRunAtTheFirstDelivery) {
  RunResult r = runBinary({"--hook", "nosuch", "DEMO.CBL"},
                          {{"STRTABLE.TXT", streamTable()}, {"DEMO.CBL", kSource}});
  EXPECT_EQ(r.exitCode, 173);
  EXPECT_EQ(r.console, banner() + "SOURCE FILE NAME?\nDEMO.CBL\n" +
                           "\nFailed to find program NOSUCH\nRun time error number: 173\n");
  EXPECT_EQ(r.files.count("HOOKDUMP.TXT"), 0u);
}
