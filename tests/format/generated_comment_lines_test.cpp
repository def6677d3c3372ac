// "$" comment lines and the comment lines the translators generate, end to end through the
// binary: only a source line adds format entries.
#include <gtest/gtest.h>

#include <string>

#include "output/stream_fixture.h"
#include "support/harness.h"

using namespace qmtest;

namespace {

// The stream vocabulary, filled up with further entries to `entries` records.
std::string tableOf(unsigned entries) {
  std::string t = streamTable();
  unsigned n = 0;
  for (char c : t) n += c == '\n';
  for (unsigned i = n; i < entries; ++i) {
    std::string key = "FILLER-" + std::to_string(i);
    t += tableRecord(' ', key, 'X') + "\n";
  }
  return t;
}

std::string dollarLine(const std::string& key, char subtype) {
  std::string line = "      *$ " + key;
  line.resize(39, ' ');
  return line + subtype;
}

}  // namespace

// A "$" comment line is the last line of a procedure that the end of input cuts short: the
// closing comment lines generated after it are no vocabulary lines, so the one entry the
// line adds fills the table without any further (reported) addition.
TEST(FormatAdditions, GeneratedCommentLinesAddNoFormatEntries) {
  const std::string source = lines({
      "       IDENTIFICATION DIVISION.",
      "       ENVIRONMENT DIVISION.",
      "       DATA DIVISION.",
      "       PROCEDURE DIVISION.",
      "       PROC P1.",
      dollarLine("ZAP", 'V'),
  });
  RunResult r = runBinary({"--hook", "HOOKDUMP", "S.CBL"},
                          {{"STRTABLE.TXT", tableOf(599)}, {"S.CBL", source}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(consoleLines(r.console, "S.CBL"),
            (std::vector<std::string>{"#0302@6", "END OF RUN"}));
}
