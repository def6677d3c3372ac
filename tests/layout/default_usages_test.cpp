// The default rules against --rules mf, through the JSON of whole runs: for every usage and
// clause the original rules do not define, the default rules give what mf gives (usage, kind,
// size and the next item's offset); where they do define it, their own value. In every row
// the JSON's usage, kind and size agree with each other.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layout/json_check.h"
#include "support/harness.h"

namespace {

using qmtest::json::Parser;
using qmtest::json::Value;

// The JSON items of "01 R. <entries>. 05 Z PIC X." under the rules.
std::vector<Value> items(const std::vector<std::string>& entries, const std::string& rules) {
  std::vector<std::string> src = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. T.",
                                  "       ENVIRONMENT DIVISION.", "       DATA DIVISION.",
                                  "       WORKING-STORAGE SECTION.", "       01  R."};
  for (const std::string& e : entries) src.push_back("           " + e + ".");
  src.push_back("           05  Z PIC X.");
  src.push_back("       PROCEDURE DIVISION.");
  src.push_back("           STOP RUN.");
  qm::RunOptions o;
  o.source = "T.CBL";
  o.rules = rules;
  o.jsonFile = "T.JSON";
  const qmtest::RunResult r = qmtest::runInProcess(
      o, {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")}, {"T.CBL", qmtest::lines(src)}});
  return Parser(r.files.at("T.JSON")).parse().get("records")->items.at(0).get("items")->items;
}

// The usages each kind is stored by.
bool agrees(const std::string& kind, const std::string& usage) {
  static const std::set<std::pair<std::string, std::string>> pairs = {
      {"character", "DISPLAY"}, {"character", "NATIONAL"}, {"character", "DISPLAY-1"},
      {"numeric", "DISPLAY"},   {"numeric", "NATIONAL"},   {"binary", "BINARY"},
      {"binary", "COMP-5"},     {"binary", "COMP-X"},      {"binary", "BINARY-LONG"},
      {"packed", "PACKED-DECIMAL"}, {"packed", "COMP-6"}, {"float", "COMP-1"},
      {"float", "COMP-2"},      {"index", "INDEX"},        {"pointer", "POINTER"},
      {"pointer", "PROCEDURE-POINTER"}};
  return kind == "group" || pairs.count({kind, usage}) != 0;
}

std::string itemText(const Value& v) {
  return v.get("kind")->text + " " + v.get("usage")->text + " " + std::to_string(v.get("size")->integer) +
         " at " + std::to_string(v.get("offset")->integer);
}

TEST(DefaultUsages, AsMfWhereTheOriginalRulesSayNothing) {
  struct Row {
    std::vector<std::string> entries;
    const char* classic;  // item 1 as "kind usage size at offset"; "" for the same as mf
  } rows[] = {
      // decided: mend 7 of the original rules, the usages they do not define are sized as mf
      // sizes them.
      {{"05 A PIC 9(4) BINARY"}, ""},
      {{"05 A PIC S9(9) COMP-4"}, ""},
      {{"05 A PIC S9(4) COMP-5"}, ""},
      {{"05 A PIC 9(3) COMP-X"}, ""},
      {{"05 A PIC X(3) COMP-X"}, ""},
      {{"05 A PIC S9(7) PACKED-DECIMAL"}, ""},
      {{"05 A USAGE COMP-1"}, ""},
      {{"05 A COMP-2"}, ""},
      {{"05 A POINTER"}, ""},
      {{"05 A PROCEDURE-POINTER"}, ""},
      {{"05 A USAGE IS INDEX"}, ""},
      {{"05 A PIC S9(5) SIGN TRAILING SEPARATE"}, ""},
      {{"05 A PIC S9(5) SIGN IS LEADING"}, ""},
      {{"05 A PIC 9(3)PP"}, ""},
      {{"05 A PIC P(2)9(3) COMP-3"}, ""},
      {{"05 A PIC 9(4)P COMP"}, ""},
      {{"05 A PIC N(4)"}, ""},
      {{"05 A PIC X(3) USAGE COMP"}, ""},
      // decided: mend 8 of the original rules, a group's usage is its members'.
      {{"05 A COMP-3", "10 A1 PIC S9(5)", "10 A2 PIC 9(3)"}, ""},
      {{"05 A SIGN LEADING SEPARATE", "10 A1 PIC S9(5)", "10 A2 PIC 9(3)"}, ""},
      {{"05 A COMP-1", "10 A1", "10 A2"}, ""},
      // decided: mend 9 of the original rules, level 66 spans what it renames.
      {{"05 A PIC X(3)", "05 B PIC S9(4) COMP-5", "66 C RENAMES A THRU B"}, ""},
      // ... and takes no usage from the group before it (a COMP-2 or COMP-1 item that is a
      // group, or such a group's member, once made the RENAMES a float of its own after them).
      {{"05 A COMP-2", "10 A1", "66 C RENAMES A"}, ""},
      {{"05 A", "10 A1 COMP-1", "66 C RENAMES A"}, ""},
      {{"05 A COMP-3", "10 A1 PIC S9(5)", "66 C RENAMES A1"}, ""},
      // decided: where the original rules define the size, theirs stands (README "Record
      // layouts"): one binary table, signed or not; SYNC as 4 or 8 bytes; no byte for the
      // point of BLANK WHEN ZERO.
      {{"05 A PIC 9(7) COMP"}, "binary BINARY 4 at 0"},
      {{"05 A PIC 9(12) COMP"}, "binary BINARY 6 at 0"},
      {{"05 A PIC X", "05 B PIC S9(4) COMP SYNC"}, "character DISPLAY 1 at 0"},
      {{"05 A PIC 9(3)V99 BLANK WHEN ZERO"}, "numeric DISPLAY 5 at 0"},
  };
  for (const Row& row : rows) {
    const std::vector<Value> classic = items(row.entries, "classic");
    const std::vector<Value> mf = items(row.entries, "mf");
    const std::string what = row.entries[0];
    ASSERT_EQ(classic.size(), mf.size()) << what;
    for (std::size_t i = 0; i < classic.size(); ++i) {
      EXPECT_TRUE(agrees(classic[i].get("kind")->text, classic[i].get("usage")->text))
          << what << ": " << itemText(classic[i]);
      // Each item's size reaches the next one (the last, Z, ends the record).
      if (i + 1 < classic.size() && classic[i + 1].get("level")->text == classic[i].get("level")->text &&
          classic[i].get("level")->text != "66" && classic[i].get("redefines")->kind == Value::Null) {
        EXPECT_LE(classic[i].get("offset")->integer + classic[i].get("size")->integer,
                  classic[i + 1].get("offset")->integer)
            << what;
      }
    }
    if (*row.classic == '\0') {
      for (std::size_t i = 0; i < classic.size(); ++i)
        EXPECT_EQ(itemText(classic[i]), itemText(mf[i])) << what << " item " << i;
    } else {
      EXPECT_EQ(itemText(classic[1]), row.classic) << what;
      EXPECT_NE(itemText(classic.back()), itemText(mf.back())) << what << ": the rules part here";
    }
  }
}

}  // namespace
