// Data that no one writes on purpose: random bytes read in every record format, with tables
// of variable length, alternatives and byte ranges. Every run ends by itself with status 0 or
// 1 (under the sanitizers: without touching a byte it should not), and says what it found.
#include <gtest/gtest.h>

#include <random>

#include "data/data_support.h"

using qmtest::runData;

namespace {

const std::vector<std::string> kRec = {
    "01 R.",
    "   05 R-T    PIC X.",
    "   05 R-N    PIC S9(2) COMP-3.",
    "   05 R-TAB  OCCURS 0 TO 7 DEPENDING ON R-N.",
    "      10 R-Z PIC S9(3) SIGN LEADING SEPARATE.",
    "      10 R-B PIC S9(4) COMP-5.",
    "   05 R-F    COMP-2.",
    "   05 R-X    PIC X(3).",
    "   05 R-Y    REDEFINES R-X PIC 9(3).",
    "   05 R-N2   PIC 9.",
    "   05 R-U    PIC N(2).",
};

TEST(DataRobustness, RandomBytesInEveryFormat) {
  std::mt19937 rng(2024);
  const char* const formats[] = {"f", "v", "vb", "gnucobol-v", "text"};
  for (int round = 0; round < 60; ++round) {
    std::string data(rng() % 3000, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    // Now and then a plausible descriptor, so that the variable formats get past the first.
    if (data.size() > 8 && rng() % 2) {
      data[0] = 0;
      data[1] = static_cast<char>(8 + rng() % 40);
      data[2] = data[3] = 0;
    }
    std::vector<std::string> args = {"--recfm", formats[round % 5], "--rules",
                                     round % 2 ? "ibm" : "mf", "--threads",
                                     std::to_string(1 + rng() % 4), "--block-size", "64"};
    if (round % 3 == 0) args.insert(args.end(), {"--when", "R-T=A:R-Y"});
    if (round % 7 == 0) args.insert(args.end(), {"--lrecl", std::to_string(1 + rng() % 50)});
    if (round % 5 == 4 && !data.empty())
      args.insert(args.end(), {"--offset", std::to_string(rng() % data.size()), "--length", "500"});
    const bool dump = round % 4 == 0;
    if (dump) args.insert(args.end(), {"--dump", "--count", "3"});
    else args.insert(args.end(), {"--check", "--csv", "O.CSV", "--jsonl", "O.JSON"});
    const auto r = runData(kRec, data, args);
    const std::string what = "round " + std::to_string(round);
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << what << " status " << r.exitCode << "\n"
                                                   << r.errors;
    if (!dump) {
      EXPECT_NE(r.console.find("\nresult: "), std::string::npos) << what;
      EXPECT_EQ(r.files.count("O.CSV"), 1u) << what;
    }
  }
}

}  // namespace
