// The example programs with the shipped vocabulary: each structure's size (the same as
// GnuCOBOL's for these records) and the end at the first statement.
#include <gtest/gtest.h>

#include "layout/layout_support.h"
#include "support/harness.h"

using namespace qmtest;

namespace {

std::string sizeLine(std::string name, int size) {
  name.resize(30, ' ');
  std::string n = std::to_string(size);
  return "   " + name + " Structure (Max) size is " + std::string(5 - n.size(), ' ') + n + "\n";
}

RunResult runExample(const std::string& name) {
  return runBinary({name}, {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                            {name, projectFile("examples/" + name)}});
}

TEST(Examples, StructureSizes) {
  struct Case {
    const char* file;
    std::vector<std::pair<const char*, int>> sizes;
  } cases[] = {
      {"PAYROLL.CBL", {{"PAY-RECORD", 140}, {"WS-TOTALS", 19}}},
      {"ORDERS.CBL", {{"ORDER-RECORD", 1340}, {"WS-LINE-INDEX", 2}, {"WS-ORDER-TABLE", 2802}}},
      {"DATES.CBL", {{"WS-POLICY", 71}, {"WS-TODAY", 6}}},
      {"SYNCBIN.CBL", {{"CTL-BLOCK", 64}}},
  };
  for (const Case& c : cases) {
    RunResult r = runExample(c.file);
    std::string expected = banner() + "SOURCE FILE NAME?\n" + c.file + "\n";
    for (const auto& [name, size] : c.sizes) expected += sizeLine(name, size);
    EXPECT_EQ(r.console, expected + "END OF DATA DIVISION\n") << c.file;
    EXPECT_EQ(r.exitCode, 0) << c.file;
  }
}

TEST(Examples, SynchronisedBinariesReport) {
  RunResult r = runExample("SYNCBIN.CBL");
  EXPECT_EQ(r.files["RECTABLE.DAT"],
            reportOf({"", reportLine("01", "CTL-BLOCK", "GROUP", "1", "64"),
                      reportLine("05", "CTL-EYECATCHER", "CHARACTER", "1", "5"),
                      reportLine("05", "(slack bytes)", "CHARACTER", "6", "3"),
                      reportLine("05", "CTL-LENGTH", "BINARY", "9", "4"),
                      reportLine("05", "CTL-FLAGS", "CHARACTER", "13", "1"),
                      reportLine("05", "(slack bytes)", "CHARACTER", "14", "3"),
                      reportLine("05", "CTL-RECORD-COUNT", "BINARY", "17", "4"),
                      reportLine("05", "CTL-BYTE-COUNT", "BINARY", "21", "8"),
                      reportLine("05", "CTL-RETURN-CODE", "BINARY", "29", "2"),
                      reportLine("05", "CTL-SLOT", "GROUP", "31", "10", "3"),
                      reportLine("10", "CTL-SLOT-ID", "CHARACTER", "31", "3"),
                      reportLine("10", "(slack bytes)", "CHARACTER", "34", "3"),
                      reportLine("10", "CTL-SLOT-ADDRESS", "BINARY", "37", "4"),
                      reportLine("05", "CTL-CHECKSUM", "BINARY", "61", "4")}));
}

}  // namespace
