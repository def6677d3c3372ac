#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/stream_fixture.h"

using namespace qmtest;

namespace {

// "TEXT:indent" for every word of the batches delivered so far.
std::string wordIndents(const StreamRun& s) {
  std::string out;
  for (const TracedCall& c : s.calls())
    for (const TracedEntry& e : c.entries)
      if (e.type == "W") out += (out.empty() ? "" : " ") + e.text + ":" + std::to_string(e.indent);
  return out;
}

}  // namespace

TEST(Formatter, IndentationOfNestedConditions) {
  struct Case {
    const char* sentence;
    const char* indents;
  };
  const Case cases[] = {
      {"IF A MOVE B ELSE MOVE C.", "IF:0 A:3 MOVE:3 B:3 ELSE:0 MOVE:3 C:3"},
      {"IF A IF B X ELSE Y ELSE Z.", "IF:0 A:3 IF:3 B:6 X:6 ELSE:3 Y:6 ELSE:0 Z:3"},
      {"ELSE X.", "ELSE:3 X:0"},  // no open IF
      {"IF A THEN B.", "IF:0 A:3 THEN:0 B:3"},
      {"WHEN A X AT END Y.", "WHEN:0 A:3 X:3 AT:3 END:6 Y:6"},
      // A full stop closes every level: the next sentence starts at 0.
      {"IF A IF B. C.", "IF:0 A:3 IF:3 B:6 C:0"},
  };
  for (const Case& c : cases) {
    StreamRun s;
    s.formatSentence(c.sentence);
    EXPECT_EQ(wordIndents(s), c.indents) << c.sentence;
    EXPECT_EQ(s.run->formatter.currentIndent, 0) << c.sentence;
    EXPECT_EQ(s.run->formatter.ifDepth, 0u) << c.sentence;
  }
}

TEST(Formatter, ElseWithoutIfLeavesCurrentIndentAtZero) {
  StreamRun s;
  s.formatSentence("ELSE");
  EXPECT_EQ(s.run->formatter.currentIndent, 0);
}

TEST(Formatter, NestingBeyondTwentyLevelsStaysInsideTheFlags) {
  StreamRun s;
  std::string sentence;
  for (int i = 0; i < 25; ++i) sentence += "IF A ";
  sentence += "ELSE B";
  s.formatSentence(sentence);
  const qm::Formatter& f = s.run->formatter;
  EXPECT_EQ(f.ifDepth, 20u);
  // The levels past the 20th still indent; ELSE belongs to the 20th.
  EXPECT_EQ(f.currentIndent, 60);
  s.format('.', ".");
  std::string w = wordIndents(s);
  EXPECT_NE(w.find("IF:72 A:75 ELSE:57 B:60"), std::string::npos) << w;
}

TEST(Formatter, ToAfterGoLosesItsColumn) {
  StreamRun s;
  s.format('W', "GO", 'V');
  s.format(' ', " ");
  s.item('W', "TO").outputColumn = 30;
  s.run->formatter.formatOutputItem();
  s.format('.', ".");
  s.format('W', "MOVE", 'V');
  s.format(' ', " ");
  s.item('W', "TO").outputColumn = 30;
  s.run->formatter.formatOutputItem();
  s.format('.', ".");
  auto calls = s.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].entries[2].outputColumn, 0);
  EXPECT_EQ(calls[1].entries[2].outputColumn, 30);
}

TEST(Formatter, CommaIsFollowedByALineBreakAndAContinuation) {
  StreamRun s;
  s.formatSentence("IF A, B.");
  auto calls = s.calls();
  ASSERT_EQ(calls.size(), 1u);
  std::vector<std::string> got;
  for (const TracedEntry& e : calls[0].entries)
    got.push_back(e.type + "|" + e.text + "|" + std::to_string(e.size) + "|" +
                  std::to_string(e.outputColumn) + "|" + std::to_string(e.indent));
  EXPECT_EQ(got, (std::vector<std::string>{"W|IF|2|0|0", " ||1|0|3", "W|A|1|0|3", ",|,|1|0|3",
                                           "X|,|1|0|3", "T||0|20|3", " ||1|0|3", "W|B|1|0|3"}));
}

TEST(Formatter, FullStopResetsBothWordCounters) {
  StreamRun s;
  for (int i = 0; i < 4; ++i) s.run->sentence.countSentenceWord();
  s.formatSentence("A B");
  EXPECT_EQ(s.run->sentence.outputWords(), 2u);
  s.format('.', ".");
  EXPECT_EQ(s.run->sentence.outputWords(), 0u);
  EXPECT_EQ(s.run->sentence.sentenceWords(), 0u);
}

TEST(Formatter, CommentLineGoesToColumnSeven) {
  StreamRun s;
  s.format('W', "A");
  s.item('*', "* NOTE").outputColumn = 0;
  s.run->formatter.formatOutputItem();
  s.format('.', ".");
  auto calls = s.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].entries[1].outputColumn, 7);
}
