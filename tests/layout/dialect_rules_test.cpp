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
}

TEST(DialectRules, BinaryAndPackedSizesByDigits) {
  // digits 1..18: mf signed, mf unsigned, ibm BINARY, ibm COMP-5, COMP-3 (both)
  const int mfS[] = {1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8};
  const int mfU[] = {1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};
  const int ibmB[] = {2, 2, 2, 2, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  const int ibm5[] = {1, 1, 2, 2, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};
  for (int d = 1; d <= 18; ++d) {
    const std::string n = std::to_string(d);
    auto mf = layOut({"01 R", "05 A PIC S9(" + n + ") COMP", "05 B PIC 9(" + n + ") BINARY",
                      "05 C PIC S9(" + n + ") COMP-X", "05 D PIC S9(" + n + ") COMP-3"},
                     qm::LayoutRules::Mf);
    auto ibm = layOut({"01 R", "05 A PIC S9(" + n + ") COMP-4", "05 B PIC 9(" + n + ") COMP-5"},
                      qm::LayoutRules::Ibm);
    auto size = [](const std::string& s) { return std::stoi(s.substr(s.find('/') + 1)); };
    EXPECT_EQ(size(mf[1]), mfS[d - 1]) << d;
    EXPECT_EQ(size(mf[2]), mfU[d - 1]) << d;
    EXPECT_EQ(size(mf[3]), mfU[d - 1]) << d;  // COMP-X: unsigned sizes, sign or not
    EXPECT_EQ(size(mf[4]), d / 2 + 1) << d;
    EXPECT_EQ(size(ibm[1]), ibmB[d - 1]) << d;
    EXPECT_EQ(size(ibm[2]), ibm5[d - 1]) << d;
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
       qm::LayoutRules::Ibm,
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
