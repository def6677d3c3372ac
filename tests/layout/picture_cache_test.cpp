// The picture cache is a fast path: with the run's fast paths off every picture is analysed
// and sized anew. Both give the same console and files, byte for byte, over sources whose
// pictures repeat, collide in the cache's slots, or hold what only the general sizing takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../bench/source_generator.h"
#include "layout/record_generator.h"
#include "support/harness.h"

namespace {

qmtest::RunResult runWith(const std::string& source, bool fastPath, const std::string& rules) {
  qm::RunOptions o;
  o.source = "P.CBL";
  o.fastPath = fastPath;
  o.rules = rules;
  o.jsonFile = "P.JSON";
  return qmtest::runInProcess(o, {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")},
                                  {"P.CBL", source}});
}

std::string program(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. P.",
                                    "       DATA DIVISION.", "       WORKING-STORAGE SECTION."};
  for (const std::string& e : entries) qmtest::appendEntryLines(e, lines);
  lines.push_back("       PROCEDURE DIVISION.");
  lines.push_back("           STOP RUN.");
  return qmtest::lines(lines);
}

TEST(PictureCache, SameOutputWithAndWithoutTheFastPaths) {
  std::vector<std::string> sources;
  std::string big;
  qmbench::SourceGenerator().generate(3000, false, big);
  sources.push_back(big);
  // The same picture under different usages and SYNC, pictures that share their first eight
  // characters, lower-case and scaled pictures, and binaries out of the digit table (reported
  // each time they are met).
  sources.push_back(program({"01 R", "05 A PIC 9(4)", "05 B PIC 9(4) COMP", "05 C PIC 9(4) COMP SYNC",
                             "05 D PIC 9(4) COMP-3", "05 E PIC S9(7)V99", "05 F PIC S9(7)V9",
                             "05 G PIC S9(7)V99 COMP", "05 H pic s9(7)v99", "05 I PIC 9(3)PP",
                             "05 J PIC 9(20) COMP", "05 K PIC 9(20) COMP", "05 L PIC X(10)",
                             "05 M PIC X(10)", "05 N PIC X(1)", "05 O PIC X(10) COMP"}));
  // More pictures, usages and SYNC than the cache has slots: some share a slot.
  std::vector<std::string> many = {"01 MANY"};
  for (int n = 1; n <= 18; ++n)
    for (int k = 0; k <= 4; ++k)
      for (const std::string usage : {"", " COMP", " COMP-3", " COMP SYNC"})
        many.push_back("05 M" + std::to_string(many.size()) + " PIC S9(" + std::to_string(n) + ")" +
                       (k ? "V9(" + std::to_string(k) + ")" : "") + usage);
  sources.push_back(program(many));
  qmtest::RecordGenerator gen;
  std::vector<std::string> entries;
  for (int seed = 1; seed <= 40; ++seed)
    for (const auto& e : gen.generate(static_cast<std::uint64_t>(seed), seed).entries)
      entries.push_back(e.text);
  sources.push_back(program(entries));
  for (const std::string rules : {"classic", "mf"})
    for (std::size_t k = 0; k < sources.size(); ++k) {
      const qmtest::RunResult fast = runWith(sources[k], true, rules);
      const qmtest::RunResult general = runWith(sources[k], false, rules);
      EXPECT_EQ(fast.exitCode, general.exitCode) << rules << " source " << k;
      EXPECT_EQ(fast.console, general.console) << rules << " source " << k;
      EXPECT_EQ(fast.files, general.files) << rules << " source " << k;
    }
}

}  // namespace
