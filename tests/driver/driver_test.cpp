// The run as the user sees it: the real binary in a folder of its own.
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
#include "support/harness.h"

using namespace qmtest;

namespace {

// A small vocabulary: two verbs. None of the sources below uses a word of it.
const std::string kTable = lines({" MOVE                          V", " STOP                          V"});

// A source without data entries or statements: the whole file is read, and the run ends with
// the end of the input.
const std::string kCommentsOnly =
    lines({"000100* A PROGRAM WITHOUT ANY ENTRIES", "", "      * THE END"});

const std::string kEndOfInput = "END OF INPUT REACHED\nEND OF RUN\n";

std::string dialogue(const std::string& typed) {
  return banner() + "SOURCE FILE NAME?\n" + typed + "\n";
}

TEST(Driver, BannerLinesAreExact) {
  RunResult r = runBinary({}, {});
  std::string b = banner();
  ASSERT_EQ(r.console.substr(0, b.size()), b);
  std::string second = b.substr(b.find('\n') + 1);
  second = second.substr(0, second.find('\n') + 1);
  EXPECT_GT(second.size(), 1u);  // line 2: the authorship line
  EXPECT_EQ(b,
            "QUILLMAP : PC Version 1.00 16 June 1993\n" + second +
                "This program reads a COBOL source file and prints a record layout table \n"
                "for each 01 level structure found \n"
                "It reads a file called STRTABLE.TXTand writes a print file RECTABLE.DAT\n"
                "All files must be in current directory\n");
}

TEST(Driver, DialogueInOrder) {
  RunResult r = runBinary({}, {{"STRTABLE.TXT", kTable}, {"PROG.CBL", kCommentsOnly}},
                          "PROG.CBL\n");
  EXPECT_EQ(r.console, dialogue("PROG.CBL") + kEndOfInput);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST(Driver, MissingTableEndsBeforeThePrompt) {
  RunResult r = runBinary({}, {{"PROG.CBL", kCommentsOnly}}, "PROG.CBL\n");
  EXPECT_EQ(r.console, banner() + "\nRun time error number: 013\n");
  EXPECT_EQ(r.exitCode, 13);
}

TEST(Driver, MissingSourceEndsAfterThePrompt) {
  for (std::string typed : {"NOSUCH.CBL", ""}) {
    RunResult r = runBinary({}, {{"STRTABLE.TXT", kTable}}, typed + "\n");
    EXPECT_EQ(r.console, dialogue(typed) + "\nRun time error number: 013\n") << typed;
    EXPECT_EQ(r.exitCode, 13) << typed;
  }
}

TEST(Driver, SourceArgumentAnswersThePrompt) {
  RunResult r = runBinary({"PROG.CBL"}, {{"STRTABLE.TXT", kTable}, {"PROG.CBL", kCommentsOnly}},
                          "NOT READ\n");
  EXPECT_EQ(r.console, dialogue("PROG.CBL") + kEndOfInput);
  EXPECT_EQ(r.exitCode, 0);

  r = runBinary({"NOSUCH.CBL"}, {{"STRTABLE.TXT", kTable}});
  EXPECT_EQ(r.console, dialogue("NOSUCH.CBL") + "\nRun time error number: 013\n");
  EXPECT_EQ(r.exitCode, 13);
}

TEST(Driver, FileNameResolution) {
  struct Case {
    const char* typed;   // the keyboard entry, line end included
    const char* shown;   // its echo
    const char* stored;  // the source file in the folder
  };
  const std::string longName(40, 'L');
  const Case cases[] = {
      {"prog.cbl\n", "prog.cbl", "PROG.CBL"},          // lower case finds the upper-case file
      {"prog.cbl\n", "prog.cbl", "prog.cbl"},          // the name as given comes first
      {"PROG.CBL\r\n", "PROG.CBL", "PROG.CBL"},        // CR of a CR LF entry ignored
      {"PROG.CBL OLD\n", "PROG.CBL OLD", "PROG.CBL"},  // the name ends at the first space
  };
  for (const Case& c : cases) {
    RunResult r = runBinary({}, {{"STRTABLE.TXT", kTable}, {c.stored, kCommentsOnly}}, c.typed);
    EXPECT_EQ(r.console, dialogue(c.shown) + kEndOfInput) << c.typed;
    EXPECT_EQ(r.exitCode, 0) << c.typed;
  }
  // Characters beyond the 40 of the entry are dropped.
  RunResult r = runBinary({}, {{"STRTABLE.TXT", kTable}, {longName, kCommentsOnly}},
                          longName + "MORE\n");
  EXPECT_EQ(r.console, dialogue(longName) + kEndOfInput);
}

TEST(Driver, HelpAndVersion) {
  RunResult r = runBinary({"--help"}, {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console.rfind("usage: quillmap", 0), 0u) << r.console;
  EXPECT_NE(r.console.find("--hook NAME"), std::string::npos);
  EXPECT_NE(r.console.find("joined to it with '=' (--rules=ibm)"), std::string::npos);
  EXPECT_NE(r.console.find("(in any case: --rules IBM)"), std::string::npos);
  EXPECT_EQ(r.errors, "");

  r = runBinary({"--version"}, {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.console, "quillmap 1.0.0\n");
}

TEST(Driver, UsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"-x", "PROG.CBL"}, {"--hook"}, {"A.CBL", "B.CBL"}}) {
    RunResult r = runBinary(args, {{"STRTABLE.TXT", kTable}});
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_EQ(r.console, "") << args[0];
    ASSERT_FALSE(r.errors.empty()) << args[0];
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
    EXPECT_EQ(r.errors.rfind("quillmap: ", 0), 0u) << r.errors;
  }
}

TEST(Driver, HookOptionIsAccepted) {
  RunResult r = runBinary({"--hook", "pthook", "--", "PROG.CBL"},
                          {{"STRTABLE.TXT", kTable}, {"PROG.CBL", kCommentsOnly}});
  EXPECT_EQ(r.console, dialogue("PROG.CBL") + kEndOfInput);
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace

namespace {

int returnsSeven(qm::Run&, void* const*, std::size_t) { return 7; }

TEST(Driver, ExitStatusIsTheHooksLastReturnCode) {
  MemoryRun m;
  m.memory.files = {{"STRTABLE.TXT", kTable}, {"PROG.CBL", kCommentsOnly}};
  m.options.hook = "seven";
  m.options.source = "PROG.CBL";
  m.start().modules.define("SEVEN", returnsSeven);
  EXPECT_EQ(m.run->execute(), 7);
  EXPECT_EQ(m.out.str(), dialogue("PROG.CBL") + kEndOfInput);
}

TEST(Driver, UnknownHookIsRunTimeError173) {
  RunResult r = runBinary({"--hook", "nosuch", "PROG.CBL"},
                          {{"STRTABLE.TXT", kTable}, {"PROG.CBL", kCommentsOnly}});
  EXPECT_EQ(r.console,
            dialogue("PROG.CBL") + "\nFailed to find program NOSUCH\nRun time error number: 173\n");
  EXPECT_EQ(r.exitCode, 173);
}

}  // namespace
