// --check's reports on files whose structure or values go wrong: OCCURS DEPENDING ON,
// record types told apart by --when, RDW and BDW files with a bad descriptor, a file whose size
// is not a multiple of the record length.
#include <gtest/gtest.h>

#include "data/data_support.h"

using qmtest::hexBytes;
using qmtest::runData;

namespace {

const std::vector<std::string> kOdo = {
    "01 ORD.",
    "   05 ORD-ID PIC X(3).",
    "   05 ORD-N  PIC 9.",
    "   05 ORD-LINE OCCURS 1 TO 3 DEPENDING ON ORD-N.",
    "      10 ORD-QTY PIC 9(2).",
    "   05 ORD-END PIC X.",
};

TEST(DataCheck, OccursDependingOnMovesWhatFollowsAndGivesTheLength) {
  // Back to back, each record as long as its count makes it (3 + 1 + 2n + 1 bytes); the
  // fourth's count is above the maximum and is taken as 3; two bytes are left over.
  const std::string data = "A011" "01" "X"
                           "B022" "0102" "Y"
                           "C033" "010203" "Z"
                           "D044" "010203" "W"
                           "E0";
  const auto csv = runData(kOdo, data, {"--csv", "-"});
  EXPECT_EQ(csv.exitCode, 1);
  EXPECT_EQ(csv.console,
            "ORD-ID,ORD-N,ORD-QTY_1,ORD-QTY_2,ORD-QTY_3,ORD-END\n"
            "A01,1,1,,,X\n"
            "B02,2,1,2,,Y\n"
            "C03,3,1,2,3,Z\n"
            "D04,!X'34',1,2,3,W\n");
  const auto json = runData(kOdo, data.substr(0, 16), {"--jsonl", "-"});
  EXPECT_EQ(json.console,
            "{\"ORD-ID\":\"A01\",\"ORD-N\":1,\"ORD-LINE\":[{\"ORD-QTY\":1}],\"ORD-END\":\"X\"}\n"
            "{\"ORD-ID\":\"B02\",\"ORD-N\":2,\"ORD-LINE\":[{\"ORD-QTY\":1},{\"ORD-QTY\":2}],"
            "\"ORD-END\":\"Y\"}\n");
  const auto check = runData(kOdo, data, {"--record", "ord", "--check"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.console,
            "file DATA.DAT: 40 bytes, records of the length their OCCURS DEPENDING ON counts give\n"
            "record ORD (11 bytes), rules mf, encoding ascii\n"
            "records read: 4\n"
            "file problem: the last 2 bytes (from byte 38) do not hold a whole record: not read\n"
            "invalid values: 1 in 1 record (record 4)\n"
            "  ORD-N (offset 3, PIC 9 DISPLAY): 1 invalid (count out of range: 1), record 4\n"
            "result: NOT VALID\n");
}

// A 4-byte RDW before each record: its length counts itself.
std::string rdw(const std::string& data) {
  const std::size_t n = data.size() + 4;
  return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 0, 0} + data;
}

TEST(DataCheck, RdwFilesWithAWrongLengthAndABadRdw) {
  // Record 2 is one byte longer than its count gives; record 3's RDW is no RDW.
  const std::string data = rdw("A011" "01" "X") + rdw("B022" "0102" "Y" "+") +
                           hexBytes("00030000") + "C033";
  const auto check = runData(kOdo, data, {"--recfm", "v", "--check"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.console,
            "file DATA.DAT: 33 bytes, variable-length records with an RDW\n"
            "record ORD (11 bytes), rules mf, encoding ascii\n"
            "records read: 2\n"
            "file problem: record 3 at byte 25: the RDW 00030000 is not valid (a length of at "
            "least 4 and two zero bytes): the rest of the file, 8 bytes, is not read\n"
            "record lengths: 1 record does not have the length its layout gives: record 2 "
            "(10 bytes, layout 9)\n"
            "invalid values: none\n"
            "result: NOT VALID\n");
  // The records before the bad RDW are all written; the problem goes to standard error.
  const auto csv = runData(kOdo, data, {"--recfm", "v", "--csv", "-"});
  EXPECT_EQ(csv.exitCode, 1);
  EXPECT_EQ(csv.console, "ORD-ID,ORD-N,ORD-QTY_1,ORD-QTY_2,ORD-QTY_3,ORD-END\n"
                         "A01,1,1,,,X\nB02,2,1,2,,Y\n");
  EXPECT_NE(csv.errors.find("the RDW 00030000 is not valid"), std::string::npos) << csv.errors;
}

TEST(DataCheck, BlockedFileWithARecordThatOverrunsItsBlock) {
  const std::string records = rdw("A011" "01" "X") + rdw("B022" "0102" "Y");
  const std::size_t blen = records.size() + 4;
  const std::string block1 =
      std::string{static_cast<char>(blen >> 8), static_cast<char>(blen & 0xFF), 0, 0} + records;
  // The second block holds 12 bytes, but its RDW claims 20.
  const std::string block2 = hexBytes("000C0000 00140000") + "C033";
  const auto check = runData(kOdo, block1 + block2, {"--recfm", "vb", "--check"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.console,
            "file DATA.DAT: 40 bytes, variable-length records in blocks with a BDW\n"
            "record ORD (11 bytes), rules mf, encoding ascii\n"
            "records read: 2\n"
            "file problem: block at byte 28, record 3 at byte 32: the RDW 00140000 does not fit "
            "the block of 12 bytes: the rest of the file, 12 bytes, is not read\n"
            "invalid values: none\n"
            "result: NOT VALID\n");
}

TEST(DataCheck, SizeThatIsNotAMultipleOfTheRecordLength) {
  const auto check = runData({"01 R PIC X(4)."}, "AAAABBBBCC", {"--check"});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_EQ(check.console,
            "file DATA.DAT: 10 bytes, fixed-length records of 4 bytes\n"
            "record R (4 bytes), rules mf, encoding ascii\n"
            "records read: 2\n"
            "file problem: the file's size, 10 bytes, is not a multiple of the record length 4: "
            "the last 2 bytes (from byte 8) are not read\n"
            "invalid values: none\n"
            "result: NOT VALID\n");
  const auto ok = runData({"01 R PIC X(4)."}, "AAAABBBB", {"--check"});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_NE(ok.console.find("result: valid\n"), std::string::npos);
}

const std::vector<std::string> kTypes = {
    "01 TXN.",
    "   05 TXN-TYPE PIC X.",
    "   05 TXN-BODY PIC X(6).",
    "   05 TXN-PAY REDEFINES TXN-BODY.",
    "      10 PAY-AMT PIC S9(5)V99 COMP-3.",
    "      10 PAY-CUR PIC XX.",
    "   05 TXN-ADR REDEFINES TXN-BODY.",
    "      10 ADR-ZIP PIC 9(6).",
};

TEST(DataCheck, RecordTypesPickTheirAlternative) {
  const std::string data = "P" + hexBytes("0012345C") + "EU" + "A123456" + "X??????";
  const std::vector<std::string> when = {"--when", "TXN-TYPE=P:TXN-PAY", "--when=TXN-TYPE=A:txn-adr"};
  auto args = when;
  args.insert(args.end(), {"--csv", "-"});
  const auto csv = runData(kTypes, data, args);
  // The third record's type has no rule: every alternative is read, and two are not valid.
  EXPECT_EQ(csv.console,
            "TXN-TYPE,TXN-BODY,PAY-AMT,PAY-CUR,ADR-ZIP\n"
            "P,,123.45,EU,\n"
            "A,,,,123456\n"
            "X,??????,!X'3F3F3F3F',??,!X'3F3F3F3F3F3F'\n");
  args = when;
  args.push_back("--check");
  const auto check = runData(kTypes, data, args);
  EXPECT_EQ(check.console,
            "file DATA.DAT: 21 bytes, fixed-length records of 7 bytes\n"
            "record TXN (7 bytes), rules mf, encoding ascii\n"
            "records read: 3\n"
            "invalid values: 2 in 1 record (record 3)\n"
            "  PAY-AMT (offset 1, PIC S9(5)V99 PACKED-DECIMAL): 1 invalid (packed digit above 9: "
            "1), record 3\n"
            "  ADR-ZIP (offset 1, PIC 9(6) DISPLAY): 1 invalid (not a digit: 1), record 3\n"
            "result: NOT VALID\n");
  // --redefines chooses for the records no --when rule picks for.
  args.insert(args.end(), {"--redefines", "TXN-BODY=TXN-BODY"});
  const auto chosen = runData(kTypes, data, args);
  EXPECT_EQ(chosen.exitCode, 0);
  EXPECT_NE(chosen.console.find("invalid values: none\n"), std::string::npos) << chosen.console;
}

// A numeric record type compares as a number: "1" picks the records whose code is 01.
TEST(DataCheck, NumericRecordTypeComparesAsANumber) {
  const std::vector<std::string> rec = {"01 R.", "   05 R-CODE PIC 9(2).", "   05 R-A PIC X(2).",
                                        "   05 R-B REDEFINES R-A PIC 99."};
  const auto r = runData(rec, "01AB0242", {"--when", "R-CODE=1:R-A", "--when", "R-CODE=+2.0:R-B",
                                          "--csv", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.console, "R-CODE,R-A,R-B\n1,AB,\n2,,42\n");
  const auto bad = runData(rec, "", {"--when", "R-CODE=X:R-A", "--check"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.errors.find("X is not a number, and R-CODE is numeric"), std::string::npos);
}

}  // namespace
