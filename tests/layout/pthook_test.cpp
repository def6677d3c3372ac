// PTHOOK fed batch by batch: intake of data description entries, the collector, sizing from
// PICTURE and USAGE, and the report with its paging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "layout/layout_support.h"

using namespace qmtest;

namespace {

const std::string kInvalid = "INVALID ITEM BEFORE 01 LEVEL IGNORED\n";

// The LayoutItem an entry becomes, as the line after "INVALID ITEM ..." shows it.
std::string itemText(const std::string& sentence) {
  HookFeed feed;
  feed.send(sentence);
  std::string c = feed.console();
  std::size_t at = c.find(kInvalid);
  if (at == std::string::npos) return "<no item>: " + c;
  std::string rest = c.substr(at + kInvalid.size());
  return rest.substr(0, rest.find('\n'));
}

struct Fields {
  std::string kind, size = "     ", digits = "    ", occurs = "     ", flags = "N ", object = "";
};
std::string item(const std::string& level, const std::string& name, const Fields& f) {
  std::string t = level + name;
  t.resize(32, ' ');
  t += f.kind + f.size + f.digits + f.occurs + f.flags + f.object;
  t.resize(85, ' ');
  return t;
}

// Each sentence and the LayoutItem it becomes (the worked example first).
TEST(PtHookIntake, ItemFieldsFromTheSentence) {
  std::string many = "05 A PIC S9(8) VALUE";
  for (int i = 0; i < 20; ++i) many += " X";
  struct Case {
    std::string sentence;
    std::string expected;
  } cases[] = {
      {"05 ACCT-BAL PIC S9(7)V99 COMP-3 OCCURS 12", item("05", "ACCT-BAL", {"P", "00005", "0702", "00012"})},
      {"05 T PIC X OCCURS 1 TO 10 TIMES DEPENDING ON N", item("05", "T", {"C", "00001", "    ", "00010", "NY", "N"})},
      {"05 T PIC X OCCURS 1 TO 10 DEPENDING N REDEFINES Q", item("05", "T", {"C", "00001", "    ", "00010", "YY", "Q"})},
      // Without m TO n the count is the word after OCCURS.
      {"05 T PIC X OCCURS 10 TIMES DEPENDING ON N", item("05", "T", {"C", "00001", "    ", "00010", "NY", "N"})},
      {"05 T OCCURS 00012", item("05", "T", {"G", "     ", "    ", "00012"})},
      {"05 PICTURE X(4)", item("05", "FILLER", {"C", "00004"})},
      {"05 USAGE COMP", item("05", "FILLER", {"G"})},
      {"05 FILLER PIC X", item("05", "FILLER", {"C", "00001"})},
      // decided: a one-digit level number stands for its two-digit form (a choice for input
      // the original rules leave open).
      {"5 A PIC X", item("05", "A", {"C", "00001"})},
      {"05 A PIC IS 9(4) COMP-3", item("05", "A", {"P", "00003", "0400"})},
      {"05 A PIC X(3) USAGE COMP", item("05", "A", {"C", "00003"})},
      {"05 A PIC 1(12)", item("05", "A", {"B", "00001", "1700"})},
      {"05 A PIC 1(7)", item("05", "A", {"B", "00000", "1700"})},
      {"05 A PIC S9(10) COMP SYNC", item("05", "A", {"S", "00008", "1000"})},
      {"05 A PIC 9(2) COMP SYNCHRONIZED", item("05", "A", {"S", "00004", "0200"})},
      {"05 A PIC 9(2) COMP", item("05", "A", {"B", "00001", "0200"})},
      {"05 A PIC 9(5) COMP-3", item("05", "A", {"P", "00003", "0500"})},
      {"05 A PIC 9(6) COMPUTATIONAL-3", item("05", "A", {"P", "00004", "0600"})},
      {"05 A PIC ZZ9.99", item("05", "A", {"C", "00006"})},
      // decided: clauses beyond the twentieth word count (the original rules read twenty).
      {many + " COMP SYNC OCCURS 3", item("05", "A", {"S", "00004", "0800", "00003"})},
      // A clause word that would come after the sentence's last counts as blank (a blank
      // count is 0, a blank picture is analysed as it stands).
      {"05 A PIC X OCCURS", item("05", "A", {"C", "00001", "    ", "00000"})},
      {"05 A PIC X OCCURS 1 TO", item("05", "A", {"C", "00001", "    ", "00001"})},
      {"05 A PIC X OCCURS 5 DEPENDING", item("05", "A", {"C", "00001", "    ", "00005", "NY"})},
      {"05 A PIC X OCCURS 5 DEPENDING ON", item("05", "A", {"C", "00001", "    ", "00005", "NY"})},
      {"05 A REDEFINES", item("05", "A", {"G", "     ", "    ", "     ", "Y "})},
      {"05 A PIC", item("05", "A", {"D", "00000", "0000"})},
      {"05 A PIC IS", item("05", "A", {"D", "00000", "0000"})},
      {"05 A", item("05", "A", {"G"})},
      {"05", item("05", "", {"G"})},
      // decided: mend 6 of the original rules, keywords in any case; the name as written.
      {"05 acct-bal pic s9(7)v99 comp-3 occurs 12", item("05", "acct-bal", {"P", "00005", "0702", "00012"})},
      {"05 a Pic Is 9(4) Comp Sync", item("05", "a", {"S", "00004", "0400"})},
      {"05 b picture x(3) redefines a", item("05", "b", {"C", "00003", "    ", "     ", "Y ", "a"})},
      // decided: mend 7 of the original rules, which sized these as groups of 0 bytes or as
      // DISPLAY: the usages they do not define are sized as --rules mf sizes them.
      {"05 A USAGE INDEX", item("05", "A", {"I", "00004"})},
      {"05 A COMP-1", item("05", "A", {"F", "00004"})},
      {"05 A COMP-2", item("05", "A", {"F", "00008"})},
      {"05 A POINTER", item("05", "A", {"A", "00008"})},
      {"05 A PIC S9(4) BINARY", item("05", "A", {"B", "00002", "0400"})},
      {"05 A PIC 9(9) COMP-5 SYNC", item("05", "A", {"S", "00004", "0900"})},
      {"05 A PIC S9(7) PACKED-DECIMAL", item("05", "A", {"P", "00004", "0700"})},
      {"05 A PIC S9(5) SIGN LEADING SEPARATE", item("05", "A", {"D", "00006", "0500"})},
      {"05 A PIC 9(3)PP", item("05", "A", {"D", "00003", "0300"})},
      {"05 A PIC 9(4)P COMP", item("05", "A", {"B", "00002", "0400"})},
      {"05 A PIC N(4)", item("05", "A", {"C", "00008"})},
  };
  for (const Case& c : cases) EXPECT_EQ(itemText(c.sentence), c.expected) << c.sentence;
}

// The original rules' digit table for COMP, signed and unsigned alike; with SYNC 4 bytes up to
// 9 digits, else 8.
TEST(PtHookIntake, DefaultBinarySizesByDigits) {
  const int bytes[18] = {1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8};
  for (int d = 1; d <= 18; ++d) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d00", d);
    const std::string n = std::to_string(d);
    const std::string size = "0000" + std::to_string(bytes[d - 1]);
    for (const std::string sign : {"", "S"}) {
      EXPECT_EQ(itemText("05 A PIC " + sign + "9(" + n + ") COMP"), item("05", "A", {"B", size, digits}))
          << sign << d;
      EXPECT_EQ(itemText("05 A PIC " + sign + "9(" + n + ") COMP SYNC"),
                item("05", "A", {"S", d > 9 ? "00008" : "00004", digits}))
          << sign << d;
    }
  }
}

// decided: counts that cannot be right are taken at the nearest value the rules can hold, each
// said on the console (choices for input the original rules leave open).
TEST(PtHookIntake, CountsThatCannotBeRight) {
  HookFeed feed;
  feed.send("05 A PIC X OCCURS N");
  feed.send("05 B PIC X OCCURS 123456");
  feed.send("05 C PIC 9(20) COMP");
  feed.send("05 D PIC SV COMP");
  feed.send("05 E PIC X OCCURS 12345");
  std::string c = feed.console();
  EXPECT_NE(c.find("A OCCURS count not numeric - taken as 1\n" + kInvalid +
                   item("05", "A", {"C", "00001", "    ", "00001"}) + "\n"),
            std::string::npos)
      << c;
  EXPECT_NE(c.find("B OCCURS count too large - taken as 99999\n"), std::string::npos);
  EXPECT_NE(c.find("C binary digit count out of range - size taken as 8\n"), std::string::npos);
  EXPECT_NE(c.find("D binary digit count out of range - size taken as 1\n"), std::string::npos);
  EXPECT_NE(c.find(item("05", "E", {"C", "00001", "    ", "12345"})), std::string::npos);
}

// The words are taken two entries at a time: batches of words without separators, of either
// parity, with a clause in the last entry.
TEST(PtHookIntake, WordsWithoutSeparatorsToTheLastEntry) {
  for (bool separator : {false, true}) {
    HookFeed feed;
    std::uint32_t n = 0;
    HookFeed::put(feed.table(), ++n, "05", 'W', 'L');
    for (const char* w : {"A", "PIC", "X(2)", "OCCURS"}) HookFeed::put(feed.table(), ++n, w, 'W', ' ');
    if (separator) HookFeed::put(feed.table(), ++n, " ", ' ', ' ');
    HookFeed::put(feed.table(), ++n, "3", 'W', ' ');
    feed.sendRaw(n);
    EXPECT_NE(feed.console().find(item("05", "A", {"C", "00002", "    ", "00003"})), std::string::npos)
        << n << " entries: " << feed.console();
  }
}

// A picture analyser defined during the run is called for every picture after it, though the
// system's had been called already.
int sevenCharacters(qm::Run&, void* const* params, std::size_t) {
  *static_cast<char*>(params[2]) = 'C';
  qm::putSigned32(static_cast<unsigned char*>(params[5]), 7);
  return 0;
}
TEST(PtHookIntake, PictureAnalyserDefinedDuringTheRun) {
  HookFeed feed;
  feed.send("05 A PIC X(3)");
  feed.run().modules.define("COBPIC", sevenCharacters);
  feed.send("05 B PIC X(3)");
  const std::string c = feed.console();
  EXPECT_NE(c.find(item("05", "A", {"C", "00003"})), std::string::npos) << c;
  EXPECT_NE(c.find(item("05", "B", {"C", "00007"})), std::string::npos) << c;
}

TEST(PtHookCollector, SentencesThatAreNotEntries) {
  HookFeed feed;
  feed.send("FD CUSTOMER-FILE");
  feed.send("WORKING-STORAGE SECTION");
  feed.send("77 W PIC X");
  feed.send("88 FLAG VALUE 1");
  EXPECT_EQ(feed.console(), "");
  // A batch with no word at all.
  HookFeed::put(feed.table(), 1, " ", ' ', ' ');
  feed.sendRaw(1);
  EXPECT_TRUE(feed.sendEnd());
  EXPECT_EQ(feed.console(), "");
  EXPECT_FALSE(feed.hasFile("RECTABLE.DAT"));
}

TEST(PtHookCollector, StructureWithSkippedEntriesReportedOnce) {
  HookFeed feed;
  feed.send("01 R");
  feed.send("05 A PIC X(2)");
  feed.send("77 W PIC X(50)");
  feed.send("88 FLAG VALUE 1");
  feed.send("78 K VALUE 3");
  feed.send("05 C PIC X");
  EXPECT_TRUE(feed.sendEnd());
  EXPECT_TRUE(feed.sendEnd());
  EXPECT_EQ(feed.console(), "   R                              Structure (Max) size is     3\n");
  EXPECT_EQ(feed.file("RECTABLE.DAT"),
            reportOf({"", reportLine("01", "R", "GROUP", "1", "3"),
                      reportLine("05", "A", "CHARACTER", "1", "2"),
                      reportLine("05", "C", "CHARACTER", "3", "1")}));
}

TEST(PtHookCollector, VerbEndsTheRun) {
  HookFeed feed;
  feed.send("01 R");
  feed.send("05 A PIC 9(4) COMP");
  EXPECT_FALSE(feed.send("MOVE A TO B"));
  EXPECT_EQ(feed.endCode, 0);
  EXPECT_EQ(feed.table().entry(1)[13], '$');
  EXPECT_EQ(feed.console(),
            "   R                              Structure (Max) size is     2\nEND OF DATA DIVISION\n");
  EXPECT_EQ(feed.file("RECTABLE.DAT"), reportOf({"", reportLine("01", "R", "GROUP", "1", "2"),
                                                 reportLine("05", "A", "BINARY", "1", "2")}));
}

TEST(PtHookCollector, VerbBeforeAnyStructure) {
  HookFeed feed;
  EXPECT_FALSE(feed.send("DISPLAY X"));
  EXPECT_EQ(feed.console(), "END OF DATA DIVISION\n");
  EXPECT_FALSE(feed.hasFile("RECTABLE.DAT"));
}

TEST(PtHookCollector, FiveHundredItemsAndOverflow) {
  HookFeed feed;
  feed.send("01 R");
  for (int i = 2; i <= 502; ++i) feed.send("05 F" + std::to_string(i) + " PIC X");
  feed.sendEnd();
  std::string c = feed.console();
  std::string f501 = "F501";
  f501.resize(30, ' ');
  EXPECT_EQ(c.substr(0, c.find("   R")),
            f501 + " ignored - table overflow\n" + std::string("F502").append(26, ' ') +
                " ignored - table overflow\n");
  EXPECT_NE(c.find("Structure (Max) size is   499\n   R IS INCOMPLETE - MORE THAN 500 ITEMS, THE REST IGNORED\n"),
            std::string::npos)
      << c;
}

// A usage on the 01 level is its members' too, also when that 01 completes the structure
// before it.
TEST(PtHookCollector, UsageOfTheRecordIsItsMembers) {
  HookFeed feed;
  feed.send("01 Q PIC X");
  feed.send("01 R COMP");
  feed.send("05 A PIC S9(4)");
  feed.send("05 B PIC S9(9)");
  feed.send("01 S COMP-3");
  feed.send("05 C PIC S9(9)V99");
  feed.sendEnd();
  EXPECT_EQ(feed.console(),
            "   Q                              Structure (Max) size is     1\n"
            "   R                              Structure (Max) size is     6\n"
            "   S                              Structure (Max) size is     6\n");
}

// A COPY that reaches the builder: the COPY stage's note, when it left one, gives the reason
// and the place; the structure being collected is marked when its 01 item is a group.
TEST(PtHookCollector, UnexpandedCopyMarksItsRecord) {
  HookFeed feed;
  feed.run().layoutContext.settings.copyPathGiven = true;  // as -I books gives it
  feed.run().notes.unexpanded({"CUSTADDR", "lib/CUST.cpy", 12, "COPYBOOK CUSTADDR NOT FOUND"});
  feed.send("01 R");
  feed.send("05 A PIC X");
  feed.send("COPY custaddr");  // the name in any case
  feed.send("01 S PIC X");
  feed.send("COPY OTHER");     // no note, and S is no group: said, and nothing marked
  feed.sendEnd();
  EXPECT_EQ(feed.console(),
            "   R                              Structure (Max) size is     1\n"
            "   R IS INCOMPLETE - COPYBOOK CUSTADDR NOT FOUND\n"
            "COPYBOOK OTHER NOT EXPANDED - COPY AT LINE 0 OF \n"
            "   S                              Structure (Max) size is     1\n"
            "RECORDS: 2 LAID OUT, 1 INCOMPLETE; COPYBOOKS: 0 EXPANDED, 1 MISSING; WARNINGS: 0\n");
  EXPECT_EQ(feed.run().notes.pending(), 0u);
}

TEST(PtHookCollector, NextStructureAfterAFullTable) {
  // An item is built in the table's next entry, in a spare one when the table is full: the 01
  // that follows a full structure must still begin the next one whole.
  HookFeed feed;
  feed.send("01 R");
  for (int i = 2; i <= 501; ++i) feed.send("05 F" + std::to_string(i) + " PIC X");
  feed.send("01 S PIC 9(4) COMP-3 OCCURS 2");
  feed.sendEnd();
  EXPECT_NE(feed.console().find("   S                              Structure (Max) size is     3\n"),
            std::string::npos)
      << feed.console();
  const std::string report = feed.file("RECTABLE.DAT");
  EXPECT_NE(report.find(reportLine("01", "S", "", "1", "3", "2")), std::string::npos);
}

TEST(PtHookCollector, NextStructureCompletesThePrevious) {
  HookFeed feed;
  feed.send("01 R1 PIC X(10)");
  feed.send("01 R2");
  feed.send("05 A PIC X");
  EXPECT_EQ(feed.console(), "   R1                             Structure (Max) size is    10\n");
  feed.sendEnd();
  EXPECT_EQ(feed.file("RECTABLE.DAT"),
            reportOf({"", reportLine("01", "R1", "CHARACTER", "1", "10"), "",
                      reportLine("01", "R2", "GROUP", "1", "1"),
                      reportLine("05", "A", "CHARACTER", "1", "1")}));
}

TEST(PtHookReport, ItemAndSlackLines) {
  HookFeed feed;
  feed.send("01 REC-X");
  feed.send("05 PIC X(3)");
  feed.send("05 PICTURE X(2)");
  feed.send("05 IX USAGE INDEX");
  feed.send("05 T OCCURS 3");
  feed.send("10 S1 PIC S9(4) COMP SYNC");
  feed.send("10 P1 PIC S9(5) COMP-3");
  feed.send("10 S2 PIC S9(4) COMP SYNC OCCURS 2");
  feed.send("05 N PIC 9(3)V99");
  feed.sendEnd();
  EXPECT_EQ(feed.console(), "   REC-X                          Structure (Max) size is    68\n");
  EXPECT_EQ(feed.file("RECTABLE.DAT"),
            reportOf({"", reportLine("01", "REC-X", "GROUP", "1", "68"),
                      reportLine("05", "FILLER", "CHARACTER", "1", "3"),
                      reportLine("05", "FILLER", "CHARACTER", "4", "2"),
                      reportLine("05", "IX", "INDEX", "6", "4"),
                      reportLine("05", "T", "GROUP", "10", "18", "3"),
                      reportLine("10", "(slack bytes)", "CHARACTER", "10", "3"),
                      reportLine("10", "S1", "BINARY", "13", "4"),
                      reportLine("10", "P1", "", "17", "3"),
                      reportLine("10", "S2", "BINARY", "20", "4", "2"),
                      reportLine("05", "N", "NUMERIC", "64", "5")}));
}

}  // namespace

namespace {

TEST(PtHookReport, PagesHoldFiftySevenLines) {
  HookFeed feed;
  feed.send("01 R");
  std::vector<std::string> page1{"", reportLine("01", "R", "GROUP", "1", "56")};
  for (int i = 1; i <= 56; ++i) {
    feed.send("05 F" + std::to_string(i) + " PIC X");
    if (i <= 55) page1.push_back(reportLine("05", "F" + std::to_string(i), "CHARACTER", std::to_string(i), "1"));
  }
  feed.sendEnd();
  ASSERT_EQ(page1.size(), 57u);
  EXPECT_EQ(feed.file("RECTABLE.DAT"),
            reportOf(page1) + "\nEND OF PAGE\r" +
                reportOf({reportLine("05", "F56", "CHARACTER", "56", "1")}));
}

TEST(PtHookReport, FiftySevenLinesFillOnePageWithoutEndOfPage) {
  HookFeed feed;
  feed.send("01 R");
  for (int i = 1; i <= 55; ++i) feed.send("05 F" + std::to_string(i) + " PIC X");
  feed.sendEnd();
  std::string f = feed.file("RECTABLE.DAT");
  EXPECT_EQ(f.find("END OF PAGE"), std::string::npos);
  EXPECT_EQ(std::count(f.begin(), f.end(), '\f'), 1);
  EXPECT_EQ(f.back(), '\r');
}

TEST(PtHookReport, LargeValuesPrintWhole) {
  HookFeed feed;
  feed.send("01 BIG");
  for (int i = 1; i <= 11; ++i) feed.send("05 A" + std::to_string(i) + " PIC X(99999)");
  feed.send("05 T PIC X(120005) OCCURS 2");
  feed.sendEnd();
  const std::string c = feed.console();
  EXPECT_EQ(c, "   BIG                            Structure (Max) size is 1339999\n");
  const std::string f = feed.file("RECTABLE.DAT");
  EXPECT_NE(f.find("\n  01  BIG                              GROUP          1   1339999\r"), std::string::npos);
  EXPECT_NE(f.find("\n  05  A2                               CHARACTER 100000     99999\r"), std::string::npos);
  EXPECT_NE(f.find("\n  05  T                                CHARACTER1099990    120005         2\r"),
            std::string::npos)
      << f;
}

}  // namespace
