// Output files that can be trusted, end to end: whatever stops a run, every file it leaves is
// complete and this run's, or exactly what was there before; no output replaces a file the
// run reads. The real binary runs in a scratch folder of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/harness.h"

namespace fs = std::filesystem;
using namespace qmtest;

namespace {

const std::string kTable = projectFile("data/STRTABLE.TXT");
const std::string kCustomer = projectFile("examples/CUSTOMER.CBL");

// A DATA DIVISION of `records` small records and no statement: long enough that a run is
// still writing its outputs when the part given so far has been read.
std::string manyRecords(int records) {
  std::vector<std::string> l = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. MANY.",
                                "       DATA DIVISION.", "       WORKING-STORAGE SECTION."};
  for (int i = 0; i < records; ++i) {
    const std::string n = std::to_string(i);
    l.push_back("       01  REC-" + n + ".");
    l.push_back("           05  NAME-" + n + " PIC X(" + std::to_string(i % 50 + 1) + ").");
    l.push_back("           05  COUNT-" + n + " PIC S9(5) COMP-3.");
  }
  return lines(l);
}

// A scratch folder for the runs of one case; what the runs print goes to files beside it.
class Folder : public ScratchFolder {
 public:
  ~Folder() {
    fs::remove(dir() + ".stdout");
    fs::remove(dir() + ".stderr");
  }
  // Every entry, hidden ones too: a file's contents, a link's target, a FIFO as such.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir())) {
      const std::string rel = fs::relative(e.path(), dir()).string();
      if (e.is_symlink())
        out[rel] = "-> " + fs::read_symlink(e.path()).string();
      else if (e.is_fifo())
        out[rel] = "<fifo>";
      else if (e.is_regular_file())
        out[rel] = readFile(e.path().string());
    }
    return out;
  }
  // The binary with `args` in the folder, standard input empty; the exit status, or 128 and
  // the signal.
  int run(const std::vector<std::string>& args) {
    std::string cmd = "cd " + shellQuote(dir()) + " && " + shellQuote(QUILLMAP_BIN);
    for (const std::string& a : args) cmd += " " + shellQuote(a);
    cmd += " </dev/null >" + shellQuote(dir() + ".stdout") + " 2>" + shellQuote(dir() + ".stderr");
    const int status = std::system(cmd.c_str());
    console = readFile(dir() + ".stdout");
    errors = readFile(dir() + ".stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string console, errors;
};

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A folder after one complete run: the outputs a later run must not spoil.
void earlierRun(Folder& f) {
  f.put("STRTABLE.TXT", kTable);
  f.put("CUSTOMER.CBL", kCustomer);
  ASSERT_EQ(f.run({"--json", "OUT.JSON", "CUSTOMER.CBL"}), 0) << f.console;
  ASSERT_TRUE(fs::exists(f.path("RECTABLE.DAT")));
  ASSERT_TRUE(fs::exists(f.path("OUT.JSON")));
}

// Every form of an output over an input or over another output: a usage error found before
// anything is written (or, for a copybook, before the outputs are put in place), one line on
// standard error, exit status 2, and every file as it was.
TEST(Outputs, AnOutputOverAnInputIsRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // the line on standard error
  };
  const std::string none = "; no file was written\n";
  const Case cases[] = {
      {{"--json", "CUSTOMER.CBL", "CUSTOMER.CBL"},
       "quillmap: --json CUSTOMER.CBL is the same file as the source CUSTOMER.CBL" + none},
      {{"--json", "./CUSTOMER.CBL", "customer.cbl"},
       "quillmap: --json ./CUSTOMER.CBL is the same file as the source CUSTOMER.CBL" + none},
      {{"--csv=LINK.CBL", "CUSTOMER.CBL"},
       "quillmap: --csv LINK.CBL is the same file as the source CUSTOMER.CBL" + none},
      {{"--json", "HARD.CBL", "CUSTOMER.CBL"},
       "quillmap: --json HARD.CBL is the same file as the source CUSTOMER.CBL" + none},
      {{"--json", "STRTABLE.TXT", "CUSTOMER.CBL"},
       "quillmap: --json STRTABLE.TXT is the same file as the vocabulary STRTABLE.TXT" + none},
      {{"--json", "RECTABLE.DAT", "CUSTOMER.CBL"},
       "quillmap: --json RECTABLE.DAT is the same file as the layout report RECTABLE.DAT" + none},
      {{"--json", "X", "--csv", "X", "CUSTOMER.CBL"},
       "quillmap: --csv X is the same file as --json X" + none},
      {{"--json", "./sub/../X", "--csv", "X", "CUSTOMER.CBL"},
       "quillmap: --csv X is the same file as --json ./sub/../X" + none},
      {{"--json", "A\nB", "--csv", "A\nB", "CUSTOMER.CBL"},  // still one line
       "quillmap: --csv A\\x0AB is the same file as --json A\\x0AB" + none},
      {{"--hook", "SRCHOOK", "REFORMAT.CBL"},
       "quillmap: the program REFORMAT.CBL is the same file as the source REFORMAT.CBL" + none},
      // A copybook is known to be an input only once it is read.
      {{"-I", "cpy", "--json", "cpy/REC.cpy", "COPIES.CBL"},
       "quillmap: cpy/REC.cpy is the same file as the input cpy/REC.cpy" + none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    Folder f;
    earlierRun(f);
    f.put("REFORMAT.CBL", kCustomer);
    f.put("COPIES.CBL", lines({"       DATA DIVISION.", "       WORKING-STORAGE SECTION.",
                               "       COPY REC."}));
    f.put("cpy/REC.cpy", lines({"       01  REC.", "           05  A PIC X(4)."}));
    f.put("sub/.keep", "");
    fs::create_symlink("CUSTOMER.CBL", f.path("LINK.CBL"));
    fs::create_hard_link(f.path("CUSTOMER.CBL"), f.path("HARD.CBL"));
    const auto before = f.snapshot();
    EXPECT_EQ(f.run(c.args), 2) << f.console;
    EXPECT_EQ(f.errors, c.error);
    EXPECT_EQ(f.snapshot(), before);
  }
}

// A run stopped by a signal while it writes (its source a FIFO that has given part of the
// program and then waits): the earlier RECTABLE.DAT and JSON stay byte for byte, the
// temporary files go, and the signal ends the process as it would have.
TEST(Outputs, ARunStoppedBySignalLeavesTheEarlierFiles) {
  const std::string program = manyRecords(4000);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    Folder f;
    earlierRun(f);
    ASSERT_EQ(mkfifo(f.path("FIFO.CBL").c_str(), 0600), 0);
    const auto before = f.snapshot();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(f.dir().c_str()) != 0) _exit(120);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      execl(QUILLMAP_BIN, "quillmap", "--json", "OUT.JSON", "FIFO.CBL", static_cast<char*>(nullptr));
      _exit(121);
    }
    // The run is stopped and waited for whatever happens here; a run that stops reading
    // fails the write, not the test program.
    int status = 0;
    struct Child {
      pid_t pid;
      int& status;
      ~Child() {
        if (pid <= 0) return;  // already waited for
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
    };
    Child child{pid, status};
    signal(SIGPIPE, SIG_IGN);
    const int fifo = open(f.path("FIFO.CBL").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    const ssize_t written = write(fifo, program.data(), program.size());
    signal(SIGPIPE, SIG_DFL);
    ASSERT_EQ(written, static_cast<ssize_t>(program.size()));
    // Both new files are being written once the report has gone past its first block.
    bool writing = false;
    for (int i = 0; i < 1000 && !writing; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      int temporary = 0;
      std::uintmax_t size = 0;
      for (const auto& e : fs::directory_iterator(f.dir())) {
        if (e.path().filename().string().find(".tmp") == std::string::npos) continue;
        ++temporary;
        size += e.file_size();
      }
      writing = temporary == 2 && size > 0;
    }
    EXPECT_TRUE(writing);
    kill(pid, sig);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    child.pid = 0;  // waited for
    close(fifo);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(f.snapshot(), before);
  }
}

// A run ended by error 030 (the JSON goes to a full device): the earlier RECTABLE.DAT stays
// byte for byte, though this run's report was written whole, and no temporary file is left;
// the same for every output named on the command line.
TEST(Outputs, ARunEndedByAWriteErrorLeavesTheEarlierFiles) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  for (const char* option : {"--json", "--csv"}) {
    SCOPED_TRACE(option);
    Folder f;
    earlierRun(f);
    f.put("MANY.CBL", manyRecords(300));
    fs::create_symlink("/dev/full", f.path("FULL"));
    const auto before = f.snapshot();
    EXPECT_EQ(f.run({"--json", "OUT.JSON", option, "FULL", "MANY.CBL"}), 30);
    EXPECT_TRUE(endsWith(f.console, "\nCannot write file FULL\nRun time error number: 030\n")) << f.console;
    EXPECT_EQ(f.snapshot(), before);
  }
}

// A disk that fills up while the report is written: a small file system of its own where the
// machine allows one (a private mount), else the test is skipped (the full device above
// stands in for it). The earlier files stay byte for byte and the partial ones go.
TEST(Outputs, ADiskFullRunLeavesTheEarlierFiles) {
  if (std::system("command -v unshare >/dev/null 2>&1 && unshare -rm true 2>/dev/null") != 0)
    GTEST_SKIP() << "no private mounts here";
  Folder f, stage, source, result;
  earlierRun(stage);
  source.put("MANY.CBL", manyRecords(3000));
  // Inside the private mount: a 96 KB file system in f's place, the earlier files copied into
  // it, the run, and everything it left copied out to `result`.
  const std::string script =
      "mount -t tmpfs -o size=96k tmpfs " + shellQuote(f.dir()) + " && cp -a " +
      shellQuote(stage.dir() + "/.") + " " + shellQuote(f.dir()) + " && cd " +
      shellQuote(f.dir()) + " && " + shellQuote(QUILLMAP_BIN) + " --json OUT.JSON " +
      shellQuote(source.path("MANY.CBL")) + " </dev/null >" +
      shellQuote(result.dir() + "/console") + " 2>&1; echo $? >" +
      shellQuote(result.dir() + "/status") + "; mkdir " + shellQuote(result.dir() + "/left") +
      " && cp -a . " + shellQuote(result.dir() + "/left");
  ASSERT_EQ(std::system(("unshare -rm sh -c " + shellQuote(script)).c_str()), 0);
  const std::string console = readFile(result.path("console"));
  EXPECT_EQ(readFile(result.path("status")), "30\n") << console;
  EXPECT_TRUE(endsWith(console, "Run time error number: 030\n")) << console;
  const auto before = stage.snapshot();
  std::map<std::string, std::string> left;
  for (const auto& e : fs::directory_iterator(result.path("left")))
    left[e.path().filename().string()] = readFile(e.path().string());
  EXPECT_EQ(left, before);
}

// A HOOKDUMP trace that cannot be made is error 030, like every other output (a trace
// that cannot be written to the end is among the full-disk cases of bad_input_test).
TEST(Outputs, ATraceThatCannotBeMadeIsAWriteError) {
  Folder f;
  f.put("STRTABLE.TXT", kTable);
  f.put("CUSTOMER.CBL", kCustomer);
  fs::create_directory(f.path("HOOKDUMP.TXT"));  // a folder where the file would go
  EXPECT_EQ(f.run({"--hook", "HOOKDUMP", "CUSTOMER.CBL"}), 30);
  EXPECT_TRUE(endsWith(f.console, "\nCannot write file HOOKDUMP.TXT\nRun time error number: 030\n")) << f.console;
  EXPECT_EQ(std::distance(fs::directory_iterator(f.dir()), {}), 3);
}

// A target that is a symbolic link is written through: the file it points to is replaced,
// with its permissions, and the link stays.
TEST(Outputs, ALinkedReportIsWrittenThrough) {
  Folder f;
  earlierRun(f);
  const std::string report = readFile(f.path("RECTABLE.DAT"));
  fs::create_directory(f.path("keep"));
  f.put("keep/REPORT.DAT", "earlier");
  fs::permissions(f.path("keep/REPORT.DAT"), fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(f.path("RECTABLE.DAT"));
  fs::create_symlink("keep/REPORT.DAT", f.path("RECTABLE.DAT"));
  EXPECT_EQ(f.run({"CUSTOMER.CBL"}), 0);
  EXPECT_TRUE(fs::is_symlink(f.path("RECTABLE.DAT")));
  EXPECT_EQ(readFile(f.path("keep/REPORT.DAT")), report);
  EXPECT_EQ(fs::status(f.path("keep/REPORT.DAT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(f.path("keep")), {}), 1);
}

}  // namespace
