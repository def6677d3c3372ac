#include "runtime/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace {

// Every record that reading `bytes` with the given record length gives, trailing spaces
// shown as they are.
std::vector<std::string> records(const std::string& bytes, std::size_t length) {
  qm::InputFile file;
  file.openBytes(bytes);
  std::vector<std::string> out;
  std::string record(length, '?');
  while (file.read(record.data(), length)) out.push_back(record);
  EXPECT_FALSE(file.read(record.data(), length)) << "a read after the end";
  return out;
}

std::string pad(const std::string& text, std::size_t length = 10) {
  return text + std::string(length - text.size(), ' ');
}

TEST(InputFile, LineSequentialReading) {
  using Records = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string bytes;
    Records expected;
  };
  const Case cases[] = {
      {"empty file", "", {}},
      {"LF", "AB\nC\n", {pad("AB"), pad("C")}},
      {"CR LF", "AB\r\nC\r\n", {pad("AB"), pad("C")}},
      {"CR alone", "AB\rC\r", {pad("AB"), pad("C")}},
      {"CR CR LF", "AB\r\r\nC", {pad("AB"), pad(""), pad("C")}},
      {"unterminated last line", "AB\nC", {pad("AB"), pad("C")}},
      {"empty lines", "\n\r\nA\n", {pad(""), pad(""), pad("A")}},
      {"tab at column 1", "\tX\n", {pad("        X")}},
      {"tab stops every 8",
       "1234567\tX\n12345678\tY",
       {pad("1234567 X", 20), pad(pad("12345678", 16) + "Y", 20)}},
      {"two tabs", "\t\tZ", {pad("                Z", 20)}},
      {"control characters dropped", std::string("A\0B\x01" "C\x1F\x1B\n", 8), {pad("ABC\x1F\x1B")}},
      {"Ctrl-Z ends the data", "AB\nC\x1A" "D\nE\n", {pad("AB"), pad("C")}},
      {"Ctrl-Z at a line start", "AB\n\x1A" "C\n", {pad("AB")}},
      {"over-long line split", "ABCDEFGHIJKLMNO\n", {"ABCDEFGHIJ", pad("KLMNO")}},
      {"twice over-long", "ABCDEFGHIJKLMNOPQRSTU\n", {"ABCDEFGHIJ", "KLMNOPQRST", pad("U")}},
      {"exact length, LF", "ABCDEFGHIJ\nK\n", {"ABCDEFGHIJ", pad("K")}},
      {"exact length, CR LF", "ABCDEFGHIJ\r\nK", {"ABCDEFGHIJ", pad("K")}},
      {"exact length, at end", "ABCDEFGHIJ", {"ABCDEFGHIJ"}},
      {"exact length, then a NUL", std::string("ABCDEFGHIJ\0\nK", 13), {"ABCDEFGHIJ", pad("K")}},
      {"high bytes kept", "\xC3\xA9\n", {pad("\xC3\xA9")}},
  };
  for (const Case& c : cases) {
    std::size_t length = c.expected.empty() ? 10 : c.expected[0].size();
    EXPECT_EQ(records(c.bytes, length), c.expected) << c.what;
  }
}

TEST(InputFile, EightyColumnRecords) {
  std::string full(80, 'X');
  EXPECT_EQ(records(full + "\n" + full + "Y\n", 80),
            (std::vector<std::string>{full, full, pad("Y", 80)}));
  // A tab that reaches column 80 exactly fills the record; the text after it comes next.
  std::string r = std::string(72, 'A') + "\tB\n";
  EXPECT_EQ(records(r, 80), (std::vector<std::string>{std::string(72, 'A') + std::string(8, ' '),
                                                      pad("B", 80)}));
}

TEST(InputFile, TabPastTheRecordEndIsFlagged) {
  qm::InputFile file;
  file.openBytes("ABCDEFGHI\tX\nAB\n");
  std::string record(10, ' ');
  ASSERT_TRUE(file.read(record.data(), 10));
  EXPECT_EQ(record, "ABCDEFGHI ");
  EXPECT_TRUE(file.lastRecordTabOverflow());
  ASSERT_TRUE(file.read(record.data(), 10));
  EXPECT_EQ(record, pad("X"));
  EXPECT_FALSE(file.lastRecordTabOverflow());
}

TEST(FileSystem, NameFieldAndCaseResolution) {
  qm::MemoryFiles memory;
  memory.files["PAYROLL.CBL"] = "";
  memory.files["mixed.cbl"] = "";
  qm::FileSystem fs(&memory);
  EXPECT_EQ(qm::FileSystem::nameOf("PAYROLL.CBL  OTHER"), "PAYROLL.CBL");
  EXPECT_EQ(qm::FileSystem::nameOf(std::string(70, 'N')), std::string(66, 'N'));
  EXPECT_EQ(fs.resolveInput("payroll.cbl"), "PAYROLL.CBL");
  EXPECT_EQ(fs.resolveInput("mixed.cbl"), "mixed.cbl");
  EXPECT_EQ(fs.resolveInput("Missing.cbl"), "MISSING.CBL");
  qm::InputFile file;
  EXPECT_TRUE(file.open(fs, "payroll.cbl                             "));
  EXPECT_EQ(file.name(), "PAYROLL.CBL");
  EXPECT_FALSE(file.open(fs, "missing.cbl"));
  EXPECT_FALSE(file.open(fs, "                                        "));
}

TEST(InputFile, ReadsOnWhileItsFileIsRewritten) {
  // In memory, as on disk, a file that is opened for output while it is being read must not
  // pull the bytes from under the reader.
  qm::MemoryFiles memory;
  memory.files["SAME.DAT"] = "FIRST\nSECOND\n";
  qm::FileSystem fs(&memory);
  qm::InputFile in;
  ASSERT_TRUE(in.open(fs, "SAME.DAT"));
  qm::OutputFile out;
  ASSERT_TRUE(out.open(fs, "SAME.DAT"));
  for (int i = 0; i < 1000; ++i) out.writeAfterLines("A LINE OF THE NEW CONTENTS", 1);
  std::string record(10, ' ');
  ASSERT_TRUE(in.read(record.data(), 10));
  EXPECT_EQ(record, pad("FIRST"));
  ASSERT_TRUE(in.read(record.data(), 10));
  EXPECT_EQ(record, pad("SECOND"));
}

// Real files in a fresh folder that is the current directory for the test.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/quillmap-files-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    folder_ = templ;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  std::filesystem::path folder_, previous_;
  qm::FileSystem fs_;
};

TEST_F(FolderTest, ReadsAcrossTheBufferBoundary) {
  // A CR LF split between two buffer fills, and a long file of records.
  std::string bytes(65535, 'A');
  bytes += "\r\nB\r\n";
  for (int i = 0; i < 5000; ++i) bytes += "LINE " + std::to_string(i) + "\n";
  write("BIG.TXT", bytes);
  qm::InputFile file;
  ASSERT_TRUE(file.open(fs_, "big.txt"));
  std::string record(80, ' ');
  int n = 0;
  std::string last, afterLong;
  while (file.read(record.data(), 80)) {
    if (++n == 821) afterLong = record;  // 65535 = 819 full records and 15 characters
    last = record;
  }
  EXPECT_EQ(n, 820 + 1 + 5000);
  EXPECT_EQ(afterLong, pad("B", 80));
  EXPECT_EQ(last, pad("LINE 4999", 80));
}

TEST_F(FolderTest, FolderIsNoInputFile) {
  std::filesystem::create_directory("SRC.CBL");
  write("src.txt", "X\n");
  EXPECT_FALSE(fs_.exists("SRC.CBL"));
  qm::InputFile file;
  EXPECT_FALSE(file.open(fs_, "src.cbl"));
  EXPECT_TRUE(file.open(fs_, "src.txt"));  // found as given
}

TEST_F(FolderTest, WriteAfterAdvancing) {
  write("OUT.DAT", "old contents");
  qm::OutputFile out;
  ASSERT_TRUE(out.open(fs_, "OUT.DAT"));
  out.writeAfterPage("HEADING   ");
  out.writeAfterLines("  ITEM  ", 2);
  out.writeAfterLines("          ", 1);  // all spaces: the control characters alone
  out.writeAfterLines("SAME LINE", 0);
  out.close();
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(qmtest::readFile("OUT.DAT"), "\fHEADING\r\n\n  ITEM\r\n\rSAME LINE\r");
}

TEST(OutputFile, InMemory) {
  qm::MemoryFiles memory;
  memory.files["R.DAT"] = "old";
  qm::FileSystem fs(&memory);
  qm::OutputFile out;
  ASSERT_TRUE(out.open(fs, "R.DAT"));
  out.writeAfterLines("A ", 1);
  out.writeRaw("raw\n");
  out.close();
  out.writeAfterLines("after close", 1);  // ignored
  EXPECT_EQ(memory.files["R.DAT"], "\nA\rraw\n");
}

}  // namespace
