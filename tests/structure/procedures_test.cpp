// Procedure translation end to end: PROC, IPROC and RPROC through HOOKDUMP.TXT.
#include <gtest/gtest.h>

#include "structure/structure_fixture.h"

using namespace qmtest;

namespace {

const std::string kEnd = " [*] [*] $";  // the closing comment line, passed on once more, and the end

TEST(Procedures, InvertedReaderWordForWord) {
  TraceRun t = trace({"IPROC READER PROCBEGIN", "MOVE A TO B", "SREAD", "MOVE C TO D", "EPROC"});
  EXPECT_EQ(t.words,
            "[/] READER SECTION . AAA-START . GO TO AAA-JUMP-TABLE . AAA-0001 . "
            "MOVE A TO B MOVE 0002 TO A-DEFAULT-PSV . GO TO AAA-EPROC . AAA-0002 . "
            "MOVE C TO D MOVE 0003 TO A-DEFAULT-PSV . GO TO AAA-EPROC . AAA-JUMP-TABLE . "
            "IF A-DEFAULT-PSV < 1 OR > 0003 THEN MOVE 1 TO A-DEFAULT-PSV . "
            "GO TO AAA-0001 , AAA-0002 , AAA-0003 , DEPENDING ON A-DEFAULT-PSV . "
            "AAA-0003 . AAA-EPROC . EXIT ." + kEnd);
  EXPECT_EQ(t.diagnostics, "");
  EXPECT_NE(t.result.console.find("END OF RUN"), std::string::npos);
}

TEST(Procedures, PlainProcedureIsAParagraphAfterAFullStop) {
  TraceRun t = trace({"PROC MAIN.", "MOVE A TO B.", "EPROC"});
  EXPECT_EQ(t.words, "[/] MAIN . AAA-START . MOVE A TO B . AAA-EPROC . EXIT ." + kEnd);
}

TEST(Procedures, PlainProcedureIsASectionBeforeAKeyword) {
  TraceRun t = trace({"PROC MAIN", "WHILE A = 1 BEGIN", "MOVE A TO B", "ENDITER", "EPROC"});
  EXPECT_EQ(t.words,
            "[/] MAIN SECTION . AAA-START . ABA-WHILE . IF A = 1 THEN NEXT SENTENCE ELSE GO TO "
            "ABA-END . MOVE A TO B GO TO ABA-WHILE . ABA-END . AAA-EPROC . EXIT ." + kEnd);
}

TEST(Procedures, PsvNameAndThreadSubscriptEveryReference) {
  TraceRun t = trace({"IPROC R PSVNAME MY-PSV PSVTHREAD T", "SREAD", "EPROC"});
  EXPECT_EQ(t.words,
            "[/] R SECTION . AAA-START . GO TO AAA-JUMP-TABLE . AAA-0001 . "
            "MOVE 0002 TO MY-PSV ( T ) . GO TO AAA-EPROC . AAA-0002 . "
            "MOVE 0003 TO MY-PSV ( T ) . GO TO AAA-EPROC . AAA-JUMP-TABLE . "
            "IF MY-PSV ( T ) < 1 OR > 0003 THEN MOVE 1 TO MY-PSV ( T ) . "
            "GO TO AAA-0001 , AAA-0002 , AAA-0003 , DEPENDING ON MY-PSV ( T ) . "
            "AAA-0003 . AAA-EPROC . EXIT ." + kEnd);
}

TEST(Procedures, ResetStartsTheNextPerformanceAtTheFirstLabel) {
  TraceRun t = trace({"IPROC R PROCBEGIN", "MOVE A TO B", "RESET"});
  EXPECT_EQ(t.words,
            "[/] R SECTION . AAA-START . GO TO AAA-JUMP-TABLE . AAA-0001 . "
            "MOVE A TO B MOVE 1 TO A-DEFAULT-PSV . GO TO AAA-EPROC . AAA-JUMP-TABLE . "
            "IF A-DEFAULT-PSV < 1 OR > 0002 THEN MOVE 1 TO A-DEFAULT-PSV . "
            "GO TO AAA-0001 , AAA-0002 , DEPENDING ON A-DEFAULT-PSV . "
            "AAA-0002 . AAA-EPROC . EXIT ." + kEnd);
}

TEST(Procedures, RecursiveProcedureWithItsStackPointer) {
  TraceRun t = trace({"RPROC WALK PSVTHREAD SP", "RCALL", "RETURN", "EPROC"});
  EXPECT_EQ(t.words,
            "[/] WALK SECTION . AAA-START . ADD 1 TO SP . MOVE 1 TO A-DEFAULT-PSV ( SP ) . "
            "AAA-0001 . MOVE 0002 TO A-DEFAULT-PSV ( SP ) . GO TO AAA-START . AAA-0002 . "
            "GO TO AAA-JUMP-TABLE . AAA-JUMP-TABLE . SUBTRACT 1 FROM SP . "
            "IF SP < 1 GO TO AAA-EPROC . "
            "IF A-DEFAULT-PSV ( SP ) < 1 OR > 0003 THEN MOVE 1 TO A-DEFAULT-PSV ( SP ) . "
            "GO TO AAA-0001 , AAA-0002 , AAA-0003 , DEPENDING ON A-DEFAULT-PSV ( SP ) . "
            "AAA-0003 . AAA-EPROC . EXIT ." + kEnd);
  EXPECT_EQ(t.diagnostics, "");
}

TEST(Procedures, RecursiveProcedureWithoutStackPointerGetsTheDefaultOnce) {
  TraceRun t = trace({"RPROC WALK PROCBEGIN", "RCALL", "EPROC"});
  EXPECT_EQ(t.diagnostics, "0304");
  EXPECT_NE(t.words.find("AAA-START . ADD 1 TO A-DEFAULT-PTR . MOVE 1 TO A-DEFAULT-PSV ( A-DEFAULT-PTR ) ."),
            std::string::npos)
      << t.words;
  EXPECT_NE(t.words.find("SUBTRACT 1 FROM A-DEFAULT-PTR . IF A-DEFAULT-PTR < 1 GO TO AAA-EPROC ."),
            std::string::npos)
      << t.words;
}

TEST(Procedures, InvertedProcedureWithoutResumePointsHasTwoLabels) {
  TraceRun t = trace({"PROC FIRST.", "EPROC", "IPROC SECOND PROCBEGIN", "MOVE A TO B", "EPROC"});
  EXPECT_NE(t.words.find("MOVE A TO B MOVE 0002 TO B-DEFAULT-PSV . GO TO BAA-EPROC . BAA-JUMP-TABLE ."),
            std::string::npos)
      << t.words;
  EXPECT_NE(t.words.find("GO TO BAA-0001 , BAA-0002 , DEPENDING ON B-DEFAULT-PSV . BAA-0002 ."),
            std::string::npos)
      << t.words;
}

// Procedures named P1 to P37, each a paragraph with one statement.
std::vector<std::string> manyProcedures(int n) {
  std::vector<std::string> body;
  for (int i = 1; i <= n; ++i) {
    body.push_back("PROC P" + std::to_string(i) + ".");
    body.push_back("EPROC");
  }
  return body;
}

TEST(Procedures, LettersRunThroughTheAlphabetAndTheDigits) {
  TraceRun t = trace(manyProcedures(37));
  EXPECT_NE(t.words.find("P26 . ZAA-START . ZAA-EPROC"), std::string::npos);
  EXPECT_NE(t.words.find("P27 . 0AA-START . 0AA-EPROC"), std::string::npos);
  EXPECT_NE(t.words.find("P36 . 9AA-START . 9AA-EPROC"), std::string::npos);
  // Beyond the 36th: reported, and the letters start again.
  EXPECT_NE(t.words.find("P37 . AAA-START . AAA-EPROC"), std::string::npos);
  EXPECT_EQ(t.diagnostics, "0120");
}

TEST(Procedures, PseudoInputOutputInAPlainProcedureIsReportedAndDropped) {
  TraceRun t = trace({"PROC MAIN.", "MOVE A TO B", "SREAD", "EPROC"});
  EXPECT_EQ(t.diagnostics, "0320");
  EXPECT_EQ(t.words, "[/] MAIN . AAA-START . MOVE A TO B . AAA-EPROC . EXIT ." + kEnd);
}

TEST(Procedures, SubcommandDirectlyInTheBodyIsDropped) {
  TraceRun t = trace({"PROC MAIN.", "MOVE A TO B", "ADMIT BEGIN", "EPROC"});
  EXPECT_EQ(t.diagnostics, "0314 0314");
  EXPECT_EQ(t.words, "[/] MAIN . AAA-START . MOVE A TO B . AAA-EPROC . EXIT ." + kEnd);
}

TEST(Procedures, InvalidItemBeforeTheName) {
  TraceRun t = trace({"PROC 'LIT' MAIN.", "EPROC"});
  EXPECT_EQ(t.diagnostics, "0306");
  EXPECT_EQ(t.words,
            "[/] [****** INVALID ITEM 'LIT' IGNORED] MAIN . AAA-START . AAA-EPROC . EXIT ." + kEnd);
}

TEST(Procedures, EndOfProcedureAmongTheHeaderOptions) {
  TraceRun t = trace({"IPROC R PSVNAME P1", "EPROC"});
  EXPECT_EQ(t.diagnostics, "0305");
  EXPECT_EQ(t.words,
            "[/] R SECTION . AAA-START . MOVE 0001 TO P1 . GO TO AAA-EPROC . AAA-JUMP-TABLE . "
            "IF P1 < 1 OR > 0001 THEN MOVE 1 TO P1 . GO TO AAA-0001 , DEPENDING ON P1 . "
            "AAA-0001 . AAA-EPROC . EXIT ." + kEnd);
}

// The end of input in each part of a procedure: in the header the main loop ends with its
// message; in the body the exit code is generated and the run ends quietly.
TEST(Procedures, EndOfInputInTheHeader) {
  struct Case {
    std::vector<std::string> body;
    std::string diagnostics;
    std::string words;
  } cases[] = {
      {{"PROC"}, "0302", "[/] $"},
      {{"PROC MAIN"}, "0302", "[/] MAIN $"},
      {{"IPROC R."}, "0302", "[/] R . AAA-START . $"},
      // The comment lines come after the end signal: the hook has already had its last call.
      {{"IPROC R PSVNAME"}, "0302", "[/] R SECTION . AAA-START . $"},
  };
  for (const Case& c : cases) {
    TraceRun t = trace(c.body);
    EXPECT_EQ(t.diagnostics, c.diagnostics) << c.body[0];
    EXPECT_EQ(t.words, c.words) << c.body[0];
    EXPECT_NE(t.result.console.find("END OF INPUT REACHED\nEND OF RUN\n"), std::string::npos)
        << c.body[0];
  }
}

TEST(Procedures, EndOfInputInTheBody) {
  TraceRun t = trace({"PROC MAIN.", "MOVE A TO B"});
  EXPECT_EQ(t.diagnostics, "0302");
  // The exit code follows the end signal, so the hook receives none of it.
  EXPECT_EQ(t.words, "[/] MAIN . AAA-START . MOVE A TO B $");
  EXPECT_EQ(t.result.console.find("END OF INPUT REACHED"), std::string::npos);
  EXPECT_NE(t.result.console.find("END OF RUN"), std::string::npos);
}

}  // namespace
