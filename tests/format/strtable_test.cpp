// The shipped vocabulary data/STRTABLE.TXT: its records, how it classifies words in each
// division, the "$" lines that switch keywords on and off, and the corpus programs it must
// leave free of structure keywords.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "support/corpus.h"
#include "support/harness.h"

namespace {

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

class ShippedTable : public ::testing::Test, public qmtest::MemoryRun {
 protected:
  void SetUp() override {
    table = qmtest::projectFile("data/STRTABLE.TXT");
    memory.files["STRTABLE.TXT"] = table;
  }
  // A fresh run over `source` (the text of a source file) with the shipped table loaded.
  void start(const std::string& source) {
    memory.files["SRC.CBL"] = source;
    qmtest::MemoryRun::start();
    run->format.load();
    run->reader.open("SRC.CBL");
  }
  // The next item, following the division headers as the main loop does and taking up "$"
  // comment lines as the output formatter does.
  void next() {
    run->scanner.fetchItem();
    qm::SourceItem& it = run->item;
    if (it.type == 'P') {
      if (it.is("IDENTIFICATION") || it.is("ID")) run->sentence.enterDivision('I');
      if (it.is("ENVIRONMENT")) run->sentence.enterDivision('E');
      if (it.is("DATA")) run->sentence.enterDivision('D');
      if (it.is("PROCEDURE")) run->sentence.enterDivision('P');
    }
    if (it.type == '*' && run->reader.at(8) == '$') run->format.addFormatEntry();
    if (it.type == '.') run->sentence.endSentence();
  }
  // "type subtype" of every word, literal and area-A item of the source, with its text.
  std::vector<std::string> words(const std::string& source) {
    start(source);
    std::vector<std::string> out;
    for (next(); run->item.type != '$'; next()) {
      char t = run->item.type;
      if (t == 'W' || t == 'P' || t == 'L')
        out.push_back(std::string(1, t) + run->item.subtype + " " +
                      std::string(qm::trimmed(run->item.text, 30)));
    }
    return out;
  }

  std::string table;
};

TEST_F(ShippedTable, RecordsAreWellFormed) {
  std::vector<std::string> records = splitLines(table);
  ASSERT_FALSE(records.empty());
  std::set<std::string> seen;
  for (const std::string& r : records) {
    SCOPED_TRACE(r);
    ASSERT_EQ(r.size(), 32u);  // Division, Key and Subtype only: no columns, no replacements
    EXPECT_NE(std::string(" IEDP").find(r[0]), std::string::npos);
    EXPECT_NE(std::string("LVJ").find(r[31]), std::string::npos);
    std::string key = r.substr(1, 30);
    EXPECT_NE(key[0], ' ');
    EXPECT_EQ(key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"),
              key.find_last_not_of(' ') + 1);
    EXPECT_TRUE(seen.insert(r.substr(0, 31)).second) << "duplicate entry";
  }
  // Loads without a diagnostic and leaves most of the table free for "$" lines.
  start("");
  EXPECT_EQ(run->format.count, records.size());
  EXPECT_LT(run->format.count, 300u);
  EXPECT_EQ(out.str(), "");
}

TEST_F(ShippedTable, ClassifiesEachDivisionAsIntended) {
  std::vector<std::string> got = words(qmtest::lines({
      "       IDENTIFICATION DIVISION.",
      "       PROGRAM-ID. SAMPLE.",
      "       AUTHOR. MOVE WRITE DISPLAY CASE.",
      "       ENVIRONMENT DIVISION.",
      "           SELECT CASE-FILE ASSIGN TO DISK.",
      "       DATA DIVISION.",
      "       01  CASE PIC X.",
      "           05 BEGIN PIC 9 OCCURS 5 USAGE DISPLAY.",
      "        88 FI VALUE 1.",
      "       77  WHILE PIC 9.",
      "       PROCEDURE DIVISION.",
      "           MOVE 1 TO CASE.",
      "           PERFORM P UNTIL WHILE = 1.",
      "           RETURN SORT-FILE AT END GO TO P.",
      "           SORT F ON KEY K COLLATING SEQUENCE IS A USING X GIVING Y.",
      "           PROC X. WHILE A ENDITER EPROC.",
  }));
  std::vector<std::string> expected{
      "P  IDENTIFICATION", "W  DIVISION", "P  PROGRAM-ID", "W  SAMPLE",
      "P  AUTHOR", "W  MOVE", "W  WRITE", "W  DISPLAY", "W  CASE",
      "P  ENVIRONMENT", "W  DIVISION", "W  SELECT", "W  CASE-FILE", "W  ASSIGN", "W  TO", "W  DISK",
      "P  DATA", "W  DIVISION", "WL 01", "W  CASE", "W  PIC", "W  X",
      "WL 05", "W  BEGIN", "W  PIC", "WL 9", "W  OCCURS", "WL 5", "W  USAGE", "W  DISPLAY",
      "WL 88", "W  FI", "W  VALUE", "WL 1", "WL 77", "W  WHILE", "W  PIC", "WL 9",
      "P  PROCEDURE", "W  DIVISION",
      "WV MOVE", "WL 1", "W  TO", "WJ CASE",
      "WV PERFORM", "W  P", "W  UNTIL", "WJ WHILE", "WL 1",
      "WV RETURN", "W  SORT-FILE", "W  AT", "W  END", "WV GO", "W  TO", "W  P",
      "WV SORT", "W  F", "W  ON", "W  KEY", "W  K", "W  COLLATING", "W  SEQUENCE", "W  IS", "W  A",
      "W  USING", "W  X", "W  GIVING", "W  Y",
      "WJ PROC", "W  X", "WJ WHILE", "W  A", "WJ ENDITER", "WJ EPROC"};
  EXPECT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "word " << i;
}

TEST_F(ShippedTable, EveryNotationKeywordIsAStructureKeywordOnlyInTheProcedureDivision) {
  const char* shipped[] = {"PROC",      "IPROC",     "RPROC",    "EPROC",  "RESET",     "PSVNAME",
                           "PSVTHREAD", "PROCBEGIN", "WHILE",    "SELECT", "SELECTCASE", "POSIT",
                           "BEGIN",     "CASE",      "UNLESS",   "OTHERWISE", "ADMIT",  "ENDITER",
                           "ENDSELECT", "ENDPOSIT",  "ENDSEQ",   "FI",     "QUIT",      "SREAD",
                           "SWRITE",    "RCALL"};
  start("");
  for (const char* k : shipped) {
    for (char division : {' ', 'I', 'E', 'D', 'P'}) {
      run->item.setText(k);
      run->item.size = static_cast<std::uint32_t>(std::strlen(k));
      run->item.type = 'W';
      run->sentence.enterDivision(division);
      run->format.lookUpFormat();
      EXPECT_EQ(run->item.subtype, division == 'P' ? 'J' : ' ') << k << " in '" << division << "'";
    }
  }
}

TEST_F(ShippedTable, DollarLinesSwitchKeywordsOnAndOff) {
  std::vector<std::string> got = words(qmtest::lines({
      "      *$PUNTIL                         J",
      "      *$PSEQUENCE                      J",
      "      *$PRETURN                        J",
      "      *$PCASE",
      "       PROCEDURE DIVISION.",
      "           PROC X.",
      "           UNTIL A SEQUENCE RETURN ENDSEQ CASE",
      "           EPROC.",
  }));
  EXPECT_EQ(got, (std::vector<std::string>{"P  PROCEDURE", "W  DIVISION", "WJ PROC", "W  X", "WJ UNTIL",
                                           "W  A", "WJ SEQUENCE", "WJ RETURN", "WJ ENDSEQ", "W  CASE",
                                           "WJ EPROC"}));
  EXPECT_EQ(out.str(), "");
}

// No program of the corpus meets a structure keyword, so none gets diagnostic 0301 or loses a
// word. Embedded SQL is the exception the README names: its SELECT needs a "$" line.
TEST_F(ShippedTable, CorpusProgramsHoldNoStructureKeywords) {
  namespace fs = std::filesystem;
  const fs::path corpus = qmtest::corpusRoot();
  QM_REQUIRE_CORPUS(corpus);
  int programs = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext != ".CBL" && ext != ".COBOL" && ext != ".CPY") continue;
    std::string source = qmtest::readFile(entry.path().string());
    if (source.find("EXEC SQL") != std::string::npos) continue;
    ++programs;
    for (const std::string& w : words(source))
      EXPECT_NE(w[1], 'J') << entry.path().filename() << ": " << w;
  }
  EXPECT_GT(programs, 50);
}

}  // namespace
