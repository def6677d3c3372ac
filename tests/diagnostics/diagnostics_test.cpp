// Numbered diagnostics: the 132-character console line with the edited line count, and the
// line for a number that is not in the message table.
#include <gtest/gtest.h>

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

TEST_F(DiagnosticsTest, UnknownNumber) {
  EXPECT_EQ(report("0500", 12), "ERROR CODE 0500 NOT IN TABLE \n");
  EXPECT_EQ(report("", 12), "ERROR CODE      NOT IN TABLE \n");
}

}  // namespace
