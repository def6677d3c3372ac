// The item scanner: the item sequences that lines give in each division, literals, comment
// lines, labels, the end of input and the level-number rule.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/harness.h"

namespace {

// Source records from a list of lines (padded to 80 columns).
class LineSource : public qm::RecordSource {
 public:
  explicit LineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool readRecord(char* record) override {
    if (next_ >= lines_.size()) return false;
    const std::string& line = lines_[next_++];
    std::memset(record, ' ', qm::kRecordSize);
    std::memcpy(record, line.data(), std::min<std::size_t>(line.size(), qm::kRecordSize));
    return true;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

class ScannerTest : public ::testing::Test, public qmtest::MemoryRun {
 protected:
  // A run whose format table is `table` and whose source is `lines`.
  void start(const std::vector<std::string>& lines, char division, const std::string& table =
                                                                        " 01                            L\n"
                                                                        " 05                            L\n"
                                                                        "PMOVE                          V\n"
                                                                        "PWHILE                         J\n") {
    memory.files["STRTABLE.TXT"] = table;
    qmtest::MemoryRun::start();
    run->format.load();
    source = std::make_unique<LineSource>(lines);
    run->reader.setRecordSource(source.get());
    run->sentence.enterDivision(division);
  }

  // The next item as  type subtype size @column "text".
  std::string next() {
    run->scanner.fetchItem();
    return describe();
  }
  std::string describe() const {
    const qm::SourceItem& it = run->item;
    std::string s;
    s += it.type;
    s += it.subtype;
    s += ' ' + std::to_string(it.size) + " @" + std::to_string(it.inputColumn) + " \"" +
         std::string(qm::trimmed(it.text, qm::kItemTextSize)) + "\"";
    return s;
  }
  std::vector<std::string> items(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(next());
    return out;
  }

  std::unique_ptr<LineSource> source;
};

TEST_F(ScannerTest, DataEntryInDataDivision) {
  start({"       01  A PIC X(5)."}, 'D');
  EXPECT_EQ(items(10), (std::vector<std::string>{
                           "   1 @1 \"\"", "WL 2 @8 \"01\"", "   1 @10 \"\"", "W  1 @12 \"A\"",
                           "   1 @13 \"\"", "W  3 @14 \"PIC\"", "   1 @17 \"\"", "W  4 @18 \"X(5)\"",
                           ".  1 @22 \".\"", "$  0 @23 \"\""}));
  EXPECT_EQ(run->sentence.sentenceWords(), 4u);  // 01, A, PIC, X(5)
}

TEST_F(ScannerTest, ParenthesesSplitWordsOnlyInProcedureDivision) {
  start({"       01  A PIC X(5)."}, 'P');
  EXPECT_EQ(items(12), (std::vector<std::string>{
                           "   1 @1 \"\"", "WL 2 @8 \"01\"", "   1 @10 \"\"", "W  1 @12 \"A\"",
                           "   1 @13 \"\"", "W  3 @14 \"PIC\"", "   1 @17 \"\"", "W  1 @18 \"X\"",
                           "(  1 @19 \"(\"", "W  1 @20 \"5\"", ")  1 @21 \")\"", ".  1 @22 \".\""}));

  start({"           X (5)"}, 'D');
  EXPECT_EQ(items(5), (std::vector<std::string>{"   1 @1 \"\"", "W  1 @12 \"X\"", "   1 @13 \"\"",
                                                "(  1 @14 \"(\"", "W  2 @15 \"5)\""}));
}

TEST_F(ScannerTest, PunctuationOnlyBeforeASpace) {
  start({"           3.14 1,000 A. B;C; D=E"}, 'P');
  EXPECT_EQ(items(13), (std::vector<std::string>{
                           "   1 @1 \"\"", "W  4 @12 \"3.14\"", "   1 @16 \"\"", "W  5 @17 \"1,000\"",
                           "   1 @22 \"\"", "W  1 @23 \"A\"", ".  1 @24 \".\"", "   1 @25 \"\"",
                           "W  3 @26 \"B;C\"", ";  1 @29 \";\"", "   1 @30 \"\"", "W  3 @31 \"D=E\"",
                           "$  0 @34 \"\""}));
  // A full stop at the very end of the line is followed by the (blank) rest of the buffer.
  start({std::string(71, ' ') + "A."}, 'P');
  EXPECT_EQ(items(3), (std::vector<std::string>{"   1 @1 \"\"", "W  1 @72 \"A\"", "$  1 @72 \"A\""}));
}

TEST_F(ScannerTest, Literals) {
  start({"           'IT''S' \"A'B\"X", std::string(70, ' ') + "'A"}, 'D');
  EXPECT_EQ(items(8), (std::vector<std::string>{
                          "   1 @1 \"\"", "L  7 @12 \"'IT''S'\"", "   1 @19 \"\"",
                          "L  5 @20 \"\"A'B\"\"", "W  1 @25 \"X\"",
                          "   1 @1 \"\"", "L  3 @71 \"'A'\"", "$  3 @71 \"'A'\""}));
  // An unterminated literal runs to the end of the line, spaces included.
  start({"           \"AB"}, 'D');
  next();
  EXPECT_EQ(next(), "L  62 @12 \"\"AB" + std::string(58, ' ') + "\"\"");
}

TEST_F(ScannerTest, ColumnElevenIsAreaAOutsideTheDataDivision) {
  for (char division : {' ', 'I', 'E', 'D', 'P'}) {
    start({"          X", "         Y", "        Z", "           B"}, division);
    std::vector<std::string> got;
    for (int i = 0; i < 8; ++i) got.push_back(next().substr(0, 1));
    std::string expected = division == 'D' ? "W" : "P";
    EXPECT_EQ(got, (std::vector<std::string>{" ", expected, " ", "P", " ", "P", " ", "W"}))
        << "division '" << division << "'";
  }
}

TEST_F(ScannerTest, CommentLineGivesLineBreakThenComment) {
  // A line that ends in its last word at column 72.
  start({"       MOVE" + std::string(60, ' ') + "A", "      * NOTE ABOUT IT", "           B"}, 'P');
  items(4);
  run->item.outputColumn = 44;  // the line break leaves every field as it was
  run->item.indent = 9;
  EXPECT_EQ(next(), "X  1 @72 \"A\"");
  EXPECT_EQ(run->item.outputColumn, 44u);
  EXPECT_EQ(next(), "*  66 @72 \"* NOTE ABOUT IT\"");
  EXPECT_EQ(run->item.outputColumn, 7u);
  EXPECT_EQ(run->item.indent, 9u);
  EXPECT_EQ(items(2), (std::vector<std::string>{"   1 @1 \"\"", "W  1 @12 \"B\""}));

  // Trailing spaces make no item, but the item is begun at them (blank, Size 0); a
  // listing-control line is handled as a comment line; a second comment line's break
  // carries the first.
  start({"           A", "           EJECT", "      * TWO", "           B"}, 'P');
  EXPECT_EQ(items(7), (std::vector<std::string>{"   1 @1 \"\"", "W  1 @12 \"A\"", "X  0 @13 \"\"",
                                                "*  66 @13 \"     EJECT\"",
                                                "X  66 @13 \"     EJECT\"", "*  66 @13 \"* TWO\"",
                                                "   1 @1 \"\""}));
}

// The line break before a comment line carries the item the scan left current: the blank
// item begun at a line's trailing spaces (InputColumn their first position, OutputColumn and
// Indent 0, Size 0), or, when the line ends exactly, its last item unchanged. The comment
// item keeps that InputColumn and Indent.
TEST_F(ScannerTest, LineBreakCarriesWhatTheLineEndLeft) {
  const std::string literalStart = "           MOVE \"ABC" + std::string(52, ' ');  // to column 72
  const std::string literalText = "\"ABC" + std::string(52, ' ') + std::string(60, 'D') + "\"";
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the last one is the comment line
    std::size_t before;              // items before the line break
    std::string lineBreak;
    std::uint32_t outputColumn;
    std::uint32_t indent;
    std::string comment;
  } cases[] = {
      {"trailing spaces", {"       MOVE A TO B", "      * NOTE"}, 8, "X  0 @19 \"\"", 0, 0,
       "*  66 @19 \"* NOTE\""},
      {"a full stop, then trailing spaces", {"       MOVE A.", "      * NOTE"}, 5, "X  0 @15 \"\"", 0, 0,
       "*  66 @15 \"* NOTE\""},
      {"a word ending at column 72",
       {"       MOVE" + std::string(57, ' ') + "ABCD", "      * NOTE"}, 4, "X  4 @69 \"ABCD\"", 44, 9,
       "*  66 @69 \"* NOTE\""},
      {"a full stop at column 72", {"       MOVE" + std::string(60, ' ') + ".", "      * NOTE"}, 4,
       "X  1 @72 \".\"", 44, 9, "*  66 @72 \"* NOTE\""},
      {"a continued literal filled to its end",
       {literalStart, "      -    \"" + std::string(60, 'D'), "      * NOTE"}, 4,
       "L  117 @17 \"" + literalText + "\"", 44, 9, "*  66 @17 \"* NOTE\""},
      {"a second comment line", {"       MOVE A", "      * ONE", "      * TWO"}, 6,
       "X  66 @14 \"* ONE\"", 44, 9, "*  66 @14 \"* TWO\""},
  };
  for (const Case& c : cases) {
    start(c.lines, 'P');
    items(c.before);
    // Fields a begun item does not set are marked, to show what the line break keeps.
    run->item.outputColumn = 44;
    run->item.indent = 9;
    if (c.lineBreak[0] == 'L') {
      // The literal itself is the last item: the line break copies it.
      EXPECT_EQ(run->item.type, 'L') << c.what;
      std::string got = next();
      EXPECT_EQ(got, "X" + c.lineBreak.substr(1)) << c.what;
    } else {
      EXPECT_EQ(next(), c.lineBreak) << c.what;
    }
    EXPECT_EQ(run->item.outputColumn, c.outputColumn) << c.what;
    EXPECT_EQ(run->item.indent, c.indent) << c.what;
    EXPECT_EQ(next(), c.comment) << c.what;
  }
}

TEST_F(ScannerTest, CommentItemHoldsPositionsSevenTo74) {
  // A continuation joined to a comment line reaches positions 73 and 74.
  std::string first = "      *" + std::string(64, 'C') + "Z";
  start({first, "      -    KLMN"}, 'P');
  next();
  next();
  EXPECT_EQ(std::string(run->item.text, 70), first.substr(6) + "KL" + "  ");
  EXPECT_EQ(run->item.size, 66u);
}

TEST_F(ScannerTest, EndOfInputRepeatsWithFlag) {
  start({}, ' ');
  EXPECT_EQ(next()[0], '$');
  EXPECT_EQ(run->sentence.endOfInputFlag(), '0');
  EXPECT_EQ(next()[0], '$');
  EXPECT_EQ(run->sentence.endOfInputFlag(), '1');
  EXPECT_EQ(next()[0], '$');
  EXPECT_EQ(run->sentence.endOfInputFlag(), '1');
}

TEST_F(ScannerTest, LabelsAreKeptAside) {
  start({"           :DONE MOVE", "           :AGAIN", "      * C", "           :LAST"}, 'P');
  run->scanner.inProcedure = true;
  EXPECT_EQ(items(2), (std::vector<std::string>{"   1 @1 \"\"", "   1 @17 \"\""}));
  EXPECT_EQ(std::string(run->sentence.pendingLabel(), 20), ":DONE               ");
  EXPECT_EQ(next(), "WV 4 @18 \"MOVE\"");
  // A label followed by a comment line: the line break is returned (the item begun at the
  // trailing spaces after the label).
  EXPECT_EQ(next(), "   1 @1 \"\"");
  EXPECT_EQ(next(), "X  0 @18 \"\"");
  EXPECT_EQ(std::string(run->sentence.pendingLabel(), 20), ":AGAIN              ");
  EXPECT_EQ(next()[0], '*');
  EXPECT_EQ(next(), "   1 @1 \"\"");
  EXPECT_EQ(next(), "$  0 @17 \"\"");
  EXPECT_EQ(std::string(run->sentence.pendingLabel(), 20), ":LAST               ");
}

TEST_F(ScannerTest, LongLabelIsCutToTwentyCharacters) {
  start({"           :ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, 'P');
  run->scanner.inProcedure = true;
  next();
  EXPECT_EQ(next()[0], '$');
  EXPECT_EQ(std::string(run->sentence.pendingLabel(), 20), ":ABCDEFGHIJKLMNOPQRS");
}

// Outside a structured procedure no structure can follow a label, so a word beginning with a
// colon stays in the stream: SQL host variables, reference modification with a space.
TEST_F(ScannerTest, ColonWordsOutsideProceduresAreOrdinaryItems) {
  start({"           INTO :WS-NAME A(I :2)"}, 'P');
  EXPECT_EQ(items(5), (std::vector<std::string>{"   1 @1 \"\"", "W  4 @12 \"INTO\"", "   1 @16 \"\"",
                                                "W  8 @17 \":WS-NAME\"", "   1 @25 \"\""}));
  EXPECT_EQ(items(5), (std::vector<std::string>{"W  1 @26 \"A\"", "(  1 @27 \"(\"", "W  1 @28 \"I\"",
                                                "   1 @29 \"\"", "W  2 @30 \":2\""}));
  EXPECT_EQ(std::string(run->sentence.pendingLabel(), 20), std::string(20, ' '));
}

TEST_F(ScannerTest, CommentLineIsNeverTakenForALabel) {
  start({"      :NOT A LABEL"}, 'P');
  run->scanner.inProcedure = true;
  EXPECT_EQ(next()[0], 'X');
  EXPECT_EQ(next(), "*  66 @" + std::to_string(run->item.inputColumn) + " \":NOT A LABEL\"");
  EXPECT_EQ(std::string(run->sentence.pendingLabel(), 20), std::string(20, ' '));
}

TEST_F(ScannerTest, LevelNumberRuleOnlyAtSentenceStart) {
  // No level numbers in the table: the rule alone decides the Type of an area-A number.
  start({"       05 MOVE", "       05 7 123"}, 'P', "PMOVE                          V\n");
  EXPECT_EQ(items(4), (std::vector<std::string>{"   1 @1 \"\"", "W  2 @8 \"05\"", "   1 @10 \"\"",
                                                "WV 4 @11 \"MOVE\""}));
  EXPECT_EQ(run->sentence.sentenceWords(), 2u);
  EXPECT_EQ(items(2), (std::vector<std::string>{"   1 @1 \"\"", "P  2 @8 \"05\""}));
  run->sentence.endSentence();  // as a full stop would
  EXPECT_EQ(items(4), (std::vector<std::string>{"   1 @10 \"\"", "W  1 @11 \"7\"", "   1 @12 \"\"",
                                                "W  3 @13 \"123\""}));
}

TEST_F(ScannerTest, LevelNumberAndDataNameRules) {
  start({"           05 A 05 A1 ABC"}, 'D',
        " 05                            L\n"
        " A                             Q\n");
  EXPECT_EQ(next(), "   1 @1 \"\"");
  EXPECT_EQ(next(), "WL 2 @12 \"05\"");
  run->sentence.noteAppendedSubtype('L');  // as when the level number has gone to the batch
  next();
  // The data name's "D" lasts only until the lookup: the table's value, or a space.
  EXPECT_EQ(next(), "WQ 1 @15 \"A\"");
  next();
  EXPECT_EQ(next(), "WL 2 @17 \"05\"");  // from the table, not the rule
  next();
  EXPECT_EQ(next(), "W  2 @20 \"A1\"");
  EXPECT_EQ(run->sentence.sentenceWords(), 4u);
}

TEST_F(ScannerTest, KeywordsAreNotCountedAndAreaAWordsStopClassification) {
  start({"           WHILE MOVE", "       MOVE"}, 'P');
  EXPECT_EQ(items(4), (std::vector<std::string>{"   1 @1 \"\"", "WJ 5 @12 \"WHILE\"", "   1 @17 \"\"",
                                                "WV 4 @18 \"MOVE\""}));
  EXPECT_EQ(run->sentence.sentenceWords(), 1u);
  // An area-A word keeps Type "P" unless the table makes it a verb or a level number.
  start({"       WHILE X", "       OTHER"}, 'P');
  EXPECT_EQ(items(2)[1], "PJ 5 @8 \"WHILE\"");
  items(3);
  EXPECT_EQ(next(), "P  5 @8 \"OTHER\"");
  EXPECT_EQ(run->sentence.sentenceWords(), 1u);
}

TEST_F(ScannerTest, WordsRunIntoContinuationText) {
  // A literal continued on the next line arrives as one item.
  std::string first = "           MOVE \"ABC" + std::string(52, ' ');
  first.resize(72, ' ');
  start({first, "      -    \"DEF\" TO X."}, 'P');
  items(3);
  EXPECT_EQ(next(), "L  60 @17 \"\"ABC" + std::string(52, ' ') + "DEF\"\"");
}

TEST_F(ScannerTest, ItemTextsAroundSixteenAndThirtyTwoCharacters) {
  // Words of 16, 17, 32, 33 and 40 characters among shorter items: each item's text is its
  // own characters followed by spaces, whatever the item before it left in the text.
  const std::string a16(16, 'A'), b17(17, 'B'), c32(32, 'C'), d33(33, 'D'), e40(40, 'E');
  const std::string inner = a16 + ".B";  // a full stop after 16 characters, inside a word
  std::string literal(28, 'L');
  literal.front() = literal.back() = '\'';
  const std::string w20(20, 'W');
  start({"           " + e40 + ". X", "           " + d33 + " Y",
         "           " + b17 + ", " + a16 + ".", "           " + c32 + " " + inner + " Q",
         "           " + literal + w20},
        'D');
  auto item = [](char type, std::size_t size, unsigned column, const std::string& text) {
    return std::string(1, type) + "  " + std::to_string(size) + " @" + std::to_string(column) +
           " \"" + text + "\"";
  };
  const std::string space = item(' ', 1, 1, "");
  EXPECT_EQ(items(25),
            (std::vector<std::string>{
                space, item('W', 40, 12, e40), item('.', 1, 52, "."), item(' ', 1, 53, ""),
                item('W', 1, 54, "X"),  //
                space, item('W', 33, 12, d33), item(' ', 1, 45, ""), item('W', 1, 46, "Y"),
                space, item('W', 17, 12, b17), item(',', 1, 29, ","), item(' ', 1, 30, ""),
                item('W', 16, 31, a16), item('.', 1, 47, "."),  //
                space, item('W', 32, 12, c32), item(' ', 1, 44, ""), item('W', 18, 45, inner),
                item(' ', 1, 63, ""), item('W', 1, 64, "Q"),  //
                space, item('L', 28, 12, literal), item('W', 20, 40, w20), item('$', 0, 60, "")}));
}

TEST_F(ScannerTest, NeverScansPastPosition970) {
  // Continuations fill the line to position 969; a literal left open closes there.
  std::vector<std::string> lines{"           \"" + std::string(60, 'A')};
  for (int i = 0; i < 20; ++i) lines.push_back("      -    \"" + std::string(60, 'B'));
  start(lines, 'P');
  next();
  next();
  EXPECT_EQ(run->item.type, 'L');
  EXPECT_EQ(run->item.size, 970u - 12u + 2u);
  EXPECT_EQ(next()[0], '$');
}

}  // namespace
