// Where the run finds its vocabulary, and the errors that name the file they could not open:
// the real binary, installed or as built, in folders of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace fs = std::filesystem;
using namespace qmtest;

namespace {

const std::string kTable = projectFile("data/STRTABLE.TXT");
// A vocabulary without verbs: the run then reads CUSTOMER.CBL to its end.
const std::string kNoVerbs = lines({" PIC                           X"});
const std::string kCustomer = projectFile("examples/CUSTOMER.CBL");
const std::string kFullTableEnd = "END OF DATA DIVISION\n";
const std::string kNoVerbsEnd = "END OF INPUT REACHED\nEND OF RUN\n";
const std::string kMissing = "\nRun time error number: 013\n";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Result {
  int status = -1;
  std::string console, errors;
};

// `binary args` in `dir`, with `env` ("NAME=value ...", or empty) in front of it.
Result runIn(const std::string& dir, const std::string& env, const std::string& binary,
             const std::vector<std::string>& args) {
  const std::string out = dir + ".stdout", err = dir + ".stderr";
  std::string cmd = "cd " + shellQuote(dir) + " && env -u QUILLMAP_STRTABLE " + env + " " +
                    shellQuote(binary);
  for (const std::string& a : args) cmd += " " + shellQuote(a);
  cmd += " </dev/null >" + shellQuote(out) + " 2>" + shellQuote(err);
  const int status = std::system(cmd.c_str());
  Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.console = readFile(out);
  r.errors = readFile(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// --strtable first, then STRTABLE.TXT of the folder, then QUILLMAP_STRTABLE; a file named by
// the option or the variable that cannot be opened is error 013 naming it, never passed over.
TEST(Vocabulary, TheFileIsLookedForInOrder) {
  struct Case {
    const char* what;
    bool inFolder;          // STRTABLE.TXT (the full vocabulary) in the current folder
    std::string env;        // QUILLMAP_STRTABLE=...
    std::vector<std::string> options;
    std::string consoleEnd;
    std::string errors;
  };
  const Case cases[] = {
      {"the folder's", true, "", {}, kFullTableEnd, ""},
      {"the option's over the folder's", true, "", {"--strtable", "other/NOVERBS.TXT"}, kNoVerbsEnd, ""},
      {"the option's, = form", false, "", {"--strtable=other/NOVERBS.TXT"}, kNoVerbsEnd, ""},
      {"the variable's", false, "QUILLMAP_STRTABLE=other/NOVERBS.TXT", {}, kNoVerbsEnd, ""},
      {"the folder's over the variable's", true, "QUILLMAP_STRTABLE=other/NOVERBS.TXT", {}, kFullTableEnd, ""},
      {"the option's over the variable's", false, "QUILLMAP_STRTABLE=NOSUCH",
       {"--strtable", "other/NOVERBS.TXT"}, kNoVerbsEnd, ""},
      {"a missing option's", true, "", {"--strtable", "other/NOSUCH.TXT"}, kMissing,
       "quillmap: cannot open other/NOSUCH.TXT\n"},
      {"a missing variable's", false, "QUILLMAP_STRTABLE=other/NOSUCH.TXT", {}, kMissing,
       "quillmap: cannot open other/NOSUCH.TXT\n"},
      {"none", false, "", {}, kMissing, "quillmap: cannot open STRTABLE.TXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder s;
    if (c.inFolder) s.put("STRTABLE.TXT", kTable);
    s.put("other/NOVERBS.TXT", kNoVerbs);
    s.put("CUSTOMER.CBL", kCustomer);
    std::vector<std::string> args = c.options;
    args.push_back("CUSTOMER.CBL");
    const Result r = runIn(s.dir(), c.env, QUILLMAP_BIN, args);
    EXPECT_TRUE(endsWith(r.console, c.consoleEnd)) << r.console;
    EXPECT_EQ(r.status, c.consoleEnd == kMissing ? 13 : 0);
    EXPECT_EQ(r.errors, c.errors);
  }
}

// Error 013 for the program: the console as before, and standard error names the file as
// it was looked for (the upper-case form of a name that does not exist as given).
TEST(Vocabulary, AMissingProgramIsNamedOnStandardError) {
  ScratchFolder s;
  s.put("STRTABLE.TXT", kTable);
  for (const auto& [given, named] : std::vector<std::pair<std::string, std::string>>{
           {"nosuch.cbl", "NOSUCH.CBL"}, {"dir/Missing.Cbl", "DIR/MISSING.CBL"}}) {
    const Result r = runIn(s.dir(), "", QUILLMAP_BIN, {given});
    EXPECT_EQ(r.console, banner() + "SOURCE FILE NAME?\n" + given + "\n" + kMissing);
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.errors, "quillmap: cannot open " + named + "\n");
  }
}

// Installed into a prefix, the tool runs from any folder without a copy of STRTABLE.TXT
// (also when it is started through a link), exactly as a run beside the vocabulary; the
// variable still comes before the installed copy.
TEST(Vocabulary, AnInstalledToolFindsItsOwnCopy) {
  ScratchFolder prefix, work, beside;
  const std::string install = shellQuote(QUILLMAP_CMAKE) + " --install " + shellQuote(QUILLMAP_BUILD_DIR) +
                              " --prefix " + shellQuote(prefix.dir()) + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  const std::string installed = prefix.path("bin/quillmap");
  ASSERT_TRUE(fs::exists(prefix.path("share/quillmap/STRTABLE.TXT")));
  fs::create_symlink(installed, work.path("qm"));
  work.put("CUSTOMER.CBL", kCustomer);
  beside.put("CUSTOMER.CBL", kCustomer);
  beside.put("STRTABLE.TXT", kTable);
  const Result expected = runIn(beside.dir(), "", QUILLMAP_BIN, {"CUSTOMER.CBL"});
  const std::string report = readFile(beside.path("RECTABLE.DAT"));
  for (const std::string& binary : {installed, work.path("qm")}) {
    SCOPED_TRACE(binary);
    fs::remove(work.path("RECTABLE.DAT"));
    const Result r = runIn(work.dir(), "", binary, {"CUSTOMER.CBL"});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.console, expected.console);
    EXPECT_EQ(readFile(work.path("RECTABLE.DAT")), report);
  }
  work.put("NOVERBS.TXT", kNoVerbs);
  const Result r = runIn(work.dir(), "QUILLMAP_STRTABLE=NOVERBS.TXT", installed, {"CUSTOMER.CBL"});
  EXPECT_TRUE(endsWith(r.console, kNoVerbsEnd)) << r.console;
}

}  // namespace
