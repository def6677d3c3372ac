// Structure layout: positions, group sizes, OCCURS, REDEFINES and slack bytes, the repairs of
// the literal rules (each checked against GnuCOBOL's layout), and occurrence placement whose
// cost does not depend on the OCCURS counts.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "layout/layout_support.h"
#include "layout/structure_layout.h"
#include "support/harness.h"

using namespace qmtest;
using qm::layout::layOutStructure;
using qm::layout::OccursPlacement;

namespace {

std::vector<Placed> layout(const std::vector<Item>& items,
                           OccursPlacement p = OccursPlacement::FastForward) {
  auto t = tableOf(items);
  EXPECT_TRUE(layOutStructure(*t, p));
  std::vector<Placed> out;
  for (int i = 0; i < t->itemCount; ++i) out.push_back(at(*t, i));
  return out;
}

TEST(StructureLayout, WorkedExampleSlackBytes) {
  auto t = tableOf({{1, "REC-A"},
                    {5, "A-NAME", 'C', 10},
                    {5, "A-COUNT", 'B', 3},
                    {5, "A-TOTAL", 'S', 4},
                    {5, "A-AMT", 'P', 4}});
  ASSERT_TRUE(layOutStructure(*t));
  EXPECT_EQ(at(*t, 0), (Placed{1, 24}));
  EXPECT_EQ(at(*t, 2), (Placed{11, 3}));
  EXPECT_EQ(at(*t, 3), (Placed{17, 4}));
  EXPECT_EQ(t->entries[3].slack, 3);
  EXPECT_EQ(at(*t, 4), (Placed{21, 4}));
  // The entry texts hold the same values as five-digit fields.
  EXPECT_EQ(std::string(t->entries[0].text + 33, 5), "00024");
  EXPECT_EQ(std::string(t->entries[3].text + 80, 15), "000170001700003");
}

TEST(StructureLayout, WorkedExampleRedefinesAndOccurs) {
  EXPECT_EQ(layout({{1, "REC-B"},
                    {5, "B-KEY", 'C', 4},
                    {5, "B-DATE", 'D', 8},
                    {5, "B-DATE-R", 'G', 0, 0, "B-DATE"},
                    {10, "B-YY", 'D', 2},
                    {10, "B-MM", 'D', 2},
                    {5, "B-TAB", 'G', 0, 3},
                    {10, "B-QTY", 'D', 3},
                    {10, "B-FLAG", 'C', 1},
                    {5, "B-END", 'C', 1}}),
            (std::vector<Placed>{{1, 25}, {1, 4}, {5, 8}, {5, 4}, {5, 2}, {7, 2}, {13, 4},
                                 {13, 3}, {16, 1}, {25, 1}}));
}

TEST(StructureLayout, SlackOnlyOffBoundaryAndReappliedInOccurrences) {
  auto t = tableOf({{1, "R"},
                    {5, "A", 'C', 4},
                    {5, "S1", 'S', 8},  // at offset 4: no slack
                    {5, "T", 'G', 0, 2},
                    {10, "C", 'C', 1},
                    {10, "S2", 'S', 4},  // 3 slack bytes at the first placement, again later
                    {5, "E", 'C', 1}});
  ASSERT_TRUE(layOutStructure(*t));
  EXPECT_EQ(t->entries[2].slack, 0);
  EXPECT_EQ(at(*t, 2), (Placed{5, 8}));
  EXPECT_EQ(t->entries[5].slack, 3);
  EXPECT_EQ(at(*t, 5), (Placed{17, 4}));
  EXPECT_EQ(at(*t, 3), (Placed{13, 8}));
  EXPECT_EQ(at(*t, 6), (Placed{29, 1}));
}

TEST(StructureLayout, GroupsWithoutMembersAndElementaryTop) {
  // A level-66 entry or USAGE INDEX without PICTURE is a group of size 0 where it stands.
  EXPECT_EQ(layout({{1, "R"}, {5, "A", 'C', 3}, {66, "RN"}, {5, "B", 'C', 2}}),
            (std::vector<Placed>{{1, 5}, {1, 3}, {4, 0}, {4, 2}}));
  EXPECT_EQ(layout({{1, "WS-X", 'C', 10}}), (std::vector<Placed>{{1, 10}}));
}

// decided: mend 1 of the original rules (README "Mends of the original rules"), each group
// keeps its own furthest position: it must not be taken from an earlier group at the same
// depth. GnuCOBOL: G2 size 3, B2 at 3, C at 11, R size 11.
TEST(StructureLayout, FurthestPositionBelongsToItsOwnGroup) {
  EXPECT_EQ(layout({{1, "R"},
                    {5, "G1"},
                    {10, "A", 'C', 10},
                    {10, "AR", 'G', 0, 0, "A"},
                    {15, "AR1", 'C', 2},
                    {5, "G2", 'G', 0, 0, "G1"},
                    {10, "B", 'C', 2},
                    {10, "BR", 'G', 0, 0, "B"},
                    {15, "BR1", 'C', 1},
                    {10, "B2", 'C', 1},
                    {5, "C", 'C', 1}}),
            (std::vector<Placed>{{1, 11}, {1, 10}, {1, 10}, {1, 2}, {1, 2}, {1, 3}, {1, 2},
                                 {1, 1}, {1, 1}, {3, 1}, {11, 1}}));
}

// decided: mend 2 of the original rules, a REDEFINES group spans all its members, also when the last one is a shorter
// REDEFINES (GnuCOBOL: G2 size 5, C at 7); a redefining group without members has size 0.
TEST(StructureLayout, RedefiningGroupSpansAllMembers) {
  EXPECT_EQ(layout({{1, "R"},
                    {5, "A", 'C', 6},
                    {5, "G2", 'G', 0, 0, "A"},
                    {10, "X", 'C', 5},
                    {10, "XR", 'G', 0, 0, "X"},
                    {15, "XR1", 'C', 2},
                    {5, "C", 'C', 1}}),
            (std::vector<Placed>{{1, 7}, {1, 6}, {1, 5}, {1, 5}, {1, 2}, {1, 2}, {7, 1}}));
  EXPECT_EQ(layout({{1, "R"}, {5, "A", 'C', 4}, {5, "AR", 'G', 0, 0, "A"}, {5, "C", 'C', 1}}),
            (std::vector<Placed>{{1, 5}, {1, 4}, {1, 0}, {5, 1}}));
}

// decided: mend 3 of the original rules, an elementary item with REDEFINES and its own OCCURS starts at its object and its
// occurrences follow one another (GnuCOBOL: B at 1, C at 11).
TEST(StructureLayout, RedefinesWithOwnOccurs) {
  auto t = tableOf({{1, "R"}, {5, "A", 'C', 10}, {5, "B", 'C', 2, 3, "A"}, {5, "C", 'C', 1}});
  ASSERT_TRUE(layOutStructure(*t));
  EXPECT_EQ(at(*t, 2), (Placed{1, 2}));
  EXPECT_EQ(t->entries[2].currentStart, 5);  // the third occurrence
  EXPECT_EQ(at(*t, 3), (Placed{11, 1}));
  // Longer than its object: the layout goes on after the occurrences.
  EXPECT_EQ(layout({{1, "R"}, {5, "A", 'C', 3}, {5, "B", 'C', 2, 3, "A"}, {5, "C", 'C', 1}}),
            (std::vector<Placed>{{1, 7}, {1, 3}, {1, 2}, {7, 1}}));
}

// decided: mend 4 of the original rules, the object is the nearest preceding item of that
// name at the same level
// (GnuCOBOL: DR2 at 3, E at 7).
TEST(StructureLayout, ObjectIsNearestPrecedingOfSameLevel) {
  EXPECT_EQ(layout({{1, "R"},
                    {5, "G1"},
                    {10, "D", 'C', 2},
                    {10, "DR", 'D', 2, 0, "D"},
                    {5, "G2"},
                    {10, "D", 'C', 4},
                    {10, "DR2", 'D', 4, 0, "D"},
                    {5, "E", 'C', 1}}),
            (std::vector<Placed>{{1, 7}, {1, 2}, {1, 2}, {1, 2}, {3, 4}, {3, 4}, {3, 4}, {7, 1}}));
  // The nearest of the same level, not the nearest of any level: Z overlays the group X (6
  // bytes), not its member X, so E follows at 7.
  EXPECT_EQ(layout({{1, "R"},
                    {5, "X"},
                    {10, "Y", 'C', 4},
                    {10, "X", 'C', 2},
                    {5, "Z", 'C', 3, 0, "X"},
                    {5, "E", 'C', 1}}),
            (std::vector<Placed>{{1, 7}, {1, 6}, {1, 4}, {5, 2}, {1, 3}, {7, 1}}));
  // Without one of the same level, the first preceding item of the name; without any, the
  // item stays where it stands.
  EXPECT_EQ(layout({{1, "R"}, {5, "G"}, {10, "A", 'C', 4}, {5, "B", 'C', 2, 0, "A"},
                    {5, "C", 'C', 2, 0, "NONE"}}),
            (std::vector<Placed>{{1, 6}, {1, 4}, {1, 4}, {1, 2}, {5, 2}}));
}

// decided: mend 5 of the original rules, full-width values. A start of exactly 100,000 (00000 in five digits) is placed once,
// and sizes beyond 99,999 are whole.
TEST(StructureLayout, ValuesOfHundredThousandAndMore) {
  auto t = tableOf({{1, "R"},
                    {5, "A", 'C', 99999},
                    {5, "T", 'G', 0, 3},
                    {10, "B", 'C', 2},
                    {10, "S", 'S', 4},
                    {5, "C", 'C', 20000}});
  ASSERT_TRUE(layOutStructure(*t));
  EXPECT_EQ(at(*t, 2), (Placed{100000, 9}));
  EXPECT_EQ(at(*t, 3), (Placed{100000, 2}));
  EXPECT_EQ(t->entries[4].slack, 3);  // found once, at the first placement
  EXPECT_EQ(at(*t, 4), (Placed{100005, 4}));
  EXPECT_EQ(at(*t, 5), (Placed{100027, 20000}));
  EXPECT_EQ(at(*t, 0), (Placed{1, 120026}));
  EXPECT_EQ(std::string(t->entries[3].text + 80, 5), "00000");  // last five digits
}

// ---- Occurrence placement: the fast placements equal placing every occurrence. ----

// Structures of up to 24 entries: groups nested up to `depth` deep, OCCURS on groups (up to
// `tables` of them nested, 1 to `times` occurrences, or deeper down, more often and always
// `times`) and on items (1 to 7), SYNC items among
// them, and REDEFINES of an enclosing group, of any earlier item (in another group, in an
// OCCURS table that has ended, after one), of the item just before, or of a name that is not
// there. Level steps vary and some names repeat, so that objects are also found by level.
std::vector<Item> randomStructure(std::mt19937& rng, int depth = 7, int tables = 4, int times = 4) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Item> items{{1, "R"}};
  struct Open {
    int level, index;
    bool occurs;
  };
  std::vector<Open> open{{1, 0, false}};
  const int entries = 1 + pick(24);
  for (int i = 1; i <= entries; ++i) {
    const bool deep = depth > 7;
    while (open.size() > 1 && pick(deep ? 5 : 3) == 0) open.pop_back();
    const int level = open.back().level + 1 + pick(deep ? 2 : 4);
    int nested = 0;
    for (const Open& o : open) nested += o.occurs;
    const bool group = pick(deep ? 2 : 3) == 0 && static_cast<int>(open.size()) < depth;
    Item it{level, pick(5) == 0 ? std::string(1, "XYZ"[pick(3)]) : "N" + std::to_string(i)};
    if (!group) {
      it.kind = "CDBPS"[pick(5)];
      it.size = it.kind == 'S' ? (pick(2) ? 4 : 8) : pick(7);
    }
    if (deep && group ? pick(3) != 0 : pick(3) == 0)
      it.occurs = group ? (nested >= tables ? 0 : deep ? times : 1 + pick(times)) : 1 + pick(7);
    if (pick(5) < 2) {
      switch (pick(4)) {
        case 0: it.redefines = items[open[pick(static_cast<int>(open.size()))].index].name; break;
        case 1: it.redefines = items[pick(static_cast<int>(items.size()))].name; break;
        case 2: it.redefines = items.back().name; break;
        default: it.redefines = "NONE";
      }
    }
    items.push_back(it);
    if (group) open.push_back({level, static_cast<int>(items.size()) - 1, it.occurs > 1});
  }
  return items;
}

// Lays the structure out in each placement and requires identical entries; true when the
// fast placement took the closed form (an OCCURS group of several occurrences overlays
// something outside it).
bool expectSameInEveryPlacement(const std::vector<Item>& items, const std::string& what) {
  auto slow = tableOf(items);
  EXPECT_TRUE(layOutStructure(*slow, OccursPlacement::OneByOne)) << what;
  bool overlaysOutside = false;
  for (OccursPlacement p : {OccursPlacement::FastForward, OccursPlacement::ClosedForm}) {
    auto fast = tableOf(items);
    EXPECT_TRUE(layOutStructure(*fast, p)) << what;
    for (int i = 0; i < fast->itemCount; ++i) {
      const auto& f = fast->entries[i];
      const auto& s = slow->entries[i];
      if (!(f.firstStart == s.firstStart && f.currentStart == s.currentStart &&
            f.slack == s.slack && f.size == s.size && f.placed == s.placed &&
            std::memcmp(f.text, s.text, sizeof f.text) == 0)) {
        ADD_FAILURE() << what << " item " << i << (p == OccursPlacement::ClosedForm ? " closed form" : "");
        return overlaysOutside;
      }
      overlaysOutside |= !f.closed && f.occurs > 1;
    }
  }
  return overlaysOutside;
}

TEST(StructureLayout, FastPlacementsEqualOneByOne) {
  std::mt19937 rng(20240601);
  int overlaysOutside = 0;
  for (int n = 0; n < 20000 && !HasFailure(); ++n)
    overlaysOutside += expectSameInEveryPlacement(randomStructure(rng), "structure " + std::to_string(n));
  // Both kinds of structure are well represented.
  EXPECT_GT(overlaysOutside, 4000);
  EXPECT_LT(overlaysOutside, 16000);
  // Deeper: groups sixteen deep, up to ten OCCURS 2 among them.
  overlaysOutside = 0;
  for (int n = 0; n < 2000 && !HasFailure(); ++n)
    overlaysOutside += expectSameInEveryPlacement(randomStructure(rng, 16, 10, 2), "deep structure " + std::to_string(n));
  EXPECT_GT(overlaysOutside, 1000);
}

TEST(StructureLayout, OverlaysOutsideAnOccursGroupSettle) {
  // Y overlays A, which lies before T: the first occurrence is pushed to A's end, the later
  // ones follow one another.
  std::vector<Item> items{{1, "R"},         {5, "H"},   {10, "A", 'C', 2},
                          {5, "G2", 'G', 0, 0, "H"},    {10, "T", 'G', 0, 50},
                          {15, "C", 'C', 1}, {15, "Y", 'C', 2, 0, "A"},  {5, "E", 'C', 1}};
  EXPECT_TRUE(expectSameInEveryPlacement(items, "settle"));
  std::vector<Placed> fast = layout(items);
  EXPECT_EQ(fast[3], (Placed{1, 51}));
  EXPECT_EQ(fast[7], (Placed{52, 1}));
}

// A finding of fuzzing: members that redefine their own enclosing OCCURS groups, three
// tables deep, as the default rules size them (F6 FLOAT-LONG, F29 BINARY-LONG OCCURS m).
std::vector<Item> overlaysOfEnclosingGroups(int n, int m) {
  return {{1, "F0", 'G', 0, n},           {10, "F1", 'G', 0, 0, "F0"},
          {2, "F5", 'G', 0, n, "F4"},     {10, "F6", 'F', 8, 0, "F5"},
          {7, "F28", 'G', 0, n},          {10, "F29", 'B', 4, m, "F28"}};
}

TEST(StructureLayout, OverlaysOfEnclosingGroupsInBoundedTime) {
  // Counts that placing every occurrence can finish (the last takes some 40 million steps).
  for (auto [n, m] : {std::pair{1, 1}, {2, 1}, {3, 2}, {7, 5}, {40, 667}})
    expectSameInEveryPlacement(overlaysOfEnclosingGroups(n, m), std::to_string(n) + " " + std::to_string(m));
  // The counts that were found, in the closed form only. Placing every occurrence gives,
  // with W = 4m the span of F29 and P = nW + 8: an occurrence of F28 begins where the one
  // before began (F29 goes back to F28's start), so F28 is 0 bytes; F5 is (nW + 8) / n
  // bytes, its last occurrence at Q + (n-1)W + 8 where Q = 1 + (n-1)P is the start of F0's
  // last occurrence; F0 is P bytes. F6 and F5 last start at Q, F29 at F28's + 4(m-1).
  auto t = tableOf(overlaysOfEnclosingGroups(9999, 667));
  ASSERT_TRUE(layOutStructure(*t));
  const std::vector<std::array<std::int64_t, 3>> expected{
      // FirstStart, CurrentStart, size
      {1, 1, 26'677'340},          {1, 1, 0},
      {1, 266'720'045'321, 2'668}, {1, 266'720'045'321, 8},
      {9, 266'746'719'993, 0},     {9, 266'746'722'657, 4}};
  for (int i = 0; i < 6; ++i) {
    const auto& e = t->entries[i];
    EXPECT_EQ((std::array<std::int64_t, 3>{e.firstStart, e.currentStart, e.size}), expected[i]) << i;
  }
}

// The same entries as the tool reads them, through the default rules, to RECTABLE.DAT.
TEST(StructureLayout, OverlaysOfEnclosingGroupsEndToEnd) {
  const std::string source = lines({
      "       IDENTIFICATION DIVISION.",
      "       PROGRAM-ID. F.",
      "       DATA DIVISION.",
      "       WORKING-STORAGE SECTION.",
      "       01 F0 PACKED-DECIMAL OCCURS 9999.",
      "          10 F1 REDEFINES F0 COMP-6 DEPENDING ON F0 VALUE ZERO.",
      "          02 F5 REDEFINES F4 FLOAT-LONG OCCURS 9999.",
      "             10 F6 REDEFINES F5 FLOAT-LONG VALUE ZERO.",
      "             07 F28 COMP-2 OCCURS 9999 VALUE ZERO.",
      "                10 F29 REDEFINES F28 PIC X(65535) BINARY-LONG SYNC",
      "                   OCCURS 667 DEPENDING ON F0 VALUE ZERO.",
      "       PROCEDURE DIVISION.",
      "           STOP RUN."});
  RunResult r = runBinary({"F.CBL"}, {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")}, {"F.CBL", source}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.console.find("\n   F0                             Structure (Max) size is 26677340\n"),
            std::string::npos);
  EXPECT_EQ(r.files["RECTABLE.DAT"],
            "\f    RECORD LAYOUT PRINT\r\n\r\n"
            "LEVEL NAME                             TYPE      START     SIZE      OCCURS\r\n\r\n\r\n"
            "  01  F0                               GROUP          1  26677340      9999\r\n"
            "  10  F1                               GROUP          1         0\r\n"
            "  02  F5                               GROUP          1      2668      9999\r\n"
            "  10  F6                               FLOAT          1         8\r\n"
            "  07  F28                              GROUP          9         0      9999\r\n"
            "  10  F29                              BINARY         9         4       667\r");
}

TEST(StructureLayout, CostDoesNotGrowWithCounts) {
  // 500 items: a flat part and four nested OCCURS 9999; placing every occurrence would take
  // about 10^16 steps.
  std::vector<Item> items{{1, "R"}};
  for (int i = 0; i < 440; ++i) items.push_back({5, "F" + std::to_string(i), 'C', 2});
  items.push_back({5, "T1", 'G', 0, 9999});
  items.push_back({10, "T2", 'G', 0, 9999});
  items.push_back({15, "T3", 'G', 0, 9999});
  items.push_back({20, "T4", 'G', 0, 9999});
  for (int i = 0; i < 55; ++i) items.push_back({25, "L" + std::to_string(i), i % 7 ? 'C' : 'S', i % 7 ? 1 : 4});
  auto t = tableOf(items);
  ASSERT_TRUE(layOutStructure(*t));
  const std::int64_t leaf = t->entries[444].size;
  const std::int64_t n = 9999;
  EXPECT_EQ(t->entries[441].size, n * n * n * leaf);
  EXPECT_EQ(t->entries[0].size, 880 + n * n * n * n * leaf);
  EXPECT_EQ(t->entries[499].currentStart, 881 + (n * n * n * n - 1) * leaf + leaf - 1);
}

}  // namespace

namespace {

TEST(StructureLayout, ValuesBeyondTheLimitAreReportedNotWrapped) {
  // Also when X redefines an enclosing group, which takes the closed form.
  for (const char* object : {"", "T2"})
    for (OccursPlacement p : {OccursPlacement::FastForward, OccursPlacement::ClosedForm}) {
      std::vector<Item> items{{1, "R"}};
      for (int d = 0; d < 5; ++d) items.push_back({5 + 5 * d, "T" + std::to_string(d), 'G', 0, 99999});
      items.push_back({30, "X", 'C', 2147483647, 0, object});
      auto t = tableOf(items);
      EXPECT_FALSE(layOutStructure(*t, p));
      EXPECT_EQ(t->entries[0].size, qm::layout::kValueLimit - 1);
      EXPECT_GT(t->entries[6].currentStart, 0);
    }
}

}  // namespace
