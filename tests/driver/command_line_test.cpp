// The command line read into the run's options, without a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/command_line.h"

namespace {

qm::CommandLine parse(std::vector<std::string_view> args) { return qm::parseCommandLine(args); }

TEST(CommandLine, ValuesFollowOrJoinWithEquals) {
  for (const auto& args : std::vector<std::vector<std::string_view>>{
           {"--rules", "ibm", "--json", "A.JSON", "-I", "CPY", "P.CBL"},
           {"--rules=ibm", "--json=A.JSON", "-ICPY", "P.CBL"},
           {"--rules=IBM", "--json", "A.JSON", "-I", "CPY", "--", "P.CBL"}}) {
    qm::CommandLine cl = parse(args);
    ASSERT_EQ(cl.action, qm::CommandAction::Run) << cl.error;
    EXPECT_EQ(cl.options.rules, "ibm");
    EXPECT_EQ(cl.options.jsonFile, "A.JSON");
    ASSERT_EQ(cl.options.copyPath.size(), 1u);
    EXPECT_EQ(cl.options.copyPath[0], "CPY");
    EXPECT_EQ(cl.options.source.value_or(""), "P.CBL");
  }
}

TEST(CommandLine, EveryOptionReachesItsField) {
  qm::CommandLine cl = parse({"--hook=hookdump", "--module-path", "M1", "--module-path=M2",
                              "--copy-ext", "inc", "--copy-ext=.copy", "--copybook", "--fold-case",
                              "--csv=C", "--listing", "-", "--html=H", "--strtable=T",
                              "--rules=Gnucobol-IBM", "--no-fast-path"});
  ASSERT_EQ(cl.action, qm::CommandAction::Run) << cl.error;
  const qm::RunOptions& o = cl.options;
  EXPECT_EQ(o.hook, "hookdump");
  EXPECT_EQ(o.modulePath, (std::vector<std::string>{"M1", "M2"}));
  EXPECT_EQ(o.copyExtensions, (std::vector<std::string>{".inc", ".copy"}));
  EXPECT_TRUE(o.copybook);
  EXPECT_TRUE(o.foldCase);
  EXPECT_EQ(o.csvFile, "C");
  EXPECT_EQ(o.listingFile, "-");
  EXPECT_EQ(o.htmlFile, "H");
  EXPECT_EQ(o.strtableFile, "T");
  EXPECT_EQ(o.rules, "gnucobol-ibm");
  EXPECT_FALSE(o.fastPath);
  EXPECT_FALSE(o.source.has_value());
}

TEST(CommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"--rules"}, "--rules needs classic, mf, ibm or gnucobol-ibm"},
      {{"--rules=cobol"}, "unknown rules 'cobol' (classic, mf, ibm or gnucobol-ibm)"},
      {{"--json="}, "--json needs a value"},
      {{"--copy-ext", "a/b"}, "--copy-ext needs an extension such as .inc, not 'a/b'"},
      {{"A", "B"}, "only one SOURCE may be given"},
      {{"--copybook=yes"}, "unknown option '--copybook'"},
      // Found by fuzzing: a message is one line whatever the word it shows.
      {{"-?rules=x\r\n"}, "unknown option '-?rules=x\\x0D\\x0A'"},
      {{"--rules=i\x1b"}, "unknown rules 'i\\x1B' (classic, mf, ibm or gnucobol-ibm)"},
  };
  for (const Case& c : cases) {
    qm::CommandLine cl = parse(c.args);
    EXPECT_EQ(cl.action, qm::CommandAction::UsageError) << c.args[0];
    EXPECT_EQ(cl.error, c.error) << c.args[0];
  }
}

TEST(CommandLine, FolderListsSkipEmptyParts) {
  std::vector<std::string> out{"FIRST"};
  qm::appendFolderList("a::b:", out);
  qm::appendFolderList("", out);
  EXPECT_EQ(out, (std::vector<std::string>{"FIRST", "a", "b"}));
}

}  // namespace
