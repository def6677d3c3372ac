// Call by name of modules loaded from the module path: how names find files and entry
// points, the order of the folders, the run-time errors, exceptions, unloading, and the
// table's bounds under AddressSanitizer.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

const std::string kHooks = QUILLMAP_TEST_HOOKS;

std::string hookLibrary(const std::string& file) { return qmtest::readFile(kHooks + "/" + file); }

qmtest::Files payroll() {
  return {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")},
          {"PAYROLL.CBL", qmtest::projectFile("examples/PAYROLL.CBL")}};
}

// The head lines of HOOKDUMP.TXT ("CALL n COUNT c FIRST t"), as the recorder hook writes them.
std::string headLines(const std::string& dump) {
  std::string out;
  std::size_t pos = 0;
  while (pos < dump.size()) {
    std::size_t end = dump.find('\n', pos);
    if (end == std::string::npos) end = dump.size();
    if (dump.compare(pos, 5, "CALL ") == 0) out += dump.substr(pos, end - pos) + "\n";
    pos = end + 1;
  }
  return out;
}

std::size_t callsIn(const std::string& heads) {
  std::size_t n = 0;
  for (char c : heads) n += c == '\n';
  return n;
}

const qmtest::RunResult& hookDumpRun() {
  static const qmtest::RunResult run = qmtest::runBinary({"--hook", "HOOKDUMP", "PAYROLL.CBL"}, payroll());
  return run;
}

std::string consoleBeforeError() {
  return qmtest::banner() + "SOURCE FILE NAME?\nPAYROLL.CBL\n";
}

// The process's current folder for one scope (the modules a test loads write into it).
class InFolder {
 public:
  InFolder() {
    char templ[] = "/tmp/quillmap-hooks-XXXXXX";
    dir_ = mkdtemp(templ);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~InFolder() {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_, previous_;
};

bool isLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

// A loaded hook receives every call HOOKDUMP receives, in the same order, stays loaded from
// the first call to the last (its call count goes on), and its return code is the exit status.
// The name finds NAME.so and then name.so; the entry point is the name as given, then upper
// case, then lower case.
TEST(ModuleLoading, NamesFindFileAndEntryPoint) {
  const std::string expectedHeads = headLines(hookDumpRun().files.at("HOOKDUMP.TXT"));
  ASSERT_GT(callsIn(expectedHeads), 40u);
  struct Case {
    std::string hook, written;
  };
  for (const Case& c : std::vector<Case>{{"RECORDER", "RECORDER.TXT"},
                                         {"recorder", "RECORDER.TXT"},  // upper-case symbol
                                         {"LOWREC", "lowrec.TXT"},      // lower-case file, symbol
                                         {"MixRec", "MixRec.TXT"}}) {   // symbol as given
    SCOPED_TRACE(c.hook);
    qmtest::RunResult r =
        qmtest::runBinary({"--module-path", kHooks, "--hook", c.hook, "PAYROLL.CBL"}, payroll());
    EXPECT_EQ(r.console, hookDumpRun().console);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.exitCode, static_cast<int>(callsIn(expectedHeads) % 256));
    ASSERT_TRUE(r.files.count(c.written));
    EXPECT_EQ(r.files.at(c.written), expectedHeads);
  }
}

// The errors a name can meet, with the platform's console lines, the exit status, and the
// loader's reason on standard error.
TEST(ModuleLoading, ErrorsAndPrecedence) {
  const std::string notFound = "\nFailed to find program %\nRun time error number: 173\n";
  const std::string notLoaded = "\nFailed to load program %\nRun time error number: 198\n";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    qmtest::Files extra;
    int exitCode;
    std::string consoleTail;  // after the prompt's answer; % is the name
    std::string reason;       // expected in standard error ("" for none at all)
  };
  const std::vector<Case> cases = {
      {"no module path", {"--hook", "NOSUCH"}, {}, 173, notFound, ""},
      {"not in the folders", {"--module-path", kHooks, "--hook", "NOSUCH"}, {}, 173, notFound, ""},
      {"not a library", {"--module-path", "mods", "--hook", "junk"}, {{"mods/JUNK.so", "not a library\n"}},
       198, notLoaded, "mods/JUNK.so"},
      {"no entry point", {"--module-path", kHooks, "--hook", "NOENTRY"}, {}, 198, notLoaded,
       "no entry point NOENTRY, noentry"},
      {"a missing dependency", {"--module-path", kHooks, "--hook", "NEEDLIB"}, {}, 198, notLoaded,
       "libqmgone.so"},
      // The C library's abort is not the entry point of a library named abort.so.
      {"an entry point only a dependency has", {"--module-path", "mods", "--hook", "abort"},
       {{"mods/abort.so", hookLibrary("NOENTRY.so")}}, 198, notLoaded, "no entry point abort, ABORT"},
      {"the current folder unnamed", {"--hook", "RECORDER"}, {{"RECORDER.so", hookLibrary("RECORDER.so")}},
       173, notFound, ""},
      {"a name that leaves the folder", {"--module-path", "mods", "--hook", "../RECORDER"},
       {{"RECORDER.so", hookLibrary("RECORDER.so")}, {"mods/.keep", ""}}, 173, notFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qmtest::Files files = payroll();
    files.insert(c.extra.begin(), c.extra.end());
    std::vector<std::string> args = c.args;
    args.push_back("PAYROLL.CBL");
    qmtest::RunResult r = qmtest::runBinary(args, files);
    std::string name = args[args.size() - 2];
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string tail = c.consoleTail;
    tail.replace(tail.find('%'), 1, name);
    EXPECT_EQ(r.console, consoleBeforeError() + tail);
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (c.reason.empty()) {
      EXPECT_EQ(r.errors, "");
    } else {
      EXPECT_NE(r.errors.find("quillmap: cannot load program " + name + ": "), std::string::npos)
          << r.errors;
      EXPECT_NE(r.errors.find(c.reason), std::string::npos) << r.errors;
    }
  }

  // The system's own modules come first: files of their names in the module path are never
  // loaded (these would give 198).
  qmtest::Files files = payroll();
  files["mods/PTHOOK.so"] = "not a library\n";
  files["mods/COBPIC.so"] = "not a library\n";
  files["mods/hookdump.so"] = "not a library\n";
  for (const char* hook : {"PTHOOK", "HOOKDUMP"}) {
    qmtest::RunResult plain = qmtest::runBinary({"--hook", hook, "PAYROLL.CBL"}, payroll());
    qmtest::RunResult withPath =
        qmtest::runBinary({"--module-path", "mods", "--hook", hook, "PAYROLL.CBL"}, files);
    EXPECT_EQ(withPath.console, plain.console) << hook;
    EXPECT_EQ(withPath.exitCode, plain.exitCode) << hook;
    for (const auto& [name, contents] : plain.files) EXPECT_EQ(withPath.files[name], contents) << name;
  }
}

// The --module-path folders in their order, then those of QUILLMAP_MODULES; the first file
// of the name is the module, loadable or not. The current folder counts when named.
TEST(ModuleLoading, FolderOrder) {
  qmtest::Files files = payroll();
  files["good/RECORDER.so"] = hookLibrary("RECORDER.so");
  files["bad/RECORDER.so"] = "not a library\n";
  files["RECORDER.so"] = hookLibrary("RECORDER.so");
  struct Case {
    std::vector<std::string> args;
    const char* environment;  // QUILLMAP_MODULES, or null
    bool loads;
  };
  const std::vector<Case> cases = {
      {{"--module-path", "good"}, "bad", true},
      {{}, "bad:good", false},
      {{}, ":good:", true},
      {{"--module-path", "bad", "--module-path=good"}, nullptr, false},
      {{"--module-path", "."}, nullptr, true},
  };
  const int calls = static_cast<int>(callsIn(headLines(hookDumpRun().files.at("HOOKDUMP.TXT"))));
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--hook", "RECORDER", "PAYROLL.CBL"});
    if (c.environment)
      setenv("QUILLMAP_MODULES", c.environment, 1);
    else
      unsetenv("QUILLMAP_MODULES");
    qmtest::RunResult r = qmtest::runBinary(args, files);
    unsetenv("QUILLMAP_MODULES");
    EXPECT_EQ(r.exitCode, c.loads ? calls % 256 : 198) << args[0] << " " << (c.environment ? c.environment : "");
  }
}

// An exception that escapes a hook is caught: the run ends with exit status 16 and a line on
// standard error, the console keeps what it had and gains nothing.
TEST(ModuleLoading, EscapingExceptionEndsTheRun) {
  struct Case {
    const char* hook;
    std::string said;
  };
  for (const Case& c : {Case{"THROWER", "(out of paper)"}, Case{"THROWINT", "(an exception that is not a std::exception)"}}) {
    qmtest::RunResult r =
        qmtest::runBinary({"--module-path", kHooks, "--hook", c.hook, "PAYROLL.CBL"}, payroll());
    EXPECT_EQ(r.exitCode, 16) << c.hook;
    EXPECT_EQ(r.console, consoleBeforeError()) << c.hook;
    EXPECT_EQ(r.errors, "quillmap: program " + std::string(c.hook) + " let an exception escape " +
                            c.said + "; the run ends\n");
  }
}

// Any name called by name can be a loaded module, with its parameters by reference: here
// six, as COBPIC takes them. Its return code becomes the run's.
TEST(ModuleLoading, SixParametersByReference) {
  qmtest::MemoryRun m;
  m.options.modulePath = {kHooks};
  qm::Run& run = m.start();
  unsigned char length[4] = {0, 0, 0, 12};
  char picture[30];
  std::memset(picture, ' ', sizeof picture);
  std::memcpy(picture, "S9(5) V99 XX ZZZ", 16);  // 10 characters other than spaces in the first 12
  char kind = ' ';
  unsigned char integer[4] = {}, decimal[4] = {}, size[4] = {};
  EXPECT_EQ(run.modules.call("sixparms", {length, picture, &kind, integer, decimal, size}), 5);
  EXPECT_EQ(run.returnCode, 5);
  EXPECT_EQ(kind, 'Q');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(integer), 4), std::string("\0\0\0\x0a", 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(decimal), 4), std::string("\0\0\0\x01", 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(size), 4), std::string("\0\0\0\x02", 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(length), 4), std::string("\0\0\0\x0c", 4));
}

// A loaded module is unloaded when the run ends, whether it ends normally or by an error.
TEST(ModuleLoading, UnloadedAtTheEndOfTheRun) {
  InFolder folder;  // RECORDER writes its file here
  const std::string heads = headLines(hookDumpRun().files.at("HOOKDUMP.TXT"));
  const int calls = static_cast<int>(callsIn(heads));
  for (const char* hook : {"RECORDER", "THROWER"}) {
    const std::string path = kHooks + "/" + hook + ".so";
    qm::RunOptions options;
    options.modulePath = {kHooks};
    options.hook = hook;
    options.source = "PAYROLL.CBL";
    qmtest::RunResult r = qmtest::runInProcess(options, payroll());
    EXPECT_EQ(r.exitCode, std::string(hook) == "THROWER" ? 16 : calls) << hook;
    EXPECT_FALSE(isLoaded(path)) << hook;
  }
  // And a second run in the same process loads it afresh.
  qm::RunOptions options;
  options.modulePath = {kHooks};
  options.hook = "RECORDER";
  options.source = "PAYROLL.CBL";
  EXPECT_EQ(qmtest::runInProcess(options, payroll()).exitCode, calls);
  EXPECT_EQ(qmtest::readFile("RECORDER.TXT"), heads);
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMAP_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUILLMAP_TEST_ASAN 1
#endif

// Under AddressSanitizer a hook that writes outside the table, on either side, is a finding.
TEST(ModuleLoading, WritingOutsideTheTableIsCaught) {
#ifndef QUILLMAP_TEST_ASAN
  GTEST_SKIP() << "needs the AddressSanitizer build (-DQUILLMAP_SANITIZE=address,undefined)";
#else
  for (const char* where : {"after", "before"}) {
    setenv("SCRIBBLE", where, 1);
    qmtest::RunResult r =
        qmtest::runBinary({"--module-path", kHooks, "--hook", "SCRIBBLE", "PAYROLL.CBL"}, payroll());
    unsetenv("SCRIBBLE");
    EXPECT_NE(r.exitCode, 0) << where;
    EXPECT_NE(r.errors.find("AddressSanitizer: heap-buffer-overflow"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("WRITE of size 1"), std::string::npos) << where;
    EXPECT_NE(r.errors.find("47516-byte region"), std::string::npos) << r.errors;
  }
#endif
}
