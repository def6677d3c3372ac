// CardDemo is a mainframe application: under --rules ibm every copybook that states its record
// length in a comment ("RECLN 300", "RECLN = 50", "Record Length: 500") is laid out at that
// length, or marked incomplete with the reason. The corpus is found through QUILLMAP_CORPUS
// (default: beside the project); skipped without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>

#include "support/corpus.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

fs::path corpus() { return qmtest::corpusRoot(); }

TEST(CardDemoIbm, StatedRecordLengthsAgreeOrAreMarked) {
  const fs::path root = corpus() / "carddemo";
  QM_REQUIRE_CORPUS(root);
  static const std::regex stated(R"((?:RECLN *=? *|Record Length: *)(\d+))", std::regex::icase);
  static const std::regex sizeLine(R"(^   (\S+) +Structure \(Max\) size is +(\d+)$)");
  int agree = 0, marked = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!e.is_regular_file() || ext != ".CPY") continue;
    const std::string text = qmtest::readFile(e.path().string());
    std::smatch m;
    if (!std::regex_search(text, m, stated)) continue;
    const long length = std::stol(m[1]);
    qm::RunOptions o;
    o.source = e.path().filename().string();
    o.rules = "ibm";
    o.copybook = true;
    const qmtest::RunResult r = qmtest::runInProcess(
        o, {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")}, {*o.source, text}});
    std::smatch s;
    const std::string first = r.console.substr(r.console.find("\n   ") + 1);
    const std::string line = first.substr(0, first.find('\n'));
    ASSERT_TRUE(std::regex_match(line, s, sizeLine)) << e.path() << ":\n" << r.console;
    if (std::stol(s[2]) == length) {
      ++agree;
    } else {
      // A record laid out at another length says why.
      EXPECT_NE(r.console.find("   " + s[1].str() + " IS INCOMPLETE - "), std::string::npos)
          << e.path() << " states " << length << ", laid out at " << s[2] << ":\n" << r.console;
      ++marked;
      std::cout << "[ CardDemo ibm ] " << e.path().filename().string() << " states " << length
                << ", laid out at " << s[2] << ", marked incomplete\n";
    }
  }
  std::cout << "[ CardDemo ibm ] " << agree << " stated record lengths agree, " << marked
            << " marked incomplete\n";
  EXPECT_EQ(agree, 11);
  EXPECT_EQ(marked, 1);  // CUSTREC.cpy: tabs push its pictures past column 72
}

}  // namespace
