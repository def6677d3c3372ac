// The subcommand as a whole: its usage errors, the records it refuses, what it leaves in the
// folder, the dump, and that threads, block boundaries and byte ranges change no byte of the
// output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <random>

#include "data/data_support.h"

using qmtest::hexBytes;
using qmtest::runBinary;
using qmtest::runData;

namespace {

const std::vector<std::string> kRec = {
    "01 CUST.",
    "   05 C-ID   PIC X(4).",
    "   05 C-BAL  PIC S9(5)V99 COMP-3.",
    "   05 C-N    PIC 9(4) COMP.",
    "   05 C-TAB  OCCURS 2.",
    "      10 C-Q PIC S9(3).",
};

TEST(DataCommand, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--csv", "-"}, "needs SOURCE and DATAFILE"},
      {{"--csv", "-", "--jsonl", "-", "A", "B"}, "only one of --csv -, --jsonl - and --dump"},
      {{"A", "B"}, "nothing to do"},
      {{"--rules", "classic", "--check", "A", "B"}, "--rules classic is the layout builder's"},
      {{"--recfm", "u", "--check", "A", "B"}, "--recfm needs f, v, vb, gnucobol-v or text"},
      {{"--threads", "0", "--check", "A", "B"}, "--threads needs a number of at least 1"},
      {{"--when", "A=1", "--check", "A", "B"}, "--when needs FIELD=VALUE:NAME"},
      {{"--hook", "SRCHOOK", "--check", "A", "B"}, "unknown option '--hook' of quillmap data"},
      {{"--check", "--dump", "A", "B"}, "--dump shows records on its own"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"data"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = runBinary(args, {});
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_EQ(r.console, "");
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
  // Names that do not fit the record, an encoding that does not exist, an offset off a record
  // boundary.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } late[] = {
      {{"--record", "NONE", "--check"}, "has no 01-level record NONE (it has CUST)"},
      {{"--encoding", "cp999", "--check"}, "unknown encoding 'cp999'"},
      {{"--redefines", "C-ID=C-N", "--check"}, "do not redefine the same area"},
      {{"--offset", "3", "--check"}, "--offset 3 is not on a record boundary (a multiple of 16)"},
  };
  for (const auto& c : late) {
    const auto r = runData(kRec, "", c.args);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
  }
}

TEST(DataCommand, QuietLayoutRunAndNoFileBeyondTheOnesNamed) {
  const std::string data = "AB  " + hexBytes("0012345D 0003") + "F01F02";
  const auto r = runData(kRec, data, {"--csv", "OUT.CSV"});
  EXPECT_EQ(r.exitCode, 1);  // "F01" is no number
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(r.files.size(), 4u);  // STRTABLE.TXT, REC.CPY, DATA.DAT and OUT.CSV: no RECTABLE.DAT
  EXPECT_EQ(r.files.at("OUT.CSV"), "C-ID,C-BAL,C-N,C-Q_1,C-Q_2\nAB,-123.45,3,!X'463031',!X'463032'\n");
  // A diagnostic of the layout run reaches standard error.
  const auto bad = runData({"01 R.", "   05 A PIC X(2) OCCURS X.", "   05 B PIC X."}, "AAAAB",
                           {"--csv", "-"});
  EXPECT_EQ(bad.console, "A,B\nAA,A\n");
  EXPECT_NE(bad.errors.find("OCCURS count not numeric - taken as 1"), std::string::npos) << bad.errors;
  // A full disk: the run fails with error 030, and the device stays.
  const auto full = runData(kRec, data, {"--csv", "/dev/full"});
  EXPECT_EQ(full.exitCode, 30);
  EXPECT_EQ(full.console, "Cannot write file /dev/full\nRun time error number: 030\n");
  EXPECT_EQ(access("/dev/full", F_OK), 0);
  // An output over an input is refused.
  const auto over = runData(kRec, data, {"--csv", "DATA.DAT"});
  EXPECT_EQ(over.exitCode, 2);
  EXPECT_EQ(over.files.at("DATA.DAT"), data);
}

TEST(DataCommand, RecordsItCannotPlaceAreRefused) {
  // DBCS text: GnuCOBOL's rules have no PIC G, so the layout can only guess at its size and
  // marks the record; a record so marked is never read.
  const auto g = runData({"01 R.", "   05 A PIC G(2).", "   05 B PIC X."}, "", {"--check"});
  EXPECT_EQ(g.exitCode, 3);
  EXPECT_EQ(g.errors,
            "PICTURE G NOT IN THE MF RULES, TAKEN AS 2 BYTES A POSITION - A AT LINE 2 OF REC.CPY\n"
            "   R IS INCOMPLETE - A: PICTURE G NOT IN THE MF RULES, TAKEN AS 2 BYTES A POSITION\n"
            "RECORDS: 1 LAID OUT, 1 INCOMPLETE; COPYBOOKS: 0 EXPANDED, 0 MISSING; WARNINGS: 1\n"
            "quillmap data: R cannot be read by the mf rules: it is incomplete: A: PICTURE G NOT "
            "IN THE MF RULES, TAKEN AS 2 BYTES A POSITION\n");
  const auto several = runBinary(
      {"data", "--copybook", "--check", "REC.CPY", "D"},
      {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")},
       {"REC.CPY", "       01 A PIC X.\n       01 B PIC X.\n"}, {"D", "x"}});
  EXPECT_EQ(several.exitCode, 2);
  EXPECT_EQ(several.errors,
            "quillmap data: REC.CPY has 2 records (A, B): choose one with --record\n");
  const auto missing = runBinary({"data", "--copybook", "--check", "REC.CPY", "D"},
                                 {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")}});
  EXPECT_EQ(missing.exitCode, 13);
}

TEST(DataCommand, DumpShowsARecordFieldByField) {
  const std::string rec = "AB  " + hexBytes("0012345D 0003") + "00100J";
  const auto r = runData(kRec, rec + rec + rec, {"--dump", "--from", "2", "--count", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.console,
            "RECORD 2 AT BYTE 16, 16 BYTES\n"
            " OFFSET   SIZE  NAME                               PICTURE        USAGE          HEX"
            "              VALUE\n"
            "      0     16  CUST\n"
            "      0      4    C-ID                             X(4)           DISPLAY        "
            "41422020         'AB'\n"
            "      4      4    C-BAL                            S9(5)V99       PACKED-DECIMAL "
            "0012345D         -123.45\n"
            "      8      2    C-N                              9(4)           BINARY         "
            "0003             3\n"
            "     10      3    C-TAB(1)\n"
            "     10      3      C-Q(1)                         S9(3)          DISPLAY        "
            "303031           1\n"
            "     13      3    C-TAB(2)\n"
            "     13      3      C-Q(2)                         S9(3)          DISPLAY        "
            "30304A           -1\n");
}

// A record of variable length and its bytes in each record format.
const std::vector<std::string> kVar = {
    "01 V.",
    "   05 V-ID  PIC X(3).",
    "   05 V-N   PIC 9.",
    "   05 V-T   OCCURS 0 TO 4 DEPENDING ON V-N.",
    "      10 V-A PIC S9(3).",
    "      10 V-B PIC X(2).",
    "   05 V-END PIC 9(2).",
};

struct Files {
  std::string fixed, rdw, blocked, text;
};

Files randomFiles(unsigned seed, int records) {
  std::mt19937 rng(seed);
  const std::string chars = "0123456789ABJKpq ?";
  Files f;
  std::string block;
  auto endBlock = [&] {
    const std::size_t n = block.size() + 4;
    f.blocked += std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 0, 0} + block;
    block.clear();
  };
  for (int r = 0; r < records; ++r) {
    const int n = static_cast<int>(rng() % 5);
    std::string rec = "R" + std::to_string(r % 100);
    rec.resize(3, '_');
    rec += static_cast<char>('0' + n);
    for (int k = 0; k < 5 * n + 2; ++k) rec += chars[rng() % chars.size()];
    f.fixed += rec;
    const std::size_t len = rec.size() + 4;
    const std::string withRdw =
        std::string{static_cast<char>(len >> 8), static_cast<char>(len & 0xFF), 0, 0} + rec;
    f.rdw += withRdw;
    block += withRdw;
    if (rng() % 4 == 0) endBlock();
    f.text += rec + (r % 3 == 0 ? "\r\n" : "\n");
  }
  if (!block.empty()) endBlock();
  return f;
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every record format decodes to the same bytes with one thread and with several, with large
// blocks and with blocks that cut records everywhere.
TEST(DataCommand, ThreadsAndBlocksChangeNoByte) {
  const Files f = randomFiles(7, 400);
  const struct {
    const char* name;
    const std::string& data;
    std::vector<std::string> args;
  } formats[] = {
      {"fixed", f.fixed, {}},
      {"rdw", f.rdw, {"--recfm", "v"}},
      {"blocked", f.blocked, {"--recfm=vb"}},
      {"text", f.text, {"--recfm", "text"}},
  };
  for (const auto& fm : formats) {
    const auto one = runData(kVar, fm.data, with(fm.args, {"--threads", "1", "--csv", "O.CSV",
                                                           "--jsonl", "O.JSON"}));
    ASSERT_EQ(one.exitCode, 1) << fm.name << one.errors;  // the random bytes hold invalid values
    EXPECT_EQ(std::count(one.files.at("O.CSV").begin(), one.files.at("O.CSV").end(), '\n'), 401)
        << fm.name;
    for (const char* threads : {"1", "3", "8"})
      for (const char* block : {"64", "100", "4096"}) {
        const auto r = runData(kVar, fm.data,
                               with(fm.args, {"--threads", threads, "--block-size", block,
                                              "--csv", "O.CSV", "--jsonl", "O.JSON"}));
        const std::string what = std::string(fm.name) + " threads " + threads + " block " + block;
        EXPECT_EQ(r.files.at("O.CSV"), one.files.at("O.CSV")) << what;
        EXPECT_EQ(r.files.at("O.JSON"), one.files.at("O.JSON")) << what;
        EXPECT_EQ(r.errors, one.errors) << what;
      }
    // The CSV rows by the general walk instead of the column list.
    const auto general = runData(kVar, fm.data, with(fm.args, {"--no-fast-path", "--csv", "O.CSV"}));
    EXPECT_EQ(general.files.at("O.CSV"), one.files.at("O.CSV")) << fm.name;
    const auto check1 = runData(kVar, fm.data, with(fm.args, {"--threads", "1", "--check"}));
    const auto check8 = runData(kVar, fm.data,
                                with(fm.args, {"--threads", "8", "--block-size", "100", "--check"}));
    EXPECT_EQ(check8.console, check1.console) << fm.name;
    const auto checkGeneral = runData(kVar, fm.data, with(fm.args, {"--no-fast-path", "--check"}));
    EXPECT_EQ(checkGeneral.console, check1.console) << fm.name;
  }
}

// Byte ranges on record boundaries (any byte for lines) split a file into parts whose outputs,
// put together, are the whole file's.
TEST(DataCommand, ByteRangesSplitTheFile) {
  const Files f = randomFiles(11, 300);
  const std::vector<std::string> fixedRec = {"01 F.", "   05 F-ID PIC X(3).", "   05 F-V PIC S9(4)."};
  std::string fixed;
  for (int r = 0; r < 300; ++r) fixed += "X" + std::to_string(r % 10) + "_" + std::to_string(1000 + r);
  struct Case {
    const std::vector<std::string>& rec;
    const std::string& data;
    std::vector<std::string> args;
    std::uint64_t step;
  } cases[] = {
      {fixedRec, fixed, {}, 7 * 57},
      {kVar, f.text, {"--recfm", "text"}, 777},  // splits fall inside lines
  };
  for (const Case& c : cases) {
    const auto whole = runData(c.rec, c.data, with(c.args, {"--jsonl", "-"}));
    std::string parts;
    for (std::uint64_t at = 0; at < c.data.size(); at += c.step) {
      const auto r = runData(c.rec, c.data,
                             with(c.args, {"--offset", std::to_string(at), "--length",
                                           std::to_string(c.step), "--jsonl", "-"}));
      parts += r.console;
    }
    EXPECT_EQ(parts, whole.console);
  }
}

}  // namespace
