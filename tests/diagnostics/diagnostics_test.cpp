// Numbered diagnostics: the 132-character console line with the edited line count, and the
// line for a number that is not in the message table.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.h"
#include "support/harness.h"

namespace {

class DiagnosticsTest : public ::testing::Test, public qmtest::MemoryRun {
 protected:
  DiagnosticsTest() { start(); }
  std::string report(const std::string& number, std::uint32_t lineCount) {
    run->reader.lineCount = lineCount;
    out.str("");
    run->diagnostics.report(number);
    return out.str();
  }
  static std::string padded(std::string line) {
    line.resize(132, ' ');
    return line + "\n";
  }

};

TEST_F(DiagnosticsTest, LineHoldsNumberSeverityCountAndText) {
  EXPECT_EQ(report("0204", 1234),
            padded("** 0204 WARNING  at line      1,234  No PROCEDURE DIVISION"));
  EXPECT_EQ(report("0101", 5),
            padded("** 0101 ERROR    at line          5  Too many entries in format table. Limit 1000"));
  EXPECT_EQ(report("0410", 0),
            padded("** 0410 COMMENT  at line          0  Current reformatter version   : 6B/2900"));
  // The longest texts fill their 47 characters exactly.
  EXPECT_EQ(report("0304", 1),
            padded("** 0304 WARNING  at line          1  No stack ptr in recursive routine. Default used"));
  EXPECT_EQ(report("0318", 1),
            padded("** 0318 WARNING  at line          1  Quit found outside a POSIT/ASSUME. Quit ignored"));
  EXPECT_EQ(report("9999", 1), padded("** 9999 ERROR    at line          1 "));
}

TEST_F(DiagnosticsTest, CountIsEditedFromItsLastEightDigits) {
  struct Case {
    std::uint32_t count;
    const char* edited;
  } cases[] = {{7, "         7"},  {0, "         0"},  {999, "       999"},
               {1000, "     1,000"}, {100000, "   100,000"}, {1000000, " 1,000,000"},
               {12345678, "12,345,678"}, {123456789, "23,456,789"}, {100000001, "         1"},
               {4294967295u, "94,967,295"}};
  for (const Case& c : cases) {
    std::string line = report("0203", c.count);
    EXPECT_EQ(line.substr(25, 10), c.edited) << c.count;
    EXPECT_EQ(line.size(), 133u);
  }
}

// All 40 entries of the message table, in its order, as the console line shows each: number,
// severity word and text. (The second 9999 entry is never reached: the search stops at the
// first.)
TEST_F(DiagnosticsTest, EveryMessageOfTheTable) {
  struct Row {
    const char* number;
    const char* severity;
    const char* text;
  } rows[] = {
      {"0101", "ERROR", "Too many entries in format table. Limit 1000"},
      {"0110", "ERROR", "Non numeric literal too long. Limit 1000 chars"},
      {"0120", "ERROR", "Too many procedures. Limit is 36"},
      {"0121", "ERROR", "Nesting too deep. Stack limit 36 levels"},
      {"0122", "ERROR", "Too many structures at one level. Limit 36"},
      {"0201", "WARNING", "No ID or IDENTIFICATION DIVISION"},
      {"0202", "WARNING", "No ENVIRONMENT DIVISION"},
      {"0203", "WARNING", "No DATA DIVISION"},
      {"0204", "WARNING", "No PROCEDURE DIVISION"},
      {"0210", "WARNING", "'TO' inserted after 'GO'"},
      {"0211", "WARNING", "Full stop inserted before paragraph or section"},
      {"0230", "ERROR", "Dataname or paragraph name too long. Limit 30"},
      {"0301", "ERROR", "Structure command found outside procedure"},
      {"0302", "ERROR", "End of input file before end of procedure"},
      {"0303", "WARNING", "No PSV in inverted routine. Default generated"},
      {"0304", "WARNING", "No stack ptr in recursive routine. Default used"},
      {"0305", "ERROR", "Unexpected end of procedure"},
      {"0306", "ERROR", "Invalid item in procedure header"},
      {"0307", "ERROR", "Unexpected end of input"},
      {"0310", "ERROR", "End of input before end of structure"},
      {"0311", "ERROR", "End of procedure before end of structure"},
      {"0312", "ERROR", "End of condition expected here"},
      {"0313", "ERROR", "End of file before end of COBOL condition"},
      {"0314", "WARNING", "Misplaced stucture subcommand"},
      {"0315", "ERROR", "Start of selection condition expected here"},
      {"0316", "ERROR", "More than one unconditional case (ELSE rule)"},
      {"0317", "WARNING", "No ADMIT found in this ASSUME/POSIT stucture"},
      {"0318", "WARNING", "Quit found outside a POSIT/ASSUME. Quit ignored"},
      {"0320", "ERROR", "Pseudo I-O found in Non-inverted procedure"},
      {"0321", "ERROR", "Item above not recognised. Ignored"},
      {"0399", "ERROR", "Processing of current structure abandoned"},
      {"0401", "COMMENT", "Option 1  'Newline after full stop' selected"},
      {"0402", "COMMENT", "Option 2 not used at present"},
      {"0403", "COMMENT", "Option 3  'Newline after comma' selected"},
      {"0404", "COMMENT", "Option 4  'Insert path/trace code ' selected"},
      {"0405", "COMMENT", "Option 5A 'Remove comments' selected"},
      {"0406", "COMMENT", "Option 5B 'Extra diagnostics' selected"},
      {"0410", "COMMENT", "Current reformatter version   : 6B/2900"},
      {"9999", "ERROR", ""},
      {"9999", "ERROR", ""},
  };
  static_assert(std::size(rows) == qm::kMessageCount);
  for (const Row& r : rows) {
    std::string severity = r.severity;
    severity.resize(8, ' ');
    const std::string expected = "** " + std::string(r.number) + " " + severity + " at line " +
                                 "        42  " + r.text;
    EXPECT_EQ(report(r.number, 42), padded(expected)) << r.number;
  }
}

TEST_F(DiagnosticsTest, UnknownNumber) {
  EXPECT_EQ(report("0500", 12), "ERROR CODE 0500 NOT IN TABLE \n");
  EXPECT_EQ(report("", 12), "ERROR CODE      NOT IN TABLE \n");
}

}  // namespace
