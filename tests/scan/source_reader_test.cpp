#include "scan/source_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/harness.h"

namespace {

using qm::LineKind;

// A record: `text` placed from column `column` on a line of spaces (no line end).
std::string at(unsigned column, const std::string& text, std::string line = "") {
  if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
  line.replace(column - 1, text.size(), text);
  return line;
}

// A run over an in-memory folder whose source file SRC holds the given bytes.
class ReaderTest : public ::testing::Test {
 protected:
  qm::SourceReader& open(const std::string& bytes) {
    m.memory.files["SRC"] = bytes;
    m.start().reader.open("SRC");
    return m.run->reader;
  }
  qm::SourceReader& openLines(const std::vector<std::string>& records) {
    return open(qmtest::lines(records));
  }
  // Positions from..to (1-based) of the current logical line.
  std::string positions(unsigned from, unsigned to) {
    return std::string(m.run->reader.lineBuffer + from - 1, to - from + 1);
  }

  qmtest::MemoryRun m;
};

TEST_F(ReaderTest, EmptyFileIsExhaustedAtOnce) {
  qm::SourceReader& r = open("");
  EXPECT_FALSE(r.readLogicalLine());
  EXPECT_EQ(r.lineCount, 0u);
  EXPECT_EQ(r.state, qm::ReaderState::Exhausted);
  EXPECT_FALSE(r.readLogicalLine());
}

TEST_F(ReaderTest, OrdinaryLineKeepsColumns7To72Only) {
  std::string record = at(73, "PROG0001", at(8, "IDENTIFICATION DIVISION.", "000100"));
  qm::SourceReader& r = openLines({record});
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(r.lineKind(), LineKind::Ordinary);
  EXPECT_EQ(r.lineEnd, 72u);
  EXPECT_EQ(positions(1, 72), at(8, "IDENTIFICATION DIVISION.") + std::string(41, ' '));
  EXPECT_EQ(positions(73, 1000), std::string(928, ' '));
  EXPECT_EQ(r.lineCount, 1u);
  EXPECT_FALSE(r.readLogicalLine());
  EXPECT_EQ(r.lineCount, 1u);
}

TEST_F(ReaderTest, BlankAndSequenceOnlyRecordsBecomeBlankComments) {
  qm::SourceReader& r = openLines({
      "",
      "000200",
      at(73, "IDENT001"),
      "000400" + std::string(66, ' ') + "IDENT001",
      std::string(120, ' '),  // over-long blank line: two blank records
  });
  std::string blank = at(7, "*BLANK") + std::string(60, ' ');
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(r.readLogicalLine()) << i;
    EXPECT_EQ(positions(1, 72), blank) << i;
    EXPECT_EQ(r.lineKind(), LineKind::Comment) << i;
  }
  EXPECT_FALSE(r.readLogicalLine());
  EXPECT_EQ(r.lineCount, 6u);
}

TEST_F(ReaderTest, ContinuedLiteralDropsTheOpeningQuote) {
  // The literal runs to column 72 of the first line; the continuation goes on after its quote.
  std::string first = at(12, "DISPLAY \"HELLO");
  first = at(first.size() + 1, std::string(72 - first.size(), 'X'), first);
  ASSERT_EQ(first.size(), 72u);
  qm::SourceReader& r = openLines({first, at(7, "-", at(16, "\"WORLD\".")), at(8, "STOP RUN.")});
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(7, 72), first.substr(6));
  // Columns 17-72 of the continuation: 56 characters, trailing spaces included.
  EXPECT_EQ(r.lineEnd, 72u + 56u);
  EXPECT_EQ(positions(73, 72 + 56), "WORLD\"." + std::string(49, ' '));
  EXPECT_EQ(r.lineKind(), LineKind::Ordinary);
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(8, 16), "STOP RUN.");
  EXPECT_EQ(r.lineEnd, 72u);  // the continuation text of the line before is gone
  EXPECT_EQ(positions(73, 1000), std::string(928, ' '));
}

TEST_F(ReaderTest, ContinuationTakesTextFromColumn12On) {
  // Columns 8-11 of a continuation record are ignored, an apostrophe is dropped like a
  // double quote, a word continuation keeps its first character, and columns 73-80 are
  // never taken.
  qm::SourceReader& r = openLines({
      at(12, "MOVE 'AB"),
      at(7, "-XXXX", at(14, "'CD' TO WORK-FI")),
      at(7, "-", at(12, "ELD.", at(73, "SEQ00003"))),
  });
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(r.lineEnd, 72u + 58u + 61u);
  EXPECT_EQ(positions(73, 72 + 14), "CD' TO WORK-FI");
  EXPECT_EQ(positions(72 + 59, 72 + 62), "ELD.");
  EXPECT_EQ(positions(72 + 63, 1000), std::string(1000 - 134, ' '));
  EXPECT_EQ(r.lineCount, 3u);
}

TEST_F(ReaderTest, BlankContinuationAddsNothingButIsCounted) {
  qm::SourceReader& r = openLines({at(12, "MOVE A"), at(7, "-"), at(7, "-", at(73, "SEQ"))});
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(r.lineEnd, 72u);
  EXPECT_EQ(r.lineCount, 3u);
  EXPECT_FALSE(r.readLogicalLine());
}

TEST_F(ReaderTest, ContinuationAfterCommentIsJoinedToIt) {
  qm::SourceReader& r = openLines({at(7, "* A COMMENT"), at(7, "-", at(12, "MORE"))});
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(r.lineKind(), LineKind::Comment);
  EXPECT_EQ(positions(73, 76), "MORE");
  EXPECT_EQ(r.lineEnd, 72u + 61u);
  EXPECT_FALSE(r.readLogicalLine());
}

TEST_F(ReaderTest, FirstRecordMarkedAsContinuationStaysOrdinary) {
  qm::SourceReader& r = openLines({at(7, "-", at(12, "MOVE A TO B."))});
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(r.lineKind(), LineKind::Ordinary);
  EXPECT_EQ(positions(7, 7), "-");
}

// Continuation records supplying `supplied` characters in all (61 per full record).
TEST_F(ReaderTest, ContinuationTextStopsAtPosition969) {
  struct Case {
    unsigned supplied;
    unsigned lineEnd;
  };
  for (Case c : {Case{897, 969}, Case{898, 970}, Case{976, 970}, Case{61 * 40, 970}}) {
    std::vector<std::string> records{at(12, "MOVE")};
    unsigned left = c.supplied;
    unsigned n = 0;
    while (left > 0) {
      unsigned take = left < 61 ? left : 61;
      char letter = static_cast<char>('A' + n++ % 26);
      records.push_back(at(7, "-", at(73 - take, std::string(take, letter))));
      left -= take;
    }
    records.push_back(at(8, "NEXT."));
    qm::SourceReader& r = openLines(records);
    ASSERT_TRUE(r.readLogicalLine());
    EXPECT_EQ(r.lineEnd, c.lineEnd) << c.supplied;
    EXPECT_NE(r.at(969), ' ') << c.supplied;
    EXPECT_EQ(positions(970, 1000), std::string(31, ' ')) << c.supplied;
    EXPECT_EQ(r.at(73), 'A') << c.supplied;
    ASSERT_TRUE(r.readLogicalLine());
    EXPECT_EQ(positions(8, 12), "NEXT.") << c.supplied;
  }
}

TEST_F(ReaderTest, ListingControlNeedsAnExactWordAmongTheFirstFields) {
  struct Case {
    std::string record;
    LineKind kind;
  };
  const Case cases[] = {
      {at(12, "EJECT"), LineKind::ListingControl},
      {at(12, "SKIP1"), LineKind::ListingControl},
      {at(12, "SKIP2."), LineKind::ListingControl},
      {at(8, "SKIP3"), LineKind::ListingControl},
      {at(7, "*", at(12, "EJECT")), LineKind::ListingControl},  // before the comment test
      // Only the four words themselves: a data name or a literal that begins with SKIP
      // stays in the program.
      {at(8, "05  SKIP-COUNT PIC 9(3)."), LineKind::Ordinary},
      {at(12, "DISPLAY \"ROWS SKIPPED\""), LineKind::Ordinary},
      {at(12, "SKIP"), LineKind::Ordinary},
      {at(12, "SKIP4"), LineKind::Ordinary},
      {at(12, "EJECTED"), LineKind::Ordinary},
      {at(12, "eject"), LineKind::Ordinary},  // case-sensitive
      {at(12, "skip1"), LineKind::Ordinary},
      {at(12, "*EJECT"), LineKind::Ordinary},
      // Fields: the empty one before column 8, then five words of text.
      {at(8, "A B C D EJECT"), LineKind::ListingControl},
      {at(8, "A B C D E EJECT"), LineKind::Ordinary},
      // A full stop ends a field; the spaces after it make an empty field.
      {at(8, "A.EJECT"), LineKind::ListingControl},
      {at(8, "A. B. EJECT"), LineKind::ListingControl},
      {at(8, "A. B. C. EJECT"), LineKind::Ordinary},
      {at(8, "A..B..EJECT"), LineKind::ListingControl},
      {at(8, "A..B...EJECT"), LineKind::Ordinary},
      {at(7, "*", at(12, "ANY TEXT")), LineKind::Comment},
      {at(7, "/"), LineKind::Comment},
      {at(7, "D", at(12, "DISPLAY X")), LineKind::Comment},
      {at(12, "MOVE A TO B."), LineKind::Ordinary},
  };
  for (const Case& c : cases) {
    qm::SourceReader& r = openLines({c.record});
    ASSERT_TRUE(r.readLogicalLine()) << c.record;
    EXPECT_EQ(r.lineKind(), c.kind) << c.record;
  }
}

TEST_F(ReaderTest, ListingControlWordInContinuationText) {
  qm::SourceReader& r = openLines({at(12, "A"), at(7, "-", at(12, "EJECT"))});
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(r.lineKind(), LineKind::ListingControl);
}

TEST_F(ReaderTest, ListingControlWordAcrossTheJoin) {
  // The word's J or K lies in column 71 or 72 of the first record, its rest in the
  // continuation text; without that text such a letter ends no listing-control word.
  struct Case {
    std::vector<std::string> records;
    LineKind kind;
  };
  const Case cases[] = {
      {{at(8, "A", at(71, "EJ")), at(7, "-", at(12, "ECT"))}, LineKind::ListingControl},
      {{at(8, "A", at(69, "SKIP")), at(7, "-", at(12, "2"))}, LineKind::ListingControl},
      {{at(8, "A", at(71, "SK")), at(7, "-", at(12, "IP3."))}, LineKind::ListingControl},
      {{at(8, "A", at(70, "EJE")), at(8, "B")}, LineKind::Ordinary},
      {{at(8, "A", at(70, "EJE")), at(7, "-", at(12, "CTS"))}, LineKind::Ordinary},
  };
  for (const Case& c : cases) {
    qm::SourceReader& r = openLines(c.records);
    ASSERT_TRUE(r.readLogicalLine()) << c.records[0];
    EXPECT_EQ(r.lineKind(), c.kind) << c.records[0];
  }
}

TEST_F(ReaderTest, ColumnsAtTheEdgesOfTheCopiedBlocks) {
  // Columns 7-72 are copied and tested in blocks of 16, the last one overlapping: words at
  // their edges, and a single character in the first or the last column.
  struct Case {
    std::string record;
    LineKind kind;
  };
  const Case cases[] = {
      {at(68, "EJECT"), LineKind::ListingControl},
      {at(68, "SKIP2"), LineKind::ListingControl},
      {at(53, "EJECT"), LineKind::ListingControl},
      {at(20, "SKIP1"), LineKind::ListingControl},
      {at(72, "X"), LineKind::Ordinary},
      {at(7, "*"), LineKind::Comment},
  };
  for (const Case& c : cases) {
    qm::SourceReader& r = openLines({c.record});
    ASSERT_TRUE(r.readLogicalLine()) << c.record;
    EXPECT_EQ(r.lineKind(), c.kind) << c.record;
    EXPECT_EQ(positions(7, 72), (c.record + std::string(80, ' ')).substr(6, 66)) << c.record;
  }
}

TEST_F(ReaderTest, ShortRecordsArePaddedWhateverFollowsThem) {
  // A line shorter than 72 columns: what follows it in the file (the next line, or the text
  // joined to the line before) never shows in its positions.
  const std::string full = at(7, "-", std::string(66, 'Q'));
  for (unsigned n = 0; n <= 72; ++n) {
    std::string shortLine = at(8, "SKIP1 " + std::string(66, 'S')).substr(0, n);
    qm::SourceReader& r = openLines({at(8, "A"), full, shortLine, at(7, "*", std::string(60, 'J'))});
    ASSERT_TRUE(r.readLogicalLine());
    EXPECT_EQ(r.lineEnd, 72u + 61u);
    ASSERT_TRUE(r.readLogicalLine());
    const bool blank = n <= 7;  // column 7 is a space
    const std::string expected = blank ? at(7, "*BLANK") : shortLine;
    EXPECT_EQ(positions(1, 72), (expected + std::string(72, ' ')).substr(0, 72)) << n;
    EXPECT_EQ(positions(73, 1000), std::string(928, ' ')) << n;
    EXPECT_EQ(r.lineEnd, 72u);
    EXPECT_EQ(r.lineKind(), n >= 12 ? LineKind::ListingControl : blank ? LineKind::Comment
                                                                       : LineKind::Ordinary)
        << n;
  }
}

TEST_F(ReaderTest, LineCountIncludesTheLookAheadRecord) {
  qm::SourceReader& r = openLines({at(8, "ONE."), at(8, "TWO"), at(7, "-", at(12, "TWO-B")),
                                   at(8, "THREE.")});
  std::vector<unsigned> counts;
  while (r.readLogicalLine()) counts.push_back(r.lineCount);
  EXPECT_EQ(counts, (std::vector<unsigned>{2, 4, 4}));
}

TEST_F(ReaderTest, RecordsComeFromARecordSourceWhenSet) {
  struct TwoRecords : qm::RecordSource {
    int n = 0;
    bool readRecord(char* record) override {
      if (n == 2) return false;
      std::string r = n++ == 0 ? at(8, "FROM-SOURCE.") : "";
      std::memcpy(record, r.data(), r.size());  // the rest is already spaces
      return true;
    }
  } source;
  qm::SourceReader& r = openLines({at(8, "FROM-FILE.")});
  r.setRecordSource(&source);
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(8, 19), "FROM-SOURCE.");
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(7, 12), "*BLANK");
  EXPECT_FALSE(r.readLogicalLine());
  EXPECT_EQ(r.lineCount, 2u);
}

TEST_F(ReaderTest, RecordSourceSetBetweenLinesTakesOverTheLookAhead) {
  struct OneRecord : qm::RecordSource {
    bool done = false;
    bool readRecord(char* record) override {
      if (done) return false;
      done = true;
      std::memcpy(record, "       FROM-SOURCE.", 19);
      return true;
    }
  } source;
  qm::SourceReader& r = openLines({at(8, "ONE."), at(8, "TWO."), at(8, "THREE."), at(8, "FOUR.")});
  ASSERT_TRUE(r.readLogicalLine());
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(8, 11), "TWO.");
  r.setRecordSource(&source);
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(8, 13), "THREE.");  // the record read before
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(8, 19), "FROM-SOURCE.");
  EXPECT_FALSE(r.readLogicalLine());
  EXPECT_EQ(r.lineCount, 4u);
}

// A Ctrl-Z with text after it is dropped like any control character; only one that nothing
// but line ends and more Ctrl-Z follow ends the source.
TEST_F(ReaderTest, CtrlZEndsTheSourceOnlyAtItsEnd) {
  qm::SourceReader& r = open(at(8, "ONE.") + "\n" + at(8, "TWO.") + "\n" + at(8, "THR") + "\x1a" +
                             at(8, "FOUR.") + "\n" + at(8, "FIVE.") + "\n\x1a\r\n\x1a");
  std::vector<std::string> got;
  while (r.readLogicalLine()) got.push_back(positions(8, 11));
  EXPECT_EQ(got, (std::vector<std::string>{"ONE.", "TWO.", "THR ", "FIVE"}));
  EXPECT_EQ(r.lineCount, 4u);
}

TEST_F(ReaderTest, TabsAndWindowsLineEndsReachTheRightColumns) {
  qm::SourceReader& r = open("000100\tIDENTIFICATION DIVISION.\r\n\t   PROGRAM-ID. X.\r\n");
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(7, 32), "  IDENTIFICATION DIVISION.");
  ASSERT_TRUE(r.readLogicalLine());
  EXPECT_EQ(positions(7, 26), "     PROGRAM-ID. X. ");
  EXPECT_FALSE(r.readLogicalLine());
}

TEST_F(ReaderTest, ExampleProgram) {
  // The shipped example: one blank line, two comments, one continued literal.
  qm::SourceReader& r = open(qmtest::projectFile("examples/CUSTOMER.CBL"));
  int lines = 0, comments = 0;
  std::string literal;
  while (r.readLogicalLine()) {
    ++lines;
    if (r.lineKind() == LineKind::Comment) ++comments;
    if (r.lineEnd > 72) literal = positions(12, r.lineEnd);
    EXPECT_EQ(positions(1, 6), "      ");
  }
  EXPECT_EQ(r.lineCount, 53u);
  EXPECT_EQ(lines, 52);
  EXPECT_EQ(comments, 2);
  EXPECT_EQ(literal, "\"CUSTOMERS WHOSE BALANCE IS OVER THEIR CREDIT LIMIT, BY NUMBER ORDER\"." +
                         std::string(61 - 10, ' '));
}

TEST_F(ReaderTest, MissingSourceIsRunTimeError013) {
  m.memory.files["OTHER"] = "";
  try {
    m.start().reader.open("NOSUCH.CBL");
    FAIL() << "the run went on";
  } catch (const qm::RunEnd& end) {
    EXPECT_EQ(end.code, 13);
  }
  EXPECT_EQ(m.out.str(), "\nRun time error number: 013\n");
}

}  // namespace
