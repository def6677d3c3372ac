// SUBSTR on its own, and the translators under malformed input: every run must end, and the
// structure stack must stay within its 36 levels.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <stdexcept>

#include "driver/run.h"
#include "structure/structure_fixture.h"

using namespace qmtest;

namespace {

int callSubstr(qm::Run&, const char* source, std::int32_t sourcePos, std::int32_t length,
               char* target, std::int32_t targetPos) {
  unsigned char sp[4], len[4], tp[4];
  qm::putSigned32(sp, sourcePos);
  qm::putSigned32(len, length);
  qm::putSigned32(tp, targetPos);
  void* params[] = {const_cast<char*>(source), sp, len, target, tp};
  return qm::substrModule(nullptr, params, 5);
}

TEST(Substr, ReplacesTheTargetFromItsPositionAndNothingElse) {
  MemoryRun m;
  qm::Run& run = m.start();
  char target[1000];
  std::memset(target, '.', sizeof target);
  EXPECT_EQ(callSubstr(run, "-LOOP     ", 1, 5, target, 4), 0);
  EXPECT_EQ(std::string(target, 10), "...-LOOP..");
  callSubstr(run, "ABCDEFGHIJ", 3, 2, target, 1);
  EXPECT_EQ(std::string(target, 10), "CD.-LOOP..");
  // Calls that would reach past the 1000-character target are cut at its end, or do nothing.
  callSubstr(run, "XYZ", 1, 3, target, 999);
  EXPECT_EQ(std::string(target + 996, 4), "..XY");
  char before[1000];
  std::memcpy(before, target, sizeof target);
  for (auto [sp, len, tp] : {std::array{1, 3, 1001}, std::array{0, 3, 1}, std::array{1, 0, 1},
                             std::array{1, -5, 1}, std::array{1, 3, 0}}) {
    callSubstr(run, "XYZ", sp, len, target, tp);
    EXPECT_EQ(std::memcmp(before, target, sizeof target), 0) << sp << " " << len << " " << tp;
  }
  void* few[] = {target};
  EXPECT_EQ(qm::substrModule(nullptr, few, 1), 0);
}

// A hook that watches the stack depth at every batch.
int checkDepth(qm::Run& run, void* const*, std::size_t) {
  std::uint32_t d = run.structures.depth;
  if (d < 1 || d > qm::kStackLevels) throw std::runtime_error("stack depth out of range");
  return 0;
}

std::string randomProgram(std::mt19937& rng) {
  static const char* const kTokens[] = {
      "PROC", "IPROC", "RPROC", "EPROC", "RESET", "PSVNAME", "PSVTHREAD", "PROCBEGIN", "WHILE",
      "UNTIL", "SELECT", "SELECTCASE", "POSIT", "SEQUENCE", "BEGIN", "CASE", "UNLESS",
      "OTHERWISE", "ADMIT", "ENDITER", "ENDSELECT", "ENDPOSIT", "ENDSEQ", "FI", "QUIT", "SREAD",
      "SWRITE", "RCALL", "RETURN", ":L1", ":OUTER", "A", "=", "1", "'LIT'", "(", ")", ".", "MOVE",
      "GO", "TO", ",", ":", "WHILE", "BEGIN", "ENDITER"};
  std::uniform_int_distribution<int> token(0, sizeof kTokens / sizeof *kTokens - 1);
  std::uniform_int_distribution<int> count(0, 8);
  std::uniform_int_distribution<int> lineCount(1, 80);
  std::vector<std::string> body;
  int n = lineCount(rng);
  for (int i = 0; i < n; ++i) {
    if (count(rng) == 0) {
      body.push_back("*> A COMMENT");
      continue;
    }
    std::string line;
    int k = count(rng) + 1;
    for (int j = 0; j < k; ++j) line += std::string(kTokens[token(rng)]) + " ";
    body.push_back(line);
  }
  return program(body);
}

TEST(TranslatorRobustness, MalformedProgramsAlwaysEnd) {
  std::mt19937 rng(1993);
  for (int i = 0; i < 400; ++i) {
    MemoryRun m;
    m.options.hook = "CHECKER";
    m.options.source = "SRC.CBL";
    m.memory.files["STRTABLE.TXT"] = structureTable();
    std::string source = randomProgram(rng);
    m.memory.files["SRC.CBL"] = source;
    qm::Run& run = m.start();
    run.modules.define("CHECKER", checkDepth);
    int code = -1;
    ASSERT_NO_THROW(code = run.execute()) << source;
    EXPECT_EQ(code, 0) << source;
    EXPECT_NE(m.out.str().find("END OF RUN"), std::string::npos) << source;
    EXPECT_GE(run.structures.depth, 1u);
    EXPECT_LE(run.structures.depth, qm::kStackLevels);
  }
}

TEST(TranslatorRobustness, DeepNestsOfEveryKindFinish) {
  for (const char* open : {"WHILE A BEGIN", "UNTIL A BEGIN", "SEQUENCE", "POSIT", "SELECT CASE BEGIN",
                           "SELECTCASE A BEGIN"}) {
    std::vector<std::string> body = {"IPROC DEEP PROCBEGIN"};
    for (int i = 0; i < 1000; ++i) {
      body.push_back(open);
      body.push_back("SREAD QUIT");
    }
    for (int i = 0; i < 1000; ++i) body.push_back("FI");
    body.push_back("EPROC");
    MemoryRun m;
    m.options.hook = "CHECKER";
    m.options.source = "SRC.CBL";
    m.memory.files["STRTABLE.TXT"] = structureTable();
    m.memory.files["SRC.CBL"] = program(body);
    qm::Run& run = m.start();
    run.modules.define("CHECKER", checkDepth);
    ASSERT_NO_THROW(run.execute()) << open;
    std::string console = m.out.str();
    EXPECT_NE(console.find("** 0121"), std::string::npos) << open;
    EXPECT_EQ(console.find("** 0121", console.find("** 0121") + 1), std::string::npos) << open;
    EXPECT_NE(console.find("END OF RUN"), std::string::npos) << open;
  }
}

}  // namespace
