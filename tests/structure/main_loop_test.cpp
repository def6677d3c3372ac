#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/stream_fixture.h"
#include "support/harness.h"

using namespace qmtest;

namespace {

using Lines = std::vector<std::string>;

struct Traced {
  RunResult result;
  Lines console;
  std::vector<TracedCall> calls;
};

Traced runSource(const Lines& source) {
  qm::RunOptions options;
  options.hook = "HOOKDUMP";
  options.source = "PROG.CBL";
  Traced t;
  t.result = runInProcess(options, {{"STRTABLE.TXT", streamTable()}, {"PROG.CBL", lines(source)}});
  t.console = consoleLines(t.result.console, "PROG.CBL");
  t.calls = parseTrace(t.result.files["HOOKDUMP.TXT"]);
  return t;
}

// The entries of one call as "Type:text".
Lines entries(const TracedCall& call) {
  Lines out;
  for (const TracedEntry& e : call.entries) out.push_back(e.type + ":" + e.text);
  return out;
}

const Lines kEnd = {"END OF INPUT REACHED", "END OF RUN"};

Lines withEnd(Lines l) {
  l.insert(l.end(), kEnd.begin(), kEnd.end());
  return l;
}

}  // namespace

TEST(DivisionRecognition, WarningsForMissingAndMisplacedHeaders) {
  struct Case {
    const char* name;
    Lines headers;
    Lines console;
  };
  const Case cases[] = {
      {"all four",
       {"IDENTIFICATION", "ENVIRONMENT", "DATA", "PROCEDURE"},
       {}},
      {"ID for IDENTIFICATION", {"ID", "ENVIRONMENT", "DATA", "PROCEDURE"}, {}},
      {"no IDENTIFICATION",
       {"ENVIRONMENT", "DATA", "PROCEDURE"},
       {"Warning: no IDENTIFICATION DIVISION found", "#0201@2"}},
      {"no ENVIRONMENT",
       {"IDENTIFICATION", "DATA", "PROCEDURE"},
       {"Warning: no ENVIRONMENT DIVISION found", "#0202@3"}},
      {"PROCEDURE only", {"PROCEDURE"}, {"Warning: no DATA DIVISION found", "#0203@1"}},
      {"out of order",
       {"IDENTIFICATION", "DATA", "ENVIRONMENT", "PROCEDURE"},
       {"Warning: no ENVIRONMENT DIVISION found", "#0202@3",
        "Warning: no IDENTIFICATION DIVISION found", "#0201@4",
        "Warning: no DATA DIVISION found", "#0203@4"}},
  };
  // The line count shown includes the reader's look-ahead record.
  for (const Case& c : cases) {
    Lines source;
    for (const std::string& h : c.headers) source.push_back("       " + h + " DIVISION.");
    Traced t = runSource(source);
    EXPECT_EQ(t.console, withEnd(c.console)) << c.name;
    EXPECT_EQ(t.result.exitCode, 0) << c.name;
  }
}

TEST(DivisionRecognition, HeaderWordIsEnoughWithoutDivision) {
  Traced t = runSource({"       DATA SECTION."});
  EXPECT_EQ(t.console, withEnd({"Warning: no ENVIRONMENT DIVISION found", "#0202@1"}));
}

TEST(DivisionRecognition, AreaAItemGoesOutAsLineBreakThenAtColumnEight) {
  Traced t = runSource({"       IDENTIFICATION DIVISION."});
  ASSERT_EQ(t.calls.size(), 2u);
  EXPECT_EQ(entries(t.calls[0]),
            (Lines{" :", "X:IDENTIFICATION", "P:IDENTIFICATION", " :", "W:DIVISION"}));
  const TracedEntry& x = t.calls[0].entries[1];
  const TracedEntry& p = t.calls[0].entries[2];
  EXPECT_EQ(x.inputColumn, 8);
  EXPECT_EQ(x.outputColumn, 0);
  EXPECT_EQ(p.inputColumn, 8);
  EXPECT_EQ(p.outputColumn, 8);
  EXPECT_EQ(p.size, 14);
  EXPECT_EQ(t.calls[1].first, '$');
}

namespace {
// Traces the call, then shows the item that made the batcher deliver.
int peekHook(qm::Run& run, void* const* params, std::size_t count) {
  qm::hookDumpModule(&run.hookdump, params, count);
  const qm::SourceItem& it = run.item;
  run.console.display(std::string("DELIVERED BY ") + it.type + it.subtype + "[" + it.mark + "] " +
                      std::to_string(it.size) + " " + std::to_string(it.outputColumn) + " " +
                      std::string(qm::trimmed(it.text, 30)));
  return 0;
}
}  // namespace

namespace {
// Shows, for each call, the entry count and the line the sentence position gives.
int positionHook(qm::Run& run, void* const* params, std::size_t) {
  const qm::HookTable* t = static_cast<const qm::HookTable*>(params[0]);
  run.console.display("AT " + std::to_string(run.sentencePosition().line) + " COUNT " +
                      std::to_string(t->entryCount()));
  return 0;
}
}  // namespace

// The sentence position is the line on which the batch's first item was scanned (the
// separator in front of the first word of its line, a comment line's line break), not the
// records read so far; the fast path and the general path note it alike.
TEST(MainLoop, SentencePositionIsTheLineOfTheBatchsFirstItem) {
  for (const bool fast : {true, false}) {
    qm::MemoryFiles mem;
    mem.files["STRTABLE.TXT"] = streamTable();
    mem.files["PROG.CBL"] = lines({"       DATA DIVISION.",          // 1
                                   "       01  A PIC X.",            // 2
                                   "       01  B",                   // 3
                                   "      * A NOTE",                 // 4
                                   "           PIC X",               // 5
                                   "           VALUE 'A' . 01 C PIC",  // 6
                                   "           X(3)."});             // 7
    qm::FileSystem fs(&mem);
    std::istringstream in;
    std::ostringstream out;
    qm::Console console(in, out, true);
    qm::RunOptions options;
    options.hook = "WHERE";
    options.source = "PROG.CBL";
    options.fastPath = fast;
    qm::Run run(options, console, fs);
    run.modules.define("WHERE", positionHook);
    EXPECT_EQ(run.execute(), 0);
    Lines calls;
    for (const std::string& l : consoleLines(out.str(), "PROG.CBL"))
      if (l.rfind("AT ", 0) == 0) calls.push_back(l);
    // DATA DIVISION; 01 A; 01 B with its comment, on to its full stop on line 6; 01 C from
    // line 6 to 7; the end of input (after the last full stop: the last line's).
    EXPECT_EQ(calls, (Lines{"AT 1 COUNT 5", "AT 2 COUNT 8", "AT 3 COUNT 15", "AT 6 COUNT 8",
                            "AT 7 COUNT 1"}))
        << (fast ? "fast path" : "general path");
  }
}

TEST(DivisionRecognition, FullStopIsInsertedBeforeAParagraphAfterAnOpenStatement) {
  qm::MemoryFiles mem;
  mem.files["STRTABLE.TXT"] = streamTable();
  mem.files["PROG.CBL"] = lines({"       PROCEDURE DIVISION.", "       MAIN.",
                                 "           MOVE A TO B", "       NEXT-ONE."});
  qm::FileSystem fs(&mem);
  std::istringstream in;
  std::ostringstream out;
  qm::Console console(in, out, true);
  qm::RunOptions options;
  options.hook = "PEEK";
  options.source = "PROG.CBL";
  qm::Run run(options, console, fs);
  run.modules.define("PEEK", peekHook);
  run.item.mark = 'E';  // carried along by every scanned item
  EXPECT_EQ(run.execute(), 0);

  Lines delivered;
  for (const std::string& l : consoleLines(out.str(), "PROG.CBL"))
    if (l.rfind("DELIVERED BY ", 0) == 0) delivered.push_back(l.substr(13));
  // PROCEDURE DIVISION, MAIN, the open MOVE (closed by the inserted full stop), NEXT-ONE,
  // then the end of input, which carries the item begun at the last line's trailing spaces.
  EXPECT_EQ(delivered, (Lines{". [E] 1 0 .", ". [E] 1 0 .", ".I[ ] 1 0 .", ". [E] 1 0 .",
                              "$ [E] 0 0"}));
  auto calls = parseTrace(mem.files["HOOKDUMP.TXT"]);
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(entries(calls[2]), (Lines{" :", "W:MOVE", " :", "W:A", " :", "W:TO", " :", "W:B", " :"}));
  // The paragraph name is itself again after the inserted full stop, Mark included.
  EXPECT_EQ(entries(calls[3]), (Lines{"X:NEXT-ONE", "P:NEXT-ONE"}));
  const TracedEntry& p = calls[3].entries[1];
  EXPECT_EQ(p.mark, "E");
  EXPECT_EQ(p.size, 8);
  EXPECT_EQ(p.inputColumn, 8);
  EXPECT_EQ(p.outputColumn, 8);
  EXPECT_EQ(run.sentence.sentenceWords(), 0u);
}

TEST(DivisionRecognition, NoFullStopIsInsertedBeforeAnyDivisionHeader) {
  Traced t = runSource({"           MOVE A", "       SOMETHING B."});
  ASSERT_EQ(t.calls.size(), 2u);
  EXPECT_EQ(entries(t.calls[0]), (Lines{" :", "W:MOVE", " :", "W:A", " :", "X:SOMETHING",
                                        "P:SOMETHING", " :", "W:B"}));
}

TEST(DivisionRecognition, WorkingStorageHeaderGoesOutUnchanged) {
  Traced t = runSource({"       DATA DIVISION.", "       WORKING-STORAGE SECTION.",
                        "       01  A PIC X.", "           05  B PIC X."});
  ASSERT_GE(t.calls.size(), 4u);
  EXPECT_EQ(entries(t.calls[1]),
            (Lines{" :", "X:WORKING-STORAGE", "P:WORKING-STORAGE", " :", "W:SECTION"}));
  // Its full stop ends the sentence: 01 in area A is a level number, not a header.
  EXPECT_EQ(entries(t.calls[2])[1], "W:01");
  EXPECT_EQ(t.calls[2].entries[1].subtype, "L");
  EXPECT_EQ(entries(t.calls[3])[1], "W:05");
}

TEST(DivisionRecognition, ParagraphHeaderKeepsSeparatorsAndEndsAtItsFullStop) {
  Traced t = runSource({"       PROCEDURE DIVISION.", "       MAIN-LOGIC SECTION.",
                        "       P1.", "           IF A DISPLAY B."});
  ASSERT_EQ(t.calls.size(), 5u);
  EXPECT_EQ(entries(t.calls[1]), (Lines{" :", "X:MAIN-LOGIC", "P:MAIN-LOGIC", " :", "W:SECTION"}));
  EXPECT_EQ(entries(t.calls[2]), (Lines{" :", "X:P1", "P:P1"}));
  // After the header the IF nesting starts afresh.
  std::vector<long> indents;
  for (const TracedEntry& e : t.calls[3].entries) indents.push_back(e.indent);
  EXPECT_EQ(indents, (std::vector<long>{0, 0, 3, 3, 3, 3, 3, 3}));
}

TEST(MainLoop, SourceWithoutKeywordsOrVerbSentenceReachesEndOfInput) {
  Traced t = runSource({"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. DEMO.",
                        "      * A COMMENT"});
  EXPECT_EQ(t.console, kEnd);
  EXPECT_EQ(t.result.exitCode, 0);
  ASSERT_EQ(t.calls.size(), 6u);
  EXPECT_EQ(entries(t.calls[1]), (Lines{" :", "X:PROGRAM-ID", "P:PROGRAM-ID"}));
  EXPECT_EQ(entries(t.calls[2]), (Lines{" :", "W:DEMO"}));
  // The comment line's line break carries the item begun at the trailing spaces after the
  // full stop (blank); the comment is the open batch when the input ends.
  EXPECT_EQ(entries(t.calls[3]), (Lines{"X:", "*:* A COMMENT"}));
  EXPECT_EQ(t.calls[4].count, 0);
  EXPECT_EQ(t.calls[4].first, '$');
  EXPECT_EQ(t.calls[5].count, 1);
  EXPECT_EQ(t.calls[5].first, '$');
}

TEST(MainLoop, EmptySourceSignalsTheEndOnce) {
  Traced t = runSource({});
  EXPECT_EQ(t.console, kEnd);
  ASSERT_EQ(t.calls.size(), 1u);
  EXPECT_EQ(t.calls[0].count, 1);
  EXPECT_EQ(t.calls[0].first, '$');
}

TEST(MainLoop, StructureKeywordsOutsideAProcedureAreReportedAndDropped) {
  Traced t = runSource({"       ID DIVISION.", "       ENVIRONMENT DIVISION.",
                        "       DATA DIVISION.", "       PROCEDURE DIVISION.", "       MAIN.",
                        "           WHILE X", "           UNTIL Y", "           WHILE Z."});
  EXPECT_EQ(t.console, withEnd({"#0301@7", "#0301@8", "#0301@8"}));
  // Each keyword gives way to the invalid-item comment line.
  Lines comments;
  for (const TracedCall& c : t.calls)
    for (const TracedEntry& e : c.entries) {
      EXPECT_NE(e.text, "WHILE");
      EXPECT_NE(e.text, "UNTIL");
      if (e.type == "*") comments.push_back(e.text.substr(0, 26));
    }
  EXPECT_EQ(comments, (Lines{"******  INVALID ITEM WHILE", "******  INVALID ITEM UNTIL",
                             "******  INVALID ITEM WHILE"}));
}

TEST(MainLoop, ProcedureWithoutProcedureDivisionIsWarnedOnce) {
  Traced t = runSource({"       DATA DIVISION.", "           PROC ONE.", "           PROC TWO."});
  ASSERT_GE(t.console.size(), 4u);
  EXPECT_EQ(t.console[0], "Warning: no ENVIRONMENT DIVISION found");
  EXPECT_EQ(t.console[1], "#0202@2");
  EXPECT_EQ(t.console[2], "#0204@3");
  EXPECT_EQ(t.console[3], "Warning: No PROCEDURE DIVISION found");
  int warnings = 0;
  for (const std::string& l : t.console) warnings += l.rfind("#0204", 0) == 0;
  EXPECT_EQ(warnings, 1);
}

TEST(MainLoop, DataNameSpelledLikeAProcedureStartIsAnOrdinaryWord) {
  std::string table = streamTable();
  Traced t;
  qm::RunOptions options;
  options.hook = "HOOKDUMP";
  options.source = "PROG.CBL";
  // WHILE opens the keyword phase; PROC is then a word the table does not mark "J".
  table.erase(table.find(tableRecord(' ', "PROC", 'J')), 31 + 1 + 1);
  RunResult r = runInProcess(options, {{"STRTABLE.TXT", table},
                                       {"PROG.CBL", lines({"       PROCEDURE DIVISION.",
                                                           "           WHILE", "           PROC."})}});
  Lines console = consoleLines(r.console, "PROG.CBL");
  EXPECT_EQ(console, withEnd({"Warning: no DATA DIVISION found", "#0203@2", "#0301@3"}));
  auto calls = parseTrace(r.files["HOOKDUMP.TXT"]);
  ASSERT_GE(calls.size(), 2u);
  ASSERT_EQ(calls[1].entries.size(), 4u);
  EXPECT_EQ(calls[1].entries[3].type + ":" + calls[1].entries[3].text, "W:PROC");
}

// Plain items (separators, ordinary words) of a sentence longer than a batch: the batch
// fills in the middle of a line, and the items go on in the next one; a comment line's line
// break carries the word that ended the line before it at column 72, or the blank item begun
// at the line's trailing spaces. (The full stop closes the batch without an entry of its own.)
TEST(MainLoop, PlainItemsFillABatchInMidLineAndGoOnInTheNext) {
  Lines source = {"       DATA DIVISION.", "       01  LIST VALUE"};
  for (int i = 0; i < 100; ++i) {
    source.push_back(i == 50 ? "           AB CDEFGHIJKLMNOPQRSTU" + std::string(38, ' ') + "V"
                             : "           AB CDEFGHIJKLMNOPQRSTU V");
    if (i == 50 || i == 20) source.push_back("      * NOTE");
  }
  source.back() += ".";
  Traced t = runSource(source);
  EXPECT_EQ(t.result.exitCode, 0);

  Lines expected;
  for (int i = 0; i < 100; ++i) {
    for (const char* item : {" :", "W:AB", " :", "W:CDEFGHIJKLMNOPQRSTU", " :", "W:V"})
      expected.push_back(item);
    if (i == 50) expected.insert(expected.end(), {"X:V", "*:* NOTE"});
    if (i == 20) expected.insert(expected.end(), {"X:", "*:* NOTE"});
  }
  Lines got;
  bool after = false;
  const TracedEntry* lineBreak = nullptr;  // the last one
  const TracedEntry* blankBreak = nullptr;
  std::vector<long> counts;
  for (const TracedCall& c : t.calls) {
    counts.push_back(c.count);
    for (const TracedEntry& e : c.entries) {
      const std::string item = e.type + ":" + e.text.substr(0, e.text.find_last_not_of(' ') + 1);
      if (e.type == "$") after = false;
      if (after) got.push_back(item);
      if (item == "W:VALUE") after = true;
      if (e.type == "X" && after) (e.size == 0 ? blankBreak : lineBreak) = &e;
    }
  }
  EXPECT_EQ(got, expected);
  EXPECT_NE(std::find(counts.begin(), counts.end(), 500), counts.end());
  ASSERT_NE(lineBreak, nullptr);
  EXPECT_EQ(lineBreak->size, 1);
  EXPECT_EQ(lineBreak->inputColumn, 72);
  EXPECT_EQ(lineBreak->subtype, " ");
  ASSERT_NE(blankBreak, nullptr);
  EXPECT_EQ(blankBreak->inputColumn, 36);
  EXPECT_EQ(blankBreak->subtype, " ");
}

// Runs of one and of several spaces between plain words, and a single space in the last
// column before the identification area: every separator keeps the column it starts at, and
// the space before column 73 makes no item. (A line's leading spaces begin at column 1.)
TEST(MainLoop, SeparatorsOfOneAndOfSeveralSpaces) {
  std::string last = "           A B  C    D";
  last.resize(70, ' ');
  last += "E SEQ00010";
  Traced t = runSource({"       DATA DIVISION.", "       01  LIST VALUE", last, "           F."});
  EXPECT_EQ(t.result.exitCode, 0);
  Lines got;
  bool after = false;
  for (const TracedCall& c : t.calls)
    for (const TracedEntry& e : c.entries) {
      const std::string item = e.type + ":" + e.text.substr(0, e.text.find_last_not_of(' ') + 1);
      if (after && (e.type == " " || e.type == "W"))
        got.push_back(item + "@" + std::to_string(e.inputColumn));
      if (item == "W:VALUE") after = true;
    }
  const Lines expected = {" :@1",  "W:A@12", " :@13", "W:B@14", " :@15", "W:C@17",
                          " :@18", "W:D@22", " :@23", "W:E@71", " :@1",  "W:F@12"};
  EXPECT_EQ(got, expected);
}

// Words whose ends fall at the end of the first or of the second block of 16 characters read
// from them, or beyond both, in mid-line, before a full stop, and in the last column of the
// line (with a full stop there too): each is one word item of its full length at its column.
TEST(MainLoop, WordsAroundTheBlockLengths) {
  Lines source = {"       DATA DIVISION.", "       01  LIST VALUE"};
  Lines expected;
  int n = 0;
  const auto word = [&](std::size_t size) {
    std::string w = "Q" + std::to_string(++n);
    w.resize(size, 'X');
    return w;
  };
  const auto expect = [&](const std::string& w, std::size_t column) {
    expected.push_back(w + "@" + std::to_string(column) + "/" + std::to_string(w.size()));
  };
  for (std::size_t size : {15, 16, 17, 31, 32, 33, 47}) {
    const std::string a = word(size), b = word(size), c = word(size), d = word(size);
    // (The second word of the first line only where both fit before column 73.)
    if (13 + 2 * size <= 72) {
      source.push_back("           " + a + " " + b + ".");
      expect(a, 12);
      expect(b, 13 + size);
    } else {
      source.push_back("           " + a + ".");
      expect(a, 12);
    }
    source.push_back(std::string(72 - size, ' ') + c);
    expect(c, 73 - size);
    source.push_back(std::string(71 - size, ' ') + d + ".");
    expect(d, 72 - size);
  }
  Traced t = runSource(source);
  EXPECT_EQ(t.result.exitCode, 0);
  Lines got;
  bool after = false;
  for (const TracedCall& call : t.calls)
    for (const TracedEntry& e : call.entries) {
      const std::string text = e.text.substr(0, e.text.find_last_not_of(' ') + 1);
      if (after && e.type == "W")
        got.push_back(text + "@" + std::to_string(e.inputColumn) + "/" + std::to_string(e.size));
      if (text == "VALUE") after = true;
    }
  EXPECT_EQ(got, expected);
}

// Plain words of a logical line joined from continuation records, at columns beyond 255:
// each keeps its full InputColumn.
TEST(MainLoop, PlainItemsKeepColumnsBeyondOneByte) {
  std::string logical = "       01  LIST VALUE";
  logical.resize(72, ' ');
  Lines source = {"       DATA DIVISION.", logical};
  for (int k = 1; k <= 14; ++k) {  // to position 926
    std::string text;
    for (int i = 1; text.size() < 50; ++i)
      text += "Q" + std::to_string(k) + "X" + std::to_string(i) + " ";
    text.resize(61, ' ');
    source.push_back("      -    " + text);
    logical += text;
  }
  source.push_back("           F.");
  Lines expected;
  for (std::size_t i = 72; i < logical.size(); ++i)
    if (logical[i] != ' ' && logical[i - 1] == ' ') {
      const std::size_t end = std::min(logical.find(' ', i), logical.size());
      expected.push_back(logical.substr(i, end - i) + "@" + std::to_string(i + 1));
    }
  expected.push_back("F@12");
  Traced t = runSource(source);
  EXPECT_EQ(t.result.exitCode, 0);
  Lines words;  // every word item, as text@column
  for (const TracedCall& call : t.calls)
    for (const TracedEntry& e : call.entries)
      if (e.type == "W")
        words.push_back(e.text.substr(0, e.text.find(' ')) + "@" + std::to_string(e.inputColumn));
  const auto value = std::find(words.begin(), words.end(), "VALUE@17");
  ASSERT_NE(value, words.end());
  EXPECT_EQ(Lines(value + 1, words.end()), expected);
}
