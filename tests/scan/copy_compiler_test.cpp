// COPY ... REPLACING and REPLACE as a compiler applies them: GnuCOBOL's preprocessor
// (cobc -E) and the front stages expand the same programs, and the text words of their
// DATA DIVISIONs must agree. Skipped where cobc is not installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::vector<std::string>>>;

bool haveCobc() { return std::system("command -v cobc >/dev/null 2>&1") == 0; }

// The whitespace-separated words of the text between WORKING-STORAGE SECTION. and
// PROCEDURE DIVISION. of `lines` (text from column 8, comment lines left out).
std::vector<std::string> dataWords(const std::vector<std::string>& lines, std::size_t from) {
  std::vector<std::string> words;
  bool in = false;
  for (const std::string& line : lines) {
    if (line.size() <= from) continue;
    std::istringstream s(line.substr(from));
    for (std::string w; s >> w;) {
      if (w == "PROCEDURE") return words;
      if (in) words.push_back(w);
      if (w == "SECTION.") in = true;
    }
  }
  return words;
}

std::vector<std::string> program(const std::vector<std::string>& data) {
  std::vector<std::string> p = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. P.",
                                "       DATA DIVISION.", "       WORKING-STORAGE SECTION."};
  p.insert(p.end(), data.begin(), data.end());
  p.push_back("       PROCEDURE DIVISION.");
  p.push_back("           STOP RUN.");
  return p;
}

std::vector<std::string> byCobc(const Files& files) {
  char templ[] = "/tmp/quillmap-cobc-XXXXXX";
  const fs::path dir = mkdtemp(templ);
  for (const auto& [name, records] : files) std::ofstream(dir / name) << qmtest::lines(records);
  const std::string cmd = "cd '" + dir.string() + "' && cobc -E -I . P.CBL > out.txt 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "out.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line[0] != '#') lines.push_back(line);
  fs::remove_all(dir);
  return dataWords(lines, 0);
}

std::vector<std::string> byStages(const Files& files) {
  qmtest::MemoryRun m;
  m.options.copyPath = {"."};
  for (const auto& [name, records] : files) m.memory.files[name] = qmtest::lines(records);
  qm::Run& run = m.start();
  std::string field = "P.CBL";
  field.resize(40, ' ');
  run.reader.open(field);
  run.sourceStages.start();
  std::vector<std::string> lines;
  char r[80];
  while (run.sourceStages.readRecord(r))
    if (r[6] == ' ') lines.emplace_back(r + 7, 65);
  return dataWords(lines, 0);
}

TEST(CopyAsCobcDoesIt, ReplacingAndReplace) {
  if (!haveCobc()) GTEST_SKIP() << "cobc (GnuCOBOL) not found: skipped";
  const std::vector<std::string> book = {"       01  AB-REC.", "           05  AB PIC X.",
                                         "           05  ABC PIC X.", "           05  CAB PIC X.",
                                         "           05  REC-IN PIC X(3) VALUE 'AB'.",
                                         "           05  FLD-(TAG)-OK PIC X.",
                                         "           05  SPAN PIC", "      * between",
                                         "               X(10)."};
  struct Case {
    const char* what;
    std::vector<std::string> data;
  };
  const Case cases[] = {
      {"LEADING on a word that is all of its operand",
       {"       COPY BOOK REPLACING LEADING ==AB== BY ==XY==."}},
      {"TRAILING, and a literal left alone",
       {"       COPY BOOK REPLACING TRAILING ==-IN== BY ==-OUT==", "                           ==AB== BY ==ZZ==."}},
      {"pseudo-text of several words, and parentheses that separate",
       {"       COPY BOOK REPLACING ==PIC X(3)== BY ==PIC X(9)==", "                           ==(TAG)== BY ==T1==."}},
      {"in lower case", {"       copy book replacing leading ==ab== by ==q==."}},
      {"text that runs over lines and a comment line",
       {"       COPY BOOK REPLACING ==PIC X(10)== BY ==PIC X(20)== ==SPAN== BY", "           ==WIDE==."}},
      {"the first operand that matches wins",
       {"       COPY BOOK REPLACING ==AB== BY ==P1== ==AB PIC== BY ==P2==", "           ==PIC X== BY ==PIC 9==."}},
      {"REPLACE and REPLACE OFF around copied text",
       {"       REPLACE ==PIC X.== BY ==PIC 9.== LEADING ==CA== BY ==KA==.", "       COPY BOOK.",
        "       REPLACE OFF.", "       01  CAB PIC X."}},
  };
  for (const Case& c : cases) {
    // (GnuCOBOL finds a copybook in the case it is named in, here as the stages do.)
    const Files files = {{"P.CBL", program(c.data)}, {"BOOK.cpy", book}, {"book.cpy", book}};
    const std::vector<std::string> compiler = byCobc(files);
    ASSERT_FALSE(compiler.empty()) << c.what;
    EXPECT_EQ(byStages(files), compiler) << c.what;
  }
}

}  // namespace
