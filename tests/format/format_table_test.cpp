// The format table: loading and the tree's shape, lookups with their division rule and text
// replacement, the 600-entry limit, and entries added during the run.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/harness.h"

namespace {

// One STRTABLE.TXT record: Division, Key, Subtype, Column, Length, Replacement.
std::string record(char division, const std::string& key, char subtype = ' ',
                   const std::string& column = "  ", const std::string& length = "  ",
                   const std::string& replacement = "") {
  std::string r(1, division);
  r += key;
  r.resize(31, ' ');
  r += subtype;
  r += column;
  r += length;
  r += replacement;
  return r;
}

class FormatTableTest : public ::testing::Test, public qmtest::MemoryRun {
 protected:
  void load(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& r : records) text += r + "\n";
    memory.files["STRTABLE.TXT"] = text;
    start();
    run->format.load();
  }
  // run.item as a scanned word of the given Type.
  void word(const std::string& text, char type = 'W') {
    qm::SourceItem& it = run->item;
    it.setText(text);
    it.size = static_cast<std::uint32_t>(text.size());
    it.type = type;
    it.subtype = ' ';
    it.outputColumn = 0;
  }
  // Looks the word up in the division; "type subtype outputColumn size text".
  std::string lookUp(const std::string& text, char division, char type = 'W') {
    word(text, type);
    run->sentence.enterDivision(division);
    run->format.lookUpFormat();
    return describe();
  }
  std::string describe() const {
    const qm::SourceItem& it = run->item;
    return std::string(1, it.type) + it.subtype + " " + std::to_string(it.outputColumn) + " " +
           std::to_string(it.size) + " " + std::string(qm::trimmed(it.text, qm::kItemTextSize));
  }
  std::string keyOf(unsigned entry) const {
    return std::string(qm::trimmed(run->format.entries[entry].key(), 30)) + "/" +
           run->format.entries[entry].division();
  }
  // A "$" comment line in the reader's line buffer, as the source gives it.
  void dollarLine(const std::string& line) {
    std::memset(run->reader.lineBuffer, ' ', qm::kLineBufferSize);
    std::memcpy(run->reader.lineBuffer, line.data(), std::min<std::size_t>(line.size(), 72));
    run->reader.lineEnd = 72;
  }
  // A "$" line for an entry: column 8 "$", then the record's columns from column 9.
  void addEntry(const std::string& rec) {
    dollarLine("      *$" + rec);
    run->format.addFormatEntry();
  }

};

TEST_F(FormatTableTest, SameKeyInTwoDivisions) {
  load({record('D', "K", 'A'), record('P', "K", 'B'), record(' ', "Z", 'C')});
  const qm::FormatTable& t = run->format;
  ASSERT_EQ(t.count, 3u);
  EXPECT_EQ(keyOf(t.top), "K/P");
  EXPECT_EQ(keyOf(t.entries[t.top].left), "K/D");
  EXPECT_EQ(keyOf(t.entries[t.top].right), "Z/ ");
  // After the wrong-division match at the top only its right subtree is searched.
  EXPECT_EQ(lookUp("K", 'D'), "W  0 1 K");
  EXPECT_EQ(lookUp("K", 'P'), "WB 0 1 K");
  EXPECT_EQ(lookUp("Z", 'I'), "WC 0 1 Z");

  load({record('D', "K", 'A'), record(' ', "K", 'B'), record(' ', "Z", 'C')});
  for (char division : {' ', 'I', 'E', 'D', 'P'}) EXPECT_EQ(lookUp("K", division), "WB 0 1 K");
}

TEST_F(FormatTableTest, TreeIsBuiltFromTheStableKeyOrder) {
  // File order D, B, C, A, B': key order A, B, B', C, D (equal keys stay in file order).
  load({record(' ', "D"), record('E', "B"), record(' ', "C"), record(' ', "A"), record('P', "B")});
  const qm::FormatTable& t = run->format;
  auto left = [&](unsigned e) { return t.entries[e].left; };
  auto right = [&](unsigned e) { return t.entries[e].right; };
  // Places 1..5: top is place 3 (B'), its left place 1..2 -> place 1 (A) with B on its
  // right, its right place 4..5 -> place 4 (C) with D on its right.
  EXPECT_EQ(keyOf(t.top), "B/P");
  EXPECT_EQ(keyOf(left(t.top)), "A/ ");
  EXPECT_EQ(left(left(t.top)), 0u);
  EXPECT_EQ(keyOf(right(left(t.top))), "B/E");
  EXPECT_EQ(keyOf(right(t.top)), "C/ ");
  EXPECT_EQ(left(right(t.top)), 0u);
  EXPECT_EQ(keyOf(right(right(t.top))), "D/ ");
  // B/E lies left of the first B met, so it is never found.
  EXPECT_EQ(lookUp("B", 'E')[1], ' ');
}

// Keys compare as padded character codes, as written first. A word that holds a lower-case
// letter and finds no key as written is looked up in upper case (COBOL words are
// case-insensitive), its text kept as written; a lower-case key the vocabulary holds still
// matches as written. decided: words in any case (issue 16, its vocabulary half), where the
// strict reading compares in one case only.
TEST_F(FormatTableTest, KeysCompareAsWrittenThenInUpperCase) {
  load({record(' ', "PICTURE", 'T'), record(' ', "PIC", 'S'), record(' ', "PIC-X", 'U'),
        record(' ', "pic", 'l'), record('P', "MOVE", 'V', "  ", "02", "MV"),
        record(' ', std::string(29, 'Q') + "Z", 'q')});
  EXPECT_EQ(lookUp("PIC", 'D'), "WS 0 3 PIC");
  EXPECT_EQ(lookUp("PICTURE", 'D'), "WT 0 7 PICTURE");
  EXPECT_EQ(lookUp("PIC-X", 'D'), "WU 0 5 PIC-X");
  EXPECT_EQ(lookUp("pic", 'D'), "Wl 0 3 pic");        // the vocabulary's own lower-case key
  EXPECT_EQ(lookUp("Pic", 'D'), "WS 0 3 Pic");        // no key "Pic": PIC, text as written
  EXPECT_EQ(lookUp("picture", 'D'), "WT 0 7 picture");
  EXPECT_EQ(lookUp("pic-x", 'D'), "WU 0 5 pic-x");
  EXPECT_EQ(lookUp("PICT", 'D'), "W  0 4 PICT");
  EXPECT_EQ(lookUp("pict", 'D'), "W  0 4 pict");
  EXPECT_EQ(lookUp("move", 'P'), "WV 0 2 MV");        // a replacement replaces as ever
  EXPECT_EQ(lookUp("move", 'D'), "W  0 4 move");      // in its division only
  // The 30th character counts too.
  EXPECT_EQ(lookUp(std::string(29, 'q') + "z", 'D'), "Wq 0 30 " + std::string(29, 'q') + "z");
}

TEST_F(FormatTableTest, KeysAlikeInTheirFirstSixteenCharactersStayApart) {
  const std::string stem(16, 'K');
  load({record(' ', stem + "-ONE", 'A'), record('P', stem + "-TWO", 'B'), record(' ', stem, 'C')});
  EXPECT_EQ(lookUp(stem + "-ONE", 'D')[1], 'A');
  EXPECT_EQ(lookUp(stem + "-TWO", 'P')[1], 'B');
  EXPECT_EQ(lookUp(stem + "-TWO", 'D')[1], ' ');
  EXPECT_EQ(lookUp(stem, 'D')[1], 'C');
  EXPECT_EQ(lookUp(stem + "-SIX", 'D')[1], ' ');
  // A key added during the run joins the others that begin alike.
  addEntry(record(' ', stem + "-SIX", 'S'));
  EXPECT_EQ(lookUp(stem + "-SIX", 'D')[1], 'S');
  EXPECT_EQ(lookUp(stem + "-ONE", 'D')[1], 'A');
  addEntry(record('D', stem + "-TWO", 'T'));
  EXPECT_EQ(lookUp(stem + "-TWO", 'D')[1], 'T');
  EXPECT_EQ(lookUp(stem + "-TWO", 'P')[1], 'B');
}

TEST_F(FormatTableTest, ApplyingAnEntry) {
  load({record('P', "MOVE", 'V', "12"), record(' ', "01", 'L'), record(' ', "X", 'Q', "40"),
        record(' ', "FD", 'F')});
  EXPECT_EQ(lookUp("MOVE", 'P', 'P'), "WV 12 4 MOVE");
  EXPECT_EQ(lookUp("01", 'D', 'P'), "WL 0 2 01");
  EXPECT_EQ(lookUp("X", 'D', 'L'), "LQ 40 1 X");   // other subtypes leave the Type alone
  EXPECT_EQ(lookUp("FD", 'D', 'P'), "PF 0 2 FD");
  // An area-A word not in the table: "P" is set, then cleared; the column stays as it was.
  word("OTHER", 'P');
  run->item.outputColumn = 33;
  run->format.lookUpFormat();
  EXPECT_EQ(describe(), "P  33 5 OTHER");
}

TEST_F(FormatTableTest, ItemsLongerThanThirtyAreNeverFound) {
  std::string key(30, 'A');
  load({record(' ', key, 'Q', "20")});
  EXPECT_EQ(lookUp(key, 'P'), "WQ 20 30 " + key);
  word(key + "B");
  run->item.outputColumn = 9;
  run->item.subtype = 'D';
  run->format.lookUpFormat();
  EXPECT_EQ(describe(), "W  9 31 " + key + "B");
}

TEST_F(FormatTableTest, ReplacementAndLengthFillIn) {
  load({record('P', "GOTO", 'V', "  ", "  ", "GO TO"), record(' ', "ABC", ' ', "  ", "05", "XYZ"),
        record(' ', "FULL", ' ', "  ", "  ", std::string(30, 'F')),
        record(' ', "LEAD", ' ', "  ", "  ", " LATE"), record(' ', "KEEP", 'K', "  ", "  ", "")});
  const qm::FormatTable& t = run->format;
  EXPECT_EQ(std::string(t.entries[1].length(), 2), "02");
  EXPECT_EQ(std::string(t.entries[3].length(), 2), "30");
  EXPECT_EQ(std::string(t.entries[4].length(), 2), "00");
  EXPECT_EQ(std::string(t.entries[5].length(), 2), "  ");
  EXPECT_EQ(lookUp("GOTO", 'P'), "WV 0 2 GO TO");
  EXPECT_EQ(lookUp("ABC", 'P'), "W  0 5 XYZ");
  EXPECT_EQ(lookUp("FULL", 'P'), "W  0 30 " + std::string(30, 'F'));
  EXPECT_EQ(lookUp("LEAD", 'P'), "W  0 0  LATE");
  EXPECT_EQ(lookUp("KEEP", 'P'), "WK 0 4 KEEP");
  // The replacement cleared what the longer word left behind.
  word("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  word("ABC");
  run->format.lookUpFormat();
  EXPECT_EQ(std::string(run->item.text, 40), "XYZ" + std::string(37, ' '));
}

TEST_F(FormatTableTest, ReclassifyNeverReplacesAndClearsTheColumn) {
  load({record('P', "GOTO", 'V', "15", "  ", "GO TO"), record(' ', "END", 'E')});
  run->sentence.enterDivision('P');
  word("GOTO", 'P');
  run->format.reclassifyItem();
  EXPECT_EQ(describe(), "WV 15 4 GOTO");
  word("NONE");
  run->item.outputColumn = 15;
  run->item.subtype = 'D';
  run->format.reclassifyItem();
  EXPECT_EQ(describe(), "W  0 4 NONE");
  word(std::string(31, 'N'));
  run->item.outputColumn = 15;
  run->format.reclassifyItem();
  EXPECT_EQ(describe(), "W  0 31 " + std::string(31, 'N'));
  for (char type : {'X', '*', '$', ' ', '.', ',', ';'}) {
    word("END", type);
    run->item.outputColumn = 15;
    run->format.reclassifyItem();
    EXPECT_EQ(describe(), std::string(1, type) + "  15 3 END");
  }
}

TEST_F(FormatTableTest, BlankRecordsAreEntriesAndAnEmptyFileFindsNothing) {
  load({record(' ', "A", 'Q'), "", record(' ', "B", 'R')});
  EXPECT_EQ(run->format.count, 3u);
  EXPECT_EQ(lookUp("B", 'D'), "WR 0 1 B");
  load({});
  EXPECT_EQ(run->format.count, 0u);
  EXPECT_EQ(run->format.top, 0u);
  EXPECT_EQ(lookUp("A", 'D'), "W  0 1 A");
}

TEST_F(FormatTableTest, SixHundredAndFirstRecordIsReportedAndDropped) {
  std::vector<std::string> records;
  for (int i = 1; i <= 602; ++i) records.push_back(record(' ', "K" + std::to_string(i), 'Q'));
  load(records);
  EXPECT_EQ(run->format.count, 600u);
  std::string diagnostic =
      "** 0101 ERROR    at line          0  Too many entries in format table. Limit 1000";
  diagnostic.resize(132, ' ');
  EXPECT_EQ(out.str(), diagnostic + "\n" + diagnostic + "\n");
  EXPECT_EQ(lookUp("K600", 'D'), "WQ 0 4 K600");
  EXPECT_EQ(lookUp("K601", 'D'), "W  0 4 K601");
  EXPECT_EQ(lookUp("K1", 'D'), "WQ 0 2 K1");
  // No room for a "$" line either.
  out.str("");
  addEntry(record(' ', "NEW", 'N'));
  EXPECT_EQ(out.str(), diagnostic + "\n");
  EXPECT_EQ(lookUp("NEW", 'D'), "W  0 3 NEW");
}

TEST_F(FormatTableTest, MissingFileIsRunTimeError) {
  start();
  try {
    run->format.load();
    FAIL() << "the run goes on without STRTABLE.TXT";
  } catch (const qm::RunEnd& end) {
    EXPECT_EQ(end.code, 13);
  }
  EXPECT_EQ(out.str(), "\nRun time error number: 013\n");
}

TEST_F(FormatTableTest, DollarLineColumns) {
  load({});
  // Column 8 "$", 9 Division, 10-39 Key, 40 Subtype, 41-42 Column, 43-44 Length, 45- Replacement.
  dollarLine("      *$PUNTIL                         J1003END");
  run->format.addFormatEntry();
  const qm::FormatEntry& e = run->format.entries[1];
  EXPECT_EQ(std::string(e.record, 66),
            "PUNTIL                         J1003END" + std::string(27, ' '));
  EXPECT_EQ(run->format.top, 1u);
  EXPECT_EQ(lookUp("UNTIL", 'P'), "WJ 10 3 END");
  EXPECT_EQ(lookUp("UNTIL", 'D'), "W  0 5 UNTIL");
}

TEST_F(FormatTableTest, RunTimeAdditionsJoinTheTree) {
  load({record(' ', "B", 'b'), record(' ', "D", 'd'), record(' ', "F", 'f')});
  addEntry(record(' ', "A", 'a'));
  addEntry(record(' ', "E", 'e'));
  addEntry(record(' ', "G", 'g'));
  addEntry(record('P', "C", 'c'));
  const qm::FormatTable& t = run->format;
  EXPECT_EQ(t.count, 7u);
  EXPECT_EQ(keyOf(t.entries[t.entries[t.top].left].left), "A/ ");   // no rebalancing
  EXPECT_EQ(keyOf(t.entries[t.entries[t.top].left].right), "C/P");
  EXPECT_EQ(keyOf(t.entries[t.entries[t.top].right].left), "E/ ");
  EXPECT_EQ(keyOf(t.entries[t.entries[t.top].right].right), "G/ ");
  for (std::string k : {"A", "B", "D", "E", "F", "G"}) EXPECT_EQ(lookUp(k, 'D')[1], k[0] - 'A' + 'a');
  EXPECT_EQ(lookUp("C", 'P')[1], 'c');
  EXPECT_EQ(lookUp("C", 'D')[1], ' ');
  // A second C in another division goes right of the first.
  addEntry(record('D', "C", 'x'));
  EXPECT_EQ(lookUp("C", 'D')[1], 'x');
  EXPECT_EQ(lookUp("C", 'P')[1], 'c');
}

TEST_F(FormatTableTest, OverridesTakeTheOldEntrysPlace) {
  load({record('D', "K", 'A'), record('P', "K", 'B'), record(' ', "Z", 'C')});
  // Same key and division: found instead of the old one, which hangs on its right.
  addEntry(record('P', "K", 'N'));
  const qm::FormatTable& t = run->format;
  EXPECT_EQ(t.top, 4u);
  EXPECT_EQ(keyOf(t.entries[4].left), "K/D");
  EXPECT_EQ(t.entries[4].right, 2u);
  EXPECT_EQ(t.entries[2].left, 0u);
  EXPECT_EQ(t.entries[2].right, 3u);
  EXPECT_EQ(lookUp("K", 'P')[1], 'N');
  EXPECT_EQ(lookUp("Z", 'P')[1], 'C');
  // A blank Division overrides the first K on the path, whatever its Division.
  addEntry(record(' ', "K", 'S'));
  EXPECT_EQ(t.top, 5u);
  EXPECT_EQ(t.entries[5].right, 4u);
  for (char division : {' ', 'I', 'D', 'P'}) EXPECT_EQ(lookUp("K", division)[1], 'S');
  // An override below the top replaces its parent's link.
  addEntry(record(' ', "Z", 'Y'));
  EXPECT_EQ(t.entries[2].right, 6u);
  EXPECT_EQ(t.entries[6].right, 3u);
  EXPECT_EQ(lookUp("Z", 'D')[1], 'Y');
  // A replacement in a "$" line gets its Length filled in too.
  addEntry(record(' ', "GOTO", 'V', "  ", "  ", "GO TO"));
  EXPECT_EQ(lookUp("GOTO", 'D'), "WV 0 2 GO TO");
}

// The answers kept for words that the main loop passes itself, for loaded keys and after "$"
// lines add a key, override an entry or give a key a further entry, in every division: a found
// entry's Column (bits 0-7) and Subtype (bits 48-55), a space Subtype where no entry fits, and
// kNotPlain for an entry that replaces the text or has Subtype "J" or "V". The expected values
// are worked out by hand from the tree that the loads and additions build.
TEST_F(FormatTableTest, PlainWordVerdictsFollowTheSearch) {
  using qm::FormatTable;
  load({record('D', "K", 'A', "12"), record('P', "K", 'B'), record(' ', "Z", 'C', "07"),
        record(' ', "MOVE", 'V'), record(' ', "PROC", 'J'),
        record(' ', "GOTO", ' ', "  ", "  ", "GO TO")});
  const FormatTable::PlainLookup plain(run->format);
  constexpr std::uint64_t kMiss = 0x4020'0000'0000'0000;  // Subtype space, Column 0, not found
  constexpr std::uint64_t kNot = FormatTable::PlainLookup::kNotPlain;
  struct Row {
    const char* key;
    std::uint64_t verdict[5];  // DivisionState space, I, E, D, P
  };
  const auto check = [&](const std::vector<Row>& rows, const char* when) {
    const char divisions[] = {' ', 'I', 'E', 'D', 'P'};
    for (const Row& row : rows) {
      char key32[32];
      std::memset(key32, ' ', sizeof key32);
      std::memcpy(key32, row.key, std::strlen(row.key));
      for (int d = 0; d < 5; ++d) {
        const unsigned slot = FormatTable::PlainLookup::divisionSlot(divisions[d]);
        EXPECT_EQ(plain.verdict(key32, slot), row.verdict[d])
            << when << ": " << row.key << " in '" << divisions[d] << "'";
        EXPECT_EQ(plain.verdict(qm::simd::load(key32), qm::simd::load(key32 + 16), slot),
                  row.verdict[d])
            << when << " (in blocks): " << row.key << " in '" << divisions[d] << "'";
      }
    }
  };
  // The top is K/P; K/D lies in its left subtree, so the walk never finds it.
  check({{"K", {kMiss, kMiss, kMiss, kMiss, 0x0042'0000'0000'0000}},
         {"Z", {0x0043'0000'0000'0007, 0x0043'0000'0000'0007, 0x0043'0000'0000'0007,
                0x0043'0000'0000'0007, 0x0043'0000'0000'0007}},
         {"MOVE", {kNot, kNot, kNot, kNot, kNot}},
         {"PROC", {kNot, kNot, kNot, kNot, kNot}},
         {"GOTO", {kNot, kNot, kNot, kNot, kNot}},
         {"ABSENT", {kMiss, kMiss, kMiss, kMiss, kMiss}},
         {"KK", {kMiss, kMiss, kMiss, kMiss, kMiss}}},
        "loaded");
  // A DivisionState the main loop never has: always left to the general path.
  EXPECT_EQ(plain.verdict("Z                               ",
                          FormatTable::PlainLookup::divisionSlot('X')),
            kNot);

  addEntry(record('P', "K", 'N', "33"));     // overrides the top
  addEntry(record(' ', "ABSENT", 'Q', "05"));  // a new key, below GOTO
  addEntry(record('E', "KK", 'R'));          // a new key, below MOVE
  addEntry(record(' ', "Z", 'V'));           // overrides Z with a verb
  check({{"K", {kMiss, kMiss, kMiss, kMiss, 0x004E'0000'0000'0021}},
         {"Z", {kNot, kNot, kNot, kNot, kNot}},
         {"MOVE", {kNot, kNot, kNot, kNot, kNot}},
         {"ABSENT", {0x0051'0000'0000'0005, 0x0051'0000'0000'0005, 0x0051'0000'0000'0005,
                     0x0051'0000'0000'0005, 0x0051'0000'0000'0005}},
         {"KK", {kMiss, kMiss, 0x0052'0000'0000'0000, kMiss, kMiss}}},
        "after the additions");
}

}  // namespace

// The shape filter in front of the search: first character and length of every key of the
// tree, loaded or added by a "$" line, and nothing else.
TEST_F(FormatTableTest, ShapeFilterHoldsEveryKeyOfTheTree) {
  const std::string longKey(30, 'Q');
  load({record(' ', "MOVE"), record('D', longKey)});
  const qm::FormatTable::PlainLookup t(run->format);
  EXPECT_TRUE(t.mayHold('M', 4));
  EXPECT_TRUE(t.mayHold('Q', 30));
  EXPECT_FALSE(t.mayHold('M', 5));
  EXPECT_FALSE(t.mayHold('N', 4));
  EXPECT_FALSE(t.mayHold('Z', 7));
  addEntry(record('P', "ZEROES"));
  EXPECT_TRUE(t.mayHold('Z', 6));
  EXPECT_FALSE(t.mayHold('Z', 7));
  // A lower-case first letter holds the shapes of its upper case too (such a word is looked
  // up in upper case as well); an upper-case one only its own.
  EXPECT_TRUE(t.mayHold('m', 4));
  EXPECT_TRUE(t.mayHold('z', 6));
  EXPECT_FALSE(t.mayHold('m', 5));
  addEntry(record(' ', "note"));
  EXPECT_TRUE(t.mayHold('n', 4));
  EXPECT_FALSE(t.mayHold('N', 4));
}
