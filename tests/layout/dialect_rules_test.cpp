// The compiler rules without the compiler: entries read from their words, and layouts that
// GnuCOBOL 3.1.2 printed for small records (offset/size per item), kept here as fixtures so
// that the rules are checked also where cobc is not installed.
#include "layout/dialect_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Adds entries given one per string, their words separated by spaces.
void addEntries(qm::RecordLayout& layout, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    std::istringstream in(e);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<std::string_view> views(words.begin(), words.end());
    qm::ItemDescription d;
    qm::describeEntry(views, d);
    layout.add(d);
  }
}

// Lays out entries given one per string; returns "offset/size" per entry.
std::vector<std::string> layOut(const std::vector<std::string>& entries, qm::LayoutRules rules) {
  auto layout = std::make_unique<qm::RecordLayout>();
  addEntries(*layout, entries);
  layout->layOut(rules);
  std::vector<std::string> out;
  for (int i = 0; i < layout->count(); ++i)
    out.push_back(std::to_string(layout->placement(i).offset) + "/" +
                  std::to_string(layout->placement(i).size));
  return out;
}

TEST(DialectRules, DescribesAnEntryFromItsWords) {
  std::vector<std::string_view> w = {"05", "T", "OCCURS", "1", "TO", "12", "TIMES", "DEPENDING",
                                     "ON", "N", "OF", "G", "INDEXED", "BY", "IX", "SYNC"};
  qm::ItemDescription d;
  qm::describeEntry(w, d);
  EXPECT_EQ(d.level, 5);
  EXPECT_EQ(d.name.view(), "T");
  EXPECT_EQ(d.occursMax, 12);
  EXPECT_EQ(d.occursMin, 1);
  EXPECT_EQ(d.dependingOn.view(), "N");
  EXPECT_TRUE(d.sync);

  std::vector<std::string_view> f = {"10", "PIC", "IS", "S9(4)", "USAGE", "IS", "COMP-5",
                                     "SIGN", "IS", "LEADING", "SEPARATE", "CHARACTER"};
  qm::describeEntry(f, d);
  EXPECT_EQ(d.name.view(), "FILLER");
  EXPECT_EQ(d.picture.view(), "S9(4)");
  EXPECT_EQ(d.usage, qm::Usage::Comp5);
  EXPECT_EQ(d.sign, qm::SignPosition::Leading);
  EXPECT_TRUE(d.signSeparate);

  std::vector<std::string_view> r = {"66", "R", "RENAMES", "A", "OF", "G", "THROUGH", "B"};
  qm::describeEntry(r, d);
  EXPECT_EQ(d.renamesFrom.view(), "A");
  EXPECT_EQ(d.renamesFromQualifier.view(), "G");
  EXPECT_EQ(d.renamesThru.view(), "B");

  // Keywords in any case; names as written; the first PICTURE and the first usage counted
  // where the classic rules read them, the last usage where the compilers do.
  std::vector<std::string_view> l = {"05", "amt", "pic", "s9(5)v99", "comp-3", "value", "zero",
                                     "binary", "blank", "when", "zero", "pic", "x"};
  qm::describeEntry(l, d);
  EXPECT_EQ(d.name.view(), "amt");
  EXPECT_EQ(d.picture.view(), "s9(5)v99");
  EXPECT_EQ(d.firstUsage, qm::Usage::Packed);
  EXPECT_EQ(d.usage, qm::Usage::Binary);
  EXPECT_TRUE(d.blankWhenZero);
  EXPECT_TRUE(d.hasValue);
}

std::vector<int> numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<int> out;
  for (int n; in >> n;) out.push_back(n);
  return out;
}

// The size of one elementary item of the record "01 R. 05 A <clause>." under the rules.
std::int64_t sizeOf(const std::string& clause, qm::LayoutRules rules) {
  auto layout = std::make_unique<qm::RecordLayout>();
  addEntries(*layout, {"01 R", "05 A " + clause});
  layout->layOut(rules);
  return layout->placement(1).size;
}

// Sizes by usage and digit count, each rule set from its compiler's documentation or
// measurements (README "Layout rules"): GnuCOBOL 3.1.2 -std=mf, -std=ibm, and IBM Enterprise
// COBOL for z/OS 6.x.
TEST(DialectRules, UsagesByDigitCountsUnderEachRuleSet) {
  struct Row {
    const char* clause;  // "#" stands for the digit count, 1 to 18
    const char* mf;
    const char* gnucobolIbm;
    const char* ibm;
  } rows[] = {
      {"PIC S9(#) COMP", "1 1 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8", "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8",
       "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8"},
      {"PIC 9(#) BINARY", "1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 8 8", "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8",
       "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8"},
      {"PIC S9(#) COMP-4", "1 1 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8", "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8",
       "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8"},
      {"PIC S9(#) COMP-5", "1 1 2 2 3 3 4 4 4 5 5 6 6 6 7 7 8 8", "1 1 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8",
       "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8"},
      {"PIC 9(#) COMP-5", "1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 8 8", "1 1 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8",
       "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8"},
      // COMP-X: the unsigned sizes, also when signed (ibm has none: sized as GnuCOBOL does).
      {"PIC S9(#) COMP-X", "1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 8 8", "1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 8 8",
       "1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 8 8"},
      {"PIC S9(#) COMP-3", "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10", "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10",
       "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10"},
      {"PIC 9(#) PACKED-DECIMAL", "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10", "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10",
       "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10"},
      // COMP-6: unsigned without a sign half-byte, signed as COMP-3.
      {"PIC 9(#) COMP-6", "1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9", "1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9",
       "1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9"},
      {"PIC S9(#) COMP-6", "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10", "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10",
       "1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10"},
      // Scaling positions take no byte and are no digits of a binary item.
      {"PIC 9(#)PP COMP", "1 1 2 2 3 3 3 4 4 5 5 5 6 6 7 7 8 8", "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8",
       "2 2 2 2 4 4 4 4 4 8 8 8 8 8 8 8 8 8"},
      {"PIC 9(#)PP", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18",
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"},
      {"PIC S9(#) SIGN LEADING SEPARATE", "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19",
       "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19", "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"},
      // GnuCOBOL keeps a byte for the point of a BLANK WHEN ZERO item with decimals.
      {"PIC 9(#)V9 BLANK WHEN ZERO", "3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
       "3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", "2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"},
      {"PIC 9(#) BLANK WHEN ZERO", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18",
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18"},
      {"PIC N(#)", "2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36", "2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36",
       "2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36"},
      {"PIC G(#) DISPLAY-1", "2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36",
       "2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36", "2 4 6 8 10 12 14 16 18 20 22 24 26 28 30 32 34 36"},
  };
  for (const Row& row : rows) {
    const std::vector<int> expected[3] = {numbers(row.mf), numbers(row.gnucobolIbm), numbers(row.ibm)};
    const qm::LayoutRules rules[3] = {qm::LayoutRules::Mf, qm::LayoutRules::GnuCobolIbm, qm::LayoutRules::Ibm};
    for (int r = 0; r < 3; ++r) {
      ASSERT_EQ(expected[r].size(), 18u) << row.clause;
      for (int d = 1; d <= 18; ++d) {
        std::string clause = row.clause;
        clause.replace(clause.find('#'), 1, std::to_string(d));
        EXPECT_EQ(sizeOf(clause, rules[r]), expected[r][d - 1])
            << clause << " under " << qm::layoutRulesName(rules[r]);
      }
    }
  }
  // Usages without a PICTURE: mf, gnucobol-ibm (64-bit pointers), ibm (31-bit: LP(32)).
  struct Fixed {
    const char* clause;
    int mf, gnucobolIbm, ibm;
  } fixed[] = {
      {"COMP-1", 4, 4, 4},           {"COMP-2", 8, 8, 8},
      {"FLOAT-SHORT", 4, 4, 4},      {"FLOAT-LONG", 8, 8, 8},
      {"BINARY-CHAR UNSIGNED", 1, 1, 1}, {"BINARY-SHORT", 2, 2, 2},
      {"BINARY-LONG SIGNED", 4, 4, 4}, {"BINARY-DOUBLE", 8, 8, 8},
      {"INDEX", 4, 4, 4},            {"POINTER", 8, 8, 4},
      {"PROCEDURE-POINTER", 8, 8, 8}, {"FUNCTION-POINTER", 8, 8, 4},
      {"USAGE OBJECT REFERENCE", 8, 8, 4},
  };
  for (const Fixed& f : fixed) {
    EXPECT_EQ(sizeOf(f.clause, qm::LayoutRules::Mf), f.mf) << f.clause;
    EXPECT_EQ(sizeOf(f.clause, qm::LayoutRules::GnuCobolIbm), f.gnucobolIbm) << f.clause;
    EXPECT_EQ(sizeOf(f.clause, qm::LayoutRules::Ibm), f.ibm) << f.clause;
  }
}

// Lays out entries given one per string; returns "offset/size" per entry, with "+n" for n
// slack bytes before it and "~n" for n at the end of each of its occurrences.
std::vector<std::string> placed(const std::vector<std::string>& entries, qm::LayoutRules rules) {
  auto layout = std::make_unique<qm::RecordLayout>();
  addEntries(*layout, entries);
  layout->layOut(rules);
  std::vector<std::string> out;
  for (int i = 0; i < layout->count(); ++i) {
    const qm::ItemPlacement& p = layout->placement(i);
    std::string s = std::to_string(p.offset) + "/" + std::to_string(p.size);
    if (p.slack) s += "+" + std::to_string(p.slack);
    if (p.slackAfter) s += "~" + std::to_string(p.slackAfter);
    out.push_back(s);
  }
  return out;
}

// The worked examples of IBM Enterprise COBOL for z/OS Language Reference, "Slack bytes
// within records" and "Slack bytes between records", with their published offsets.
TEST(DialectRules, IbmSlackBytesOfTheLanguageReference) {
  struct Example {
    const char* what;
    std::vector<std::string> entries;
    std::vector<std::string> published;
  } examples[] = {
      {"FIELD-A: 1 slack byte after FIELD-D, within FIELD-C (7 bytes)",
       {"01 FIELD-A", "05 FIELD-B PICTURE X(5)", "05 FIELD-C", "10 FIELD-D PICTURE XX",
        "10 FIELD-E COMPUTATIONAL PICTURE S9(6) SYNC"},
       {"0/12", "0/5", "5/7", "5/2", "8/4+1"}},
      {"FIELD-L: the slack byte at level 05, before FIELD-O",
       {"01 FIELD-L", "05 FIELD-M PICTURE X(5)", "05 FIELD-N PICTURE XX", "05 FIELD-O",
        "10 FIELD-P COMPUTATIONAL PICTURE S9(6) SYNC"},
       {"0/12", "0/5", "5/2", "8/4+1", "8/4"}},
      {"WORK-RECORD: 2 slack bytes before COMP-PAY and 2 at the end of each occurrence (16 bytes)",
       {"01 WORK-RECORD", "05 WORK-CODE PICTURE X", "05 COMP-TABLE OCCURS 10 TIMES",
        "10 COMP-TYPE PICTURE X", "10 COMP-PAY PICTURE S9(4)V99 COMP SYNC",
        "10 COMP-HRS PICTURE S9(3) COMP SYNC", "10 COMP-NAME PICTURE X(5)"},
       {"0/161", "0/1", "1/16~2", "1/1", "4/4+2", "8/2", "10/5"}},
      {"COMP-RECORD: 1 slack byte before B-1, 2 before B-2, 22 bytes",
       {"01 COMP-RECORD", "05 A-1 PICTURE X(5)", "05 A-2 PICTURE X(3)", "05 A-3 PICTURE X(3)",
        "05 B-1 PICTURE S9999 USAGE COMP SYNCHRONIZED", "05 B-2 PICTURE S99999 USAGE COMP SYNCHRONIZED",
        "05 B-3 PICTURE S9999 USAGE COMP SYNCHRONIZED"},
       {"0/22", "0/5", "5/3", "8/3", "12/2+1", "16/4+2", "20/2"}},
  };
  for (const Example& e : examples) EXPECT_EQ(placed(e.entries, qm::LayoutRules::Ibm), e.published) << e.what;
}

// Where the mainframe and GnuCOBOL's IBM dialect part: SYNC boundaries (fullword for 10-18
// digits, not doubleword), SYNC on a level-01 group, pointers of 4 bytes, tables.
TEST(DialectRules, IbmAndGnuCobolIbmDiffer) {
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::vector<std::string> ibm, gnucobolIbm;
  } cases[] = {
      {"a 12-digit binary goes to a fullword on the mainframe, to a doubleword in GnuCOBOL",
       {"01 R", "05 A PIC X", "05 B PIC S9(12) COMP SYNC"},
       {"0/12", "0/1", "4/8+3"},
       {"0/16", "0/1", "8/8+7"}},
      {"SYNC on the level-01 group synchronises every item in it (ibm); GnuCOBOL moves none",
       {"01 R SYNC", "05 A PIC X", "05 B PIC S9(4) COMP", "05 C COMP-2", "05 D POINTER"},
       {"0/20", "0/1", "2/2+1", "8/8+4", "16/4"},
       {"0/19", "0/1", "1/2", "3/8", "11/8"}},
      {"COMP-5 of 2 digits is a halfword on the mainframe",
       {"01 R", "05 A PIC 99 COMP-5", "05 B PIC X"},
       {"0/3", "0/2", "2/1"},
       {"0/2", "0/1", "1/1"}},
      {"a table is padded at the end of each occurrence (ibm), before its last item (GnuCOBOL)",
       {"01 R", "05 T OCCURS 2", "10 A PIC S9(9) COMP SYNC", "10 B PIC X"},
       {"0/16", "0/8~3", "0/4", "4/1"},
       {"0/16", "0/8", "0/4", "7/1+3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placed(c.entries, qm::LayoutRules::Ibm), c.ibm) << c.what;
    EXPECT_EQ(placed(c.entries, qm::LayoutRules::GnuCobolIbm), c.gnucobolIbm) << c.what;
  }
}

// What the rules cannot size as written, and what each says it assumed.
TEST(DialectRules, ProblemsOfAnEntry) {
  struct Case {
    qm::LayoutRules rules;
    const char* entry;
    const char* problem;  // "" for none
  } cases[] = {
      {qm::LayoutRules::Mf, "05 A BINARY-LONG", ""},
      {qm::LayoutRules::Ibm, "05 A BINARY-LONG", "USAGE BINARY-LONG NOT IN THE IBM RULES, SIZED AS GNUCOBOL SIZES IT (4 BYTES)"},
      {qm::LayoutRules::Classic, "05 A PIC 9(5) comp-6", "USAGE COMP-6 NOT IN THE CLASSIC RULES, SIZED AS GNUCOBOL SIZES IT (3 BYTES)"},
      {qm::LayoutRules::Mf, "05 A PIC 9(5) COMP-6", ""},
      {qm::LayoutRules::Ibm, "05 A PIC X(4) COMP-X", "USAGE COMP-X NOT IN THE IBM RULES, SIZED AS GNUCOBOL SIZES IT (4 BYTES)"},
      {qm::LayoutRules::Mf, "05 A FUNCTION-POINTER", "USAGE FUNCTION-POINTER NOT IN THE MF RULES, SIZED AS A POINTER (8 BYTES)"},
      {qm::LayoutRules::Ibm, "05 A FUNCTION-POINTER", ""},
      {qm::LayoutRules::Mf, "05 A PIC 9(4) COMP-0", "USAGE COMP-0 NOT IN THE MF RULES, TAKEN AS DISPLAY"},
      {qm::LayoutRules::GnuCobolIbm, "05 A PIC 9(4) USAGE IS WIDE", "USAGE WIDE NOT KNOWN, TAKEN AS DISPLAY"},
      {qm::LayoutRules::Ibm, "05 A PIC 9(4) COMP-9", "USAGE COMP-9 NOT KNOWN, TAKEN AS DISPLAY"},
      {qm::LayoutRules::Mf, "05 A PIC X(5", "PICTURE X(5 HAS NO CLOSING PARENTHESIS, TAKEN AS X(5)"},
      {qm::LayoutRules::Mf, "05 A PIC X(WS-LEN)", "REPEAT COUNT WS-LEN IN PICTURE X(WS-LEN) IS NO KNOWN CONSTANT, TAKEN AS 1"},
      {qm::LayoutRules::Mf, "05 A PIC 9(3) SIGN TRAILING SEPARATE", "SIGN SEPARATE ON AN UNSIGNED PICTURE, NO SIGN BYTE TAKEN"},
      {qm::LayoutRules::Mf, "05 A PIC G(3)", "PICTURE G NOT IN THE MF RULES, TAKEN AS 2 BYTES A POSITION"},
      {qm::LayoutRules::Ibm, "05 A PIC G(3) DISPLAY-1", ""},
      {qm::LayoutRules::Ibm, "05 G SYNC", "SYNC ON A GROUP BELOW LEVEL 01 NOT IN THE IBM RULES, IGNORED"},
      {qm::LayoutRules::Ibm, "05 G COMP-1 SYNC", ""},
      {qm::LayoutRules::Classic, "05 A PIC S9(4) COMP-5 SYNC", ""},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.entry);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<std::string_view> views(words.begin(), words.end());
    qm::ItemDescription d;
    qm::describeEntry(views, d);
    qm::PictureFacts f;
    if (d.hasPicture) f = qm::pictureFacts(d.picture.view());
    qm::EntryProblem problems[4];
    const int n = qm::entryProblems(c.rules, d, d.hasPicture ? &f : nullptr, problems, 4);
    EXPECT_EQ(n > 0 ? problems[0].text : std::string(), c.problem)
        << c.entry << " under " << qm::layoutRulesName(c.rules);
    EXPECT_LE(n, 1) << c.entry;
  }
}

struct Fixture {
  const char* what;
  qm::LayoutRules rules;
  std::vector<std::string> entries;
  std::vector<std::string> cobc;  // offset/size as GnuCOBOL printed them
};

TEST(DialectRules, LayoutsRecordedFromGnuCobol) {
  const std::vector<Fixture> fixtures = {
      {"P, N, SIGN SEPARATE, COMP-X on PIC X, floats, INDEX, POINTER",
       qm::LayoutRules::Mf,
       {"01 R", "05 A PIC 9(3)P(3) COMP", "05 B PIC N(5)", "05 C PIC S9(5) SIGN LEADING SEPARATE",
        "05 D PIC X(5) COMP-X", "05 E COMP-1", "05 F COMP-2", "05 G INDEX", "05 H POINTER",
        "05 I PIC ZZ9.99"},
       {"0/53", "0/2", "2/10", "12/6", "18/5", "23/4", "27/8", "35/4", "39/8", "47/6"}},
      {"group USAGE and SIGN are inherited; a longer REDEFINES widens its group; RENAMES",
       qm::LayoutRules::GnuCobolIbm,
       {"01 R", "05 A PIC X(3)", "05 B REDEFINES A PIC X(5)", "05 C REDEFINES A PIC X(4)",
        "05 G COMP", "10 G1 PIC 9(4)", "10 G2 PIC S9(9)", "05 I SIGN LEADING SEPARATE",
        "10 I1 PIC S9(4)", "10 I2 PIC 9(4)", "66 R1 RENAMES G1 THRU I1", "66 R2 RENAMES B"},
       {"0/20", "0/3", "0/5", "0/4", "5/6", "5/2", "7/4", "11/9", "11/5", "16/4", "5/11", "0/5"}},
      {"SYNC: each item on its own boundary; an OCCURS group is rounded up to its widest "
       "boundary, the padding going before its last elementary item",
       qm::LayoutRules::Mf,
       {"01 R", "05 A PIC X", "05 T OCCURS 3", "10 X PIC X", "10 Y PIC S9(9) COMP SYNC",
        "10 X1 PIC X(2)", "05 B PIC X", "05 T2 OCCURS 2", "10 X2 PIC X", "10 G2",
        "15 Y2 PIC S9(9) COMP SYNC", "15 Z2 PIC X", "05 C PIC X", "05 T3 OCCURS 2",
        "10 X3 PIC X", "10 Y3 PIC S9(9) COMP SYNC", "10 G3", "15 Z3 PIC X", "05 D PIC 9(5) COMP SYNC"},
       {"0/70", "0/1", "1/12", "1/1", "4/4", "11/2", "37/1", "38/8", "38/1", "39/6", "40/4",
        "45/1", "54/1", "55/6", "55/1", "56/4", "60/1", "60/1", "67/3"}},
      {"SYNC on a group with a binary usage aligns the group by its size, not its members",
       qm::LayoutRules::Mf,
       {"01 R", "05 A PIC X", "05 G1 COMP SYNC", "10 G1A PIC 9(4)", "05 B PIC X",
        "05 G2 COMP-2 SYNC", "10 G2A", "10 G2B", "05 C PIC X", "05 G3 INDEX SYNC", "10 G3A",
        "10 G3B", "10 G3C", "05 D PIC X", "05 G4 COMP SYNC", "10 G4A PIC 9(9)", "10 G4B PIC 9(9)",
        "10 G4C PIC 9(9)"},
       {"0/61", "0/1", "2/2", "1/2", "4/1", "16/16", "5/8", "13/8", "32/1", "36/12", "33/4",
        "37/4", "41/4", "48/1", "49/12", "49/4", "53/4", "57/4"}},
  };
  for (const Fixture& f : fixtures) EXPECT_EQ(layOut(f.entries, f.rules), f.cobc) << f.what;
}

TEST(DialectRules, HugeOccursStopAtTheLimitInsteadOfOverflowing) {
  auto layout = std::make_unique<qm::RecordLayout>();
  addEntries(*layout, {"01 R", "05 A OCCURS 99999", "10 B OCCURS 99999", "15 C OCCURS 99999",
                       "20 D OCCURS 99999", "25 E PIC X(99999)"});
  layout->layOut(qm::LayoutRules::Mf);
  EXPECT_FALSE(layout->exact());
  EXPECT_EQ(layout->placement(0).size, qm::RecordLayout::kValueLimit);
}

}  // namespace
