// Structured commands end to end: WHILE, UNTIL, SELECT, POSIT, SEQUENCE and QUIT inside a
// plain procedure, read back through HOOKDUMP.TXT.
#include <gtest/gtest.h>

#include "structure/structure_fixture.h"

using namespace qmtest;

namespace {

const std::string kStart = "[/] MAIN . AAA-START . ";
const std::string kExit = "AAA-EPROC . EXIT . [*] [*] $";

// The body of PROC MAIN, ended by EPROC.
TraceRun inMain(std::vector<std::string> body) {
  body.insert(body.begin(), "PROC MAIN.");
  body.push_back("EPROC");
  return trace(body);
}

// The words between the procedure start and its exit code.
std::string between(const TraceRun& t) {
  const std::string& w = t.words;
  if (w.rfind(kStart, 0) != 0) return "missing start: " + w;
  std::size_t end = w.rfind(kExit);
  if (end == std::string::npos || end + kExit.size() != w.size()) return "missing exit: " + w;
  std::string mid = w.substr(kStart.size(), end - kStart.size());
  while (!mid.empty() && mid.back() == ' ') mid.pop_back();
  return mid;
}

TEST(Structures, WhileAndUntil) {
  EXPECT_EQ(between(inMain({"WHILE A = 1 BEGIN", "MOVE A TO B", "ENDITER"})),
            "ABA-WHILE . IF A = 1 THEN NEXT SENTENCE ELSE GO TO ABA-END . MOVE A TO B "
            "GO TO ABA-WHILE . ABA-END .");
  EXPECT_EQ(between(inMain({"UNTIL A = 1 BEGIN", "MOVE A TO B", "FI"})),
            "ABA-UNTIL . IF A = 1 THEN GO TO ABA-END . MOVE A TO B GO TO ABA-UNTIL . ABA-END .");
}

TEST(Structures, NestingPrefixesAndAStatementLeftOpen) {
  TraceRun t = inMain({"WHILE A BEGIN", "MOVE A TO B", "UNTIL C BEGIN", "MOVE C TO D", "FI",
                       "MOVE E TO F", "ENDITER", "SEQUENCE", "MOVE G TO H", "ENDSEQ"});
  EXPECT_EQ(between(t),
            "ABA-WHILE . IF A THEN NEXT SENTENCE ELSE GO TO ABA-END . MOVE A TO B . "
            "ACA-UNTIL . IF C THEN GO TO ACA-END . MOVE C TO D GO TO ACA-UNTIL . ACA-END . "
            "MOVE E TO F GO TO ABA-WHILE . ABA-END . "
            "ABB-SEQUENCE . MOVE G TO H . ABB-END .");
  EXPECT_EQ(t.diagnostics, "");
}

TEST(Structures, StructureHeadersAndLabelsCarryMarkE) {
  TraceRun t = inMain({"MOVE A TO B", "WHILE A BEGIN", "ENDITER"});
  std::vector<DumpCall> calls = parseDump(t.dump);
  std::string marks;
  for (const DumpCall& c : calls)
    for (const DumpEntry& e : c.entries)
      if (e.type == 'W' || e.type == 'P') marks += e.text + ":" + (e.mark == ' ' ? '_' : e.mark) + " ";
  EXPECT_NE(marks.find("MOVE:_ A:_ TO:_ B:_ ABA-WHILE:E IF:E A:E"), std::string::npos) << marks;
  EXPECT_NE(marks.find("ABA-END:E"), std::string::npos) << marks;
}

// The fields of generated items as the emitters set them.
TEST(Structures, GeneratedItemFields) {
  TraceRun t = inMain({"WHILE A BEGIN", "ENDITER"});
  std::vector<DumpEntry> all;
  for (const DumpCall& c : parseDump(t.dump)) all.insert(all.end(), c.entries.begin(), c.entries.end());
  auto find = [&](const std::string& text, char type, int nth = 0) -> DumpEntry {
    for (const DumpEntry& e : all)
      if (e.text == text && e.type == type && nth-- == 0) return e;
    ADD_FAILURE() << "no " << type << " " << text;
    return {};
  };
  DumpEntry header = find("ABA-WHILE", 'P');
  EXPECT_EQ(header.mark, 'E');
  EXPECT_EQ(header.size, 9);
  EXPECT_EQ(header.outputColumn, 8);
  EXPECT_EQ(header.indent, 0);
  DumpEntry go = find("GO", 'W');  // after a generated separator: InputColumn raised to 12
  EXPECT_EQ(go.subtype, 'V');
  EXPECT_EQ(go.inputColumn, 12);
  EXPECT_EQ(go.size, 2);
  DumpEntry to = find("TO", 'W');  // not looked up; no fixed column after GO
  EXPECT_EQ(to.subtype, ' ');
  EXPECT_EQ(to.inputColumn, 0);
  EXPECT_EQ(to.outputColumn, 0);
  DumpEntry label = find("ABA-END", 'W');
  EXPECT_EQ(label.mark, 'E');
  EXPECT_EQ(label.size, 7);
  EXPECT_EQ(label.outputColumn, 0);
  DumpEntry word = find("IF", 'W');  // looked up again in the vocabulary
  EXPECT_EQ(word.subtype, 'V');
  EXPECT_EQ(word.inputColumn, 0);
  DumpEntry closing = find("*", '*');
  EXPECT_EQ(closing.size, 66);
  EXPECT_EQ(closing.outputColumn, 7);
  EXPECT_EQ(closing.subtype, ' ');
}

TEST(Structures, LabelsAndTheSixteenCharacterCut) {
  EXPECT_EQ(between(inMain({":LOOP WHILE A BEGIN", "ENDITER"})),
            "ABA-LOOP-WHILE . IF A THEN NEXT SENTENCE ELSE GO TO ABA-LOOP-END . "
            "GO TO ABA-LOOP-WHILE . ABA-LOOP-END .");
  EXPECT_EQ(between(inMain({":ABCDEFGHIJKLMNOPQRSTUVWXYZ SEQUENCE", "ENDSEQ"})),
            "ABA-ABCDEFGHIJKLMNO-SEQUENCE . ABA-ABCDEFGHIJKLMNO-END .");
  // The label belongs to the next structure only.
  EXPECT_EQ(between(inMain({":ONE SEQUENCE", "ENDSEQ", "SEQUENCE", "ENDSEQ"})),
            "ABA-ONE-SEQUENCE . ABA-ONE-END . ABB-SEQUENCE . ABB-END .");
}

TEST(Structures, SelectWithTwoCasesAndOtherwise) {
  TraceRun t = inMain({"SELECT", "CASE A = 1 BEGIN MOVE 1 TO B", "CASE A = 2 BEGIN MOVE 2 TO B",
                       "OTHERWISE MOVE 3 TO B", "ENDSELECT"});
  EXPECT_EQ(between(t),
            "ABA-SELECT . IF A = 1 THEN NEXT SENTENCE ELSE GO TO ABA-TEST-0001 . ABA-CASE-0001 . "
            "MOVE 1 TO B GO TO ABA-END . ABA-TEST-0001 . "
            "IF A = 2 THEN NEXT SENTENCE ELSE GO TO ABA-TEST-0002 . ABA-CASE-0002 . "
            "MOVE 2 TO B GO TO ABA-END . ABA-TEST-0002 . "
            "MOVE 3 TO B . ABA-TEST-0003 . ABA-END .");
  EXPECT_EQ(t.diagnostics, "");
}

TEST(Structures, SelectCaseForms) {
  struct Case {
    std::vector<std::string> body;
    std::string words;
  } cases[] = {
      {{"SELECT", "UNLESS A = 1 BEGIN MOVE 1 TO B", "ENDSELECT"},
       "ABA-SELECT . IF A = 1 GO TO ABA-TEST-0001 . ABA-CASE-0001 . MOVE 1 TO B . "
       "ABA-TEST-0001 . ABA-END ."},
      {{"SELECT", "OTHERWISE MOVE 1 TO B", "ENDSELECT"},
       "ABA-SELECT . MOVE 1 TO B . ABA-TEST-0001 . ABA-END ."},
      {{"SELECT", "CASE BEGIN MOVE 1 TO B", "FI"},
       "ABA-SELECT . MOVE 1 TO B . ABA-TEST-0001 . ABA-END ."},
      {{"SELECTCASE A = 1 BEGIN MOVE 1 TO B", "ENDSELECT"},
       "ABA-SELECT . IF A = 1 THEN NEXT SENTENCE ELSE GO TO ABA-TEST-0001 . ABA-CASE-0001 . "
       "MOVE 1 TO B . ABA-TEST-0001 . ABA-END ."},
      // Items before the first word of a condition go out ahead of the IF.
      {{"SELECT", "CASE 'X' = A BEGIN", "ENDSELECT"},
       "ABA-SELECT . 'X' = IF A THEN NEXT SENTENCE ELSE GO TO ABA-TEST-0001 . ABA-CASE-0001 . "
       "ABA-TEST-0001 . ABA-END ."},
      {{"SELECT", "CASE (A = 1) BEGIN", "ENDSELECT"},
       "ABA-SELECT . IF ( A = 1 ) THEN NEXT SENTENCE ELSE GO TO ABA-TEST-0001 . ABA-CASE-0001 . "
       "ABA-TEST-0001 . ABA-END ."},
  };
  for (const Case& c : cases) {
    TraceRun t = inMain(c.body);
    EXPECT_EQ(between(t), c.words) << c.body[1];
    EXPECT_EQ(t.diagnostics, "") << c.body[1];
  }
}

TEST(Structures, PositWithAdmit) {
  TraceRun t = inMain({"POSIT MOVE 1 TO A", "ADMIT MOVE 2 TO A", "ENDPOSIT"});
  EXPECT_EQ(between(t),
            "ABA-POSIT . MOVE 1 TO A GO TO ABA-END . ABA-ADMIT . MOVE 2 TO A . ABA-END .");
}

TEST(Structures, EndPositBeforeAdmitAbandonsWithoutEndParagraph) {
  TraceRun t = inMain({"POSIT MOVE 1 TO A", "ENDPOSIT", "MOVE 3 TO A"});
  EXPECT_EQ(t.diagnostics, "0317 0399");
  EXPECT_EQ(between(t), "ABA-POSIT . MOVE 1 TO A MOVE 3 TO A .");
}

TEST(Structures, QuitToALabelledOuterPosit) {
  TraceRun t = inMain({":OUTER POSIT", "POSIT", "QUIT :OUTER", "QUIT", "ADMIT", "ENDPOSIT", "ADMIT",
                       "ENDPOSIT"});
  EXPECT_EQ(between(t),
            "ABA-OUTER-POSIT . ACA-POSIT . GO TO ABA-OUTER-ADMIT . GO TO ACA-ADMIT . "
            "GO TO ACA-END . ACA-ADMIT . ACA-END . "
            "GO TO ABA-OUTER-END . ABA-OUTER-ADMIT . ABA-OUTER-END .");
  EXPECT_EQ(t.diagnostics, "");
}

TEST(Structures, QuitWithNoMatchingPositIsIgnored) {
  TraceRun t = inMain({"WHILE A BEGIN", "QUIT", "MOVE A TO B", "ENDITER", "POSIT", "QUIT :NONE",
                       "ADMIT", "FI"});
  EXPECT_EQ(t.diagnostics, "0318 0318");
  EXPECT_EQ(between(t),
            "ABA-WHILE . IF A THEN NEXT SENTENCE ELSE GO TO ABA-END . MOVE A TO B "
            "GO TO ABA-WHILE . ABA-END . ABB-POSIT . GO TO ABB-END . ABB-ADMIT . ABB-END .");
}

// Misplaced keywords and procedure ends in each kind of body: the diagnostics in order, and
// what reaches the output around them.
TEST(Structures, RecoveryInEachKindOfBody) {
  const std::string lines = "[***] [***** ADMIT NOT RECOGNISED] [***** IN THE CURRENT CONTEXT: ";
  struct Case {
    std::vector<std::string> body;
    std::string diagnostics;
    std::string words;
  } cases[] = {
      // A WHILE drops the keyword and goes on.
      {{"WHILE A BEGIN", "ADMIT", "MOVE A TO B", "ENDITER"}, "0314 0321",
       "ABA-WHILE . IF A THEN NEXT SENTENCE ELSE GO TO ABA-END . " + lines +
           "WHILE] [***] MOVE A TO B GO TO ABA-WHILE . ABA-END ."},
      // The others are abandoned; their end keyword is then misplaced in the procedure body.
      {{"UNTIL A BEGIN", "ADMIT", "MOVE A TO B", "ENDITER"}, "0314 0399 0314",
       "ABA-UNTIL . IF A THEN GO TO ABA-END . MOVE A TO B ."},
      {{"SEQUENCE", "ADMIT", "ENDSEQ"}, "0314 0399 0314", "ABA-SEQUENCE ."},
      {{"POSIT", "CASE", "ENDPOSIT"}, "0314 0399 0314", "ABA-POSIT ."},
      {{"POSIT", "ADMIT", "ADMIT", "ENDPOSIT"}, "0314 0399 0314",
       "ABA-POSIT . GO TO ABA-END . ABA-ADMIT ."},
      {{"SELECT", "CASE A BEGIN", "ADMIT", "ENDSELECT"}, "0314 0399 0314",
       "ABA-SELECT . IF A THEN NEXT SENTENCE ELSE GO TO ABA-TEST-0001 . ABA-CASE-0001 ."},
      {{"SELECT", "ADMIT", "ENDSELECT"}, "0312 0399 0314", "ABA-SELECT . " + lines + "SELECT] [***]"},
      {{"SELECT", "CASE BEGIN", "ADMIT", "ENDSELECT"}, "0314 0399 0316 0314",
       "ABA-SELECT . " + lines + "SELECT] [***]"},
      // OTHERWISE makes the case unconditional as much as CASE BEGIN does.
      {{"SELECT", "OTHERWISE", "ADMIT", "ENDSELECT"}, "0314 0399 0316 0314",
       "ABA-SELECT . " + lines + "SELECT] [***]"},
      // In a condition a keyword other than BEGIN is dropped and the condition goes on.
      {{"WHILE A ADMIT = B BEGIN", "ENDITER"}, "0312",
       "ABA-WHILE . IF A [****** INVALID ITEM ADMIT IGNORED] = B THEN NEXT SENTENCE ELSE GO TO "
       "ABA-END . GO TO ABA-WHILE . ABA-END ."},
  };
  for (const Case& c : cases) {
    TraceRun t = inMain(c.body);
    EXPECT_EQ(t.diagnostics, c.diagnostics) << c.body[0] << " / " << c.body[1];
    EXPECT_EQ(between(t), c.words) << c.body[0] << " / " << c.body[1];
  }
}

TEST(Structures, ProcedureEndInsideAStructure) {
  struct Case {
    std::vector<std::string> body;
    std::string diagnostics;
    std::string words;
  } cases[] = {
      // Where the end is recognised by its text the structure is abandoned and the
      // procedure ends there.
      {{"SEQUENCE", "MOVE A TO B"}, "0311 0399 0305", "ABA-SEQUENCE . MOVE A TO B ."},
      {{"WHILE A = 1"}, "0311 0399 0305", "ABA-WHILE . IF A = 1 ."},
      {{"POSIT", "ADMIT"}, "0311 0399 0305", "ABA-POSIT . GO TO ABA-END . ABA-ADMIT ."},
      {{"SELECT"}, "0311 0399 0305", "ABA-SELECT ."},
      {{"SELECT", "CASE BEGIN"}, "0311 0399 0305", "ABA-SELECT ."},
      // A nested structure hands the end on: both levels are abandoned.
      {{"SEQUENCE", "SEQUENCE"}, "0311 0399 0305 0311 0399 0305", "ABA-SEQUENCE . ACA-SEQUENCE ."},
  };
  for (const Case& c : cases) {
    TraceRun t = inMain(c.body);
    EXPECT_EQ(t.diagnostics, c.diagnostics) << c.body[0];
    EXPECT_EQ(between(t), c.words) << c.body[0];
  }
}

TEST(Structures, ProcedureEndInALoopBodyIsAKeywordOutOfPlace) {
  // WHILE drops it and goes on; UNTIL and a conditional case are abandoned without it.
  TraceRun w = inMain({"WHILE A BEGIN", "EPROC", "ENDITER"});
  EXPECT_EQ(w.diagnostics, "0311 0321");
  EXPECT_EQ(between(w),
            "ABA-WHILE . IF A THEN NEXT SENTENCE ELSE GO TO ABA-END . [***] [***** EPROC NOT "
            "RECOGNISED] [***** IN THE CURRENT CONTEXT: WHILE] [***] GO TO ABA-WHILE . ABA-END .");
  TraceRun u = inMain({"UNTIL A BEGIN", "EPROC", "MOVE A TO B"});
  EXPECT_EQ(u.diagnostics, "0311 0399");
  EXPECT_EQ(between(u), "ABA-UNTIL . IF A THEN GO TO ABA-END . MOVE A TO B .");
  TraceRun s = inMain({"SELECT", "CASE A BEGIN", "EPROC", "MOVE A TO B"});
  EXPECT_EQ(s.diagnostics, "0311 0399");
  EXPECT_EQ(between(s),
            "ABA-SELECT . IF A THEN NEXT SENTENCE ELSE GO TO ABA-TEST-0001 . ABA-CASE-0001 . "
            "[***] [***** EPROC NOT RECOGNISED] [***** IN THE CURRENT CONTEXT: SELECT] [***] "
            "MOVE A TO B .");
}

TEST(Structures, EndOfInputInsideAStructure) {
  struct Case {
    std::vector<std::string> body;
    std::string diagnostics;
    std::string words;
  } cases[] = {
      {{"WHILE A = 1"}, "0313 0399 0307 0302", "ABA-WHILE . IF A = 1 $"},
      {{"UNTIL A"}, "0313 0399 0307 0302", "ABA-UNTIL . IF A $"},
      {{"WHILE A BEGIN", "MOVE A TO B"}, "0310 0399 0307 0302",
       "ABA-WHILE . IF A THEN NEXT SENTENCE ELSE GO TO ABA-END . MOVE A TO B $"},
      {{"SELECT"}, "0310 0399 0307 0302", "ABA-SELECT . $"},
      {{"SELECT", "CASE"}, "0310 0399 0307 0302", "ABA-SELECT . $"},
      {{"SELECT", "CASE A"}, "0310 0399 0307 0302", "ABA-SELECT . IF A $"},
      // QUIT's scan stops at the end of input; its jump comes after the end signal.
      {{"POSIT", "POSIT", "QUIT"}, "0310 0399 0307 0310 0399 0307 0302", "ABA-POSIT . ACA-POSIT . $"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> body = {"PROC MAIN."};
    body.insert(body.end(), c.body.begin(), c.body.end());
    TraceRun t = trace(body);
    EXPECT_EQ(t.diagnostics, c.diagnostics) << c.body.back();
    EXPECT_EQ(t.words, kStart + c.words) << c.body.back();
    EXPECT_EQ(t.result.console.find("END OF INPUT REACHED"), std::string::npos);
    EXPECT_NE(t.result.console.find("END OF RUN"), std::string::npos);
  }
}

TEST(Structures, ThirtySixLevelsDeepAndNoMore) {
  // 1,000 nested loops: levels 2 to 36 are translated; the structure that finds no place is
  // reported and passed over as a whole, and the 35 open levels close normally.
  std::vector<std::string> body;
  for (int i = 0; i < 1000; ++i) body.push_back("WHILE A BEGIN");
  for (int i = 0; i < 1000; ++i) body.push_back("ENDITER");
  TraceRun t = inMain(body);
  EXPECT_EQ(t.diagnostics, "0121 0399");
  const std::string& w = t.words;
  EXPECT_NE(w.find("A9A-WHILE . IF A THEN NEXT SENTENCE ELSE GO TO A9A-END . A A A"),
            std::string::npos);
  EXPECT_NE(w.find("GO TO A9A-WHILE . A9A-END . GO TO A8A-WHILE . A8A-END ."), std::string::npos);
  EXPECT_NE(w.find("GO TO ABA-WHILE . ABA-END . " + kExit), std::string::npos);
}

TEST(Structures, ThirtySevenStructuresAtOneDepth) {
  std::vector<std::string> body;
  for (int i = 0; i < 37; ++i) {
    body.push_back("SEQUENCE MOVE A TO B");
    body.push_back("ENDSEQ");
  }
  TraceRun t = inMain(body);
  EXPECT_EQ(t.diagnostics, "0122 0399");
  EXPECT_NE(t.words.find("AB9-SEQUENCE . MOVE A TO B . AB9-END . MOVE A TO B . AAA-EPROC"),
            std::string::npos)
      << t.words;
}

// What a structure with no place on the stack leaves behind must not change the structures
// after it: 35 nested POSITs fill the stack; the 36th finds no place and is passed over, and
// the target named by its QUIT must not become the label of the next POSIT.
TEST(Structures, QuitTargetInsideASkippedStructureLabelsNothing) {
  std::vector<std::string> body = {"PROC MAIN."};
  for (int i = 0; i < 35; ++i) body.push_back("POSIT");
  body.push_back("POSIT QUIT :OUT ADMIT ENDPOSIT");
  body.push_back("ADMIT ENDPOSIT");
  body.push_back("POSIT MOVE A TO B ADMIT ENDPOSIT");
  for (int i = 0; i < 34; ++i) body.push_back("ADMIT ENDPOSIT");
  body.push_back("EPROC");
  TraceRun t = trace(body);
  EXPECT_EQ(t.diagnostics, "0121 0399");
  EXPECT_EQ(t.words.find("-OUT-"), std::string::npos) << t.words;
  EXPECT_NE(t.words.find("A9B-POSIT . MOVE A TO B GO TO A9B-END . A9B-ADMIT . A9B-END ."),
            std::string::npos)
      << t.words;
}

}  // namespace
