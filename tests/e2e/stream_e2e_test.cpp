// The output stream end to end: the real binary with the trace hook HOOKDUMP.
#include <gtest/gtest.h>

#include <string>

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

// COUNT gives the number of rows that follow and FIRST repeats the Type of row 1. In a word's row
// the size comes before the source column: ZAP is 3 long and starts in column 18.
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
  // line makes ZAP a verb for the rest of the run. GO makes TO lose its column 30.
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
            "1\tX\t \t \t1\t31\t0\t0\t.\n"
            "2\t*\t \t \t66\t31\t7\t0\t*$ ZAP                           V\n"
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
