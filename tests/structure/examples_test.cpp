// The programs in the notation under examples/, translated with the shipped vocabulary.
#include <gtest/gtest.h>

#include "structure/structure_fixture.h"

using namespace qmtest;

namespace {

// Each example is translated once and judged by three independent checks. They are all EXPECTs, so
// one failing program or fragment does not hide the others.
TEST(StructuredExamples, TranslateWithoutDiagnostics) {
  struct Example {
    const char* file;
    // Matched as plain substrings, so spacing must be exact: one space between tokens, with full
    // stops, commas and parentheses standing as tokens of their own, as in "WS-PSV ( WS-SP ) .".
    std::vector<std::string> fragments;
  } examples[] = {
      {"STRUCT-READER.CBL",
       {"NEXT-WORD SECTION . AAA-START . GO TO AAA-JUMP-TABLE . AAA-0001 .",
        "MOVE 0002 TO WS-READER-STATE . GO TO AAA-EPROC . AAA-0002 . GO TO ABA-WHILE . ABA-END .",
        "GO TO AAA-0001 , AAA-0002 , AAA-0003 , DEPENDING ON WS-READER-STATE ."}},
      {"STRUCT-SELECT.CBL",
       {"IF WS-NUMBER > 9 GO TO ABA-TEST-0002 . ABA-CASE-0002 .",
        "ABA-TEST-0003 . DISPLAY WS-NUMBER \" HAS THREE DIGITS\" . ABA-TEST-0004 . ABA-END . "
        "ABB-SELECT . IF WS-NUMBER > 100 THEN NEXT SENTENCE ELSE GO TO ABB-TEST-0001 ."}},
      {"STRUCT-POSIT.CBL",
       {"ABA-SEARCH-POSIT . ACA-POSIT . IF WS-WANTED = SPACES GO TO ACA-ADMIT .",
        "IF WS-CODE ( WS-INDEX ) = WS-WANTED GO TO ABA-SEARCH-ADMIT .",
        "GO TO ABA-SEARCH-END . ABA-SEARCH-ADMIT ."}},
      {"STRUCT-NESTED.CBL",
       {"ACA-UNTIL . IF WS-COLUMN > 4 THEN GO TO ACA-END .", "ABB-SEQUENCE ."}},
      {"STRUCT-RECURSIVE.CBL",
       {"COUNTDOWN SECTION . AAA-START . ADD 1 TO WS-SP . MOVE 1 TO WS-PSV ( WS-SP ) .",
        "MOVE 0002 TO WS-PSV ( WS-SP ) . GO TO AAA-START . AAA-0002 .",
        "DISPLAY \"BOTTOM\" GO TO AAA-JUMP-TABLE .", "IF WS-SP < 1 GO TO AAA-EPROC ."}},
  };
  const std::string table = projectFile("data/STRTABLE.TXT");
  for (const Example& e : examples) {
    TraceRun t = traceSource(projectFile(std::string("examples/") + e.file), table);
    EXPECT_EQ(t.diagnostics, "") << e.file;
    // The two lines must follow each other directly, so a run that stops early fails here even if
    // it reported no diagnostics.
    EXPECT_NE(t.result.console.find("END OF INPUT REACHED\nEND OF RUN\n"), std::string::npos)
        << e.file;
    // Every search starts at the beginning of the words, so the order of fragments is not checked;
    // sequence is only proved inside one fragment.
    for (const std::string& f : e.fragments)
      EXPECT_NE(t.words.find(f), std::string::npos) << e.file << ": " << f << "\n" << t.words;
  }
}

}  // namespace
