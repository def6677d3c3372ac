// Real programs through the binary: what the front stages used to lose without a word
// (a COPY or INCLUDE left out, a Ctrl-Z cutting a file short, a REPLACE not applied, a
// copybook in another case) is now expanded, or named on the console; each row a small
// source, the console line it must give and the record sizes it must give.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

using namespace qmtest;
namespace fs = std::filesystem;

const std::string kTable = projectFile("data/STRTABLE.TXT");

std::string sizeLine(const std::string& name, int size) {
  std::string line = "   " + name;
  line.resize(34, ' ');
  const std::string n = std::to_string(size);
  return line + "Structure (Max) size is " + std::string(5 - n.size(), ' ') + n;
}

std::vector<std::string> program(const std::vector<std::string>& data) {
  std::vector<std::string> p = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. P.",
                                "       ENVIRONMENT DIVISION.", "       DATA DIVISION.",
                                "       WORKING-STORAGE SECTION."};
  p.insert(p.end(), data.begin(), data.end());
  p.push_back("       PROCEDURE DIVISION.");
  p.push_back("           STOP RUN.");
  return p;
}

// The run's closing line: what it laid out and expanded.
std::string closing(int laid, int incomplete, int expanded, int missing, int warnings) {
  return "RECORDS: " + std::to_string(laid) + " LAID OUT, " + std::to_string(incomplete) +
         " INCOMPLETE; COPYBOOKS: " + std::to_string(expanded) + " EXPANDED, " +
         std::to_string(missing) + " MISSING; WARNINGS: " + std::to_string(warnings);
}

// The console lines after the prompt's echo, without END OF DATA DIVISION.
std::vector<std::string> consoleLines(const std::string& console) {
  std::vector<std::string> out;
  std::size_t at = console.find("S.CBL\n");
  if (at == std::string::npos) return out;
  at += 6;
  for (std::size_t end; (end = console.find('\n', at)) != std::string::npos; at = end + 1)
    out.push_back(console.substr(at, end - at));
  if (!out.empty() && out.back() == "END OF DATA DIVISION") out.pop_back();
  return out;
}

TEST(FrontEndToEnd, NothingIsLostWithoutALine) {
  struct Row {
    const char* what;
    std::vector<std::string> args;  // before the source
    std::string source;
    Files more;
    std::vector<std::string> console;  // every line: notices and sizes
  };
  const std::string fields = lines({"           05  F-ID    PIC 9(5).", "           05  F-NAME  PIC X(20)."});
  const std::vector<Row> rows = {
      {"COPY in lower case, the copybook's file in lower case",
       {"-I", "cpy"},
       lines(program({"       01  CUST.", "           copy Fields."})),
       {{"cpy/fields.cpy", fields}},
       {sizeLine("CUST", 25), closing(1, 0, 1, 0, 0)}},
      {"a COPY name in the other case than its file",
       {"-I", "cpy"},
       lines(program({"       01  CUST.", "           COPY FIELDS.", "       01  POL.", "           COPY LgPolicy."})),
       {{"cpy/Fields.CPY", fields}, {"cpy/lgpolicy.cpy", lines({"           05  P-NO PIC X(8)."})}},
       {sizeLine("CUST", 25), sizeLine("POL", 8), closing(2, 0, 2, 0, 0)}},
      {"--copy-ext",
       {"-I", "cpy", "--copy-ext", ".inc"},
       lines(program({"       01  CUST.", "           COPY FIELDS."})),
       {{"cpy/FIELDS.inc", fields}},
       {sizeLine("CUST", 25), closing(1, 0, 1, 0, 0)}},
      {"a copybook that is not there",
       {"-I", "cpy"},
       lines(program({"       01  CUST.", "           05  A PIC X.", "           COPY NOPE.",
                      "       01  NEXT-REC PIC X(3)."})),
       {},
       {"COPYBOOK NOPE NOT FOUND - COPY AT LINE 8 OF S.CBL", sizeLine("CUST", 1),
        "   CUST IS INCOMPLETE - COPYBOOK NOPE NOT FOUND", sizeLine("NEXT-REC", 3),
        closing(2, 1, 0, 1, 0)}},
      {"a Ctrl-Z inside a literal, text after it",
       {},
       lines(program({"       01  A.", "           05  A1 PIC X(4) VALUE 'AB\x1a" "C'.", "           05  A2 PIC X(6).",
                      "       01  B PIC X(7)."})) + "\x1a",
       {},
       {"CTRL-Z INSIDE S.CBL DROPPED - FIRST AT LINE 7", sizeLine("A", 10), sizeLine("B", 7),
        closing(2, 0, 0, 0, 1)}},
      {"EXEC SQL INCLUDE on one line",
       {"-I", "cpy"},
       lines(program({"           EXEC SQL INCLUDE CUSTROW END-EXEC.", "       01  B PIC X."})),
       {{"cpy/CUSTROW.cpy", "       01  CUST-ROW.\n" + fields}},
       {sizeLine("CUST-ROW", 25), sizeLine("B", 1), closing(2, 0, 1, 0, 0)}},
      {"EXEC SQL INCLUDE on three lines",
       {"-I", "cpy"},
       lines(program({"           EXEC SQL", "                INCLUDE CUSTROW", "           END-EXEC", "       01  B PIC X."})),
       {{"cpy/CUSTROW.cpy", "       01  CUST-ROW.\n" + fields}},
       {sizeLine("CUST-ROW", 25), sizeLine("B", 1), closing(2, 0, 1, 0, 0)}},
      {"SQLCA without a member",
       {"-I", "cpy"},
       lines(program({"           EXEC SQL INCLUDE SQLCA END-EXEC.", "       01  B PIC X."})),
       {},
       {"SQLCA NOT FOUND, THE STANDARD DB2 SQLCA OF 136 BYTES IS USED - INCLUDE AT LINE 6 OF S.CBL",
        sizeLine("SQLCA", 136), sizeLine("B", 1), closing(2, 0, 1, 0, 1)}},
      {"REPLACE and REPLACE OFF",
       {"-I", "cpy"},
       lines(program({"       REPLACE ==:LEN:== BY ==12== ==:T:== BY ==CUST==.", "       01  :T:-REC.",
                      "           05  :T:-NAME PIC X(:LEN:).", "       REPLACE OFF.", "       01  :T:-B PIC X(4)."})),
       {},
       {sizeLine("CUST-REC", 12), sizeLine(":T:-B", 4), closing(2, 0, 0, 0, 0)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Files files = row.more;
    files["STRTABLE.TXT"] = kTable;
    files["S.CBL"] = row.source;
    std::vector<std::string> args = row.args;
    args.push_back("S.CBL");
    const RunResult r = runBinary(args, files);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(consoleLines(r.console), row.console) << r.console;
  }
}

// The vocabulary is read by the same rules: a Ctrl-Z before its end is named too.
TEST(FrontEndToEnd, CtrlZInTheVocabulary) {
  const std::size_t third = kTable.find('\n', kTable.find('\n') + 1) + 1;  // where line 3 starts
  const std::string table = kTable.substr(0, third) + "\x1a" + kTable.substr(third);
  const RunResult r = runBinary({"S.CBL"}, {{"STRTABLE.TXT", table}, {"S.CBL", lines(program({"       01  A PIC X."}))}});
  EXPECT_EQ(r.console.find("CTRL-Z INSIDE STRTABLE.TXT DROPPED - FIRST AT LINE 3\nSOURCE FILE NAME?\n"), banner().size())
      << r.console;
}

// A device that gives nothing but control bytes (here NULs without end) is read as a stream,
// and ended once a million of them came without a record.
TEST(FrontEndToEnd, ASourceWithoutTextEnds) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero on this system";
  const RunResult r = runBinary({"/dev/zero"}, {{"STRTABLE.TXT", kTable}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.console.find("/dev/zero\nSOURCE HOLDS NO TEXT - 1000000 CONTROL BYTES AND NO RECORD IN "
                           "/dev/zero, READ AS ITS END\n" +
                               closing(0, 0, 0, 0, 1) + "\nEND OF INPUT REACHED\nEND OF RUN\n"),
            std::string::npos)
      << r.console;
}

// A source that is a pipe: its tabs are checked as its lines are read.
TEST(FrontEndToEnd, APipedSourceIsCheckedAsItIsRead) {
  char templ[] = "/tmp/quillmap-fifo-XXXXXX";
  const fs::path dir = mkdtemp(templ);
  std::ofstream(dir / "STRTABLE.TXT") << kTable;
  std::ofstream(dir / "TEXT") << lines(program({"       01  A.", "\t\t     05  B" + std::string(40, ' ') + "PIC X(25)."}));
  ASSERT_EQ(::mkfifo((dir / "S.CBL").c_str(), 0600), 0);
  const std::string cmd = "cd '" + dir.string() + "' && (cat TEXT > S.CBL &) && '" + QUILLMAP_BIN +
                          "' -I . S.CBL > out.txt 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  const std::string console = readFile((dir / "out.txt").string());
  fs::remove_all(dir);
  EXPECT_NE(console.find("S.CBL\nTABS PUSH TEXT PAST COLUMN 72 IN S.CBL - FIRST AT LINE 7\n"), std::string::npos)
      << console;
}

}  // namespace
