#include "runtime/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
      // A Ctrl-Z ends the data only where nothing but line ends and more Ctrl-Z follow it;
      // elsewhere it is dropped like the other control characters.
      {"Ctrl-Z at the end", "AB\nC\x1A\n\x1A\r\n", {pad("AB"), pad("C")}},
      {"Ctrl-Z at a line start, at the end", "AB\n\x1A", {pad("AB")}},
      {"Ctrl-Z with text after it", "AB\nC\x1A" "D\nE\n", {pad("AB"), pad("CD"), pad("E")}},
      {"Ctrl-Z, empty lines, text", "AB\x1A\n\n\x1A\nC", {pad("AB"), pad(""), pad(""), pad("C")}},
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

// The records that one line of `text` gives as 80-column records: pieces of 80, padded.
std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  do {
    out.push_back(pad(text.substr(at, 80), 80));
    at += 80;
  } while (at < text.size());
  return out;
}

std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST(InputFile, LineEndsAtEveryBlockPosition) {
  // Plain lines are taken 16 and 32 bytes at a time: lengths on both sides of every block
  // edge and of the record length, each line end, a control character at block edges.
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    for (std::size_t n = 0; n <= 170; ++n) {
      std::string line = letters(n);
      std::vector<std::string> expected = pieces(line);
      expected.push_back(pad("NEXT", 80));
      EXPECT_EQ(records(line + end + "NEXT" + end, 80), expected) << n << " " << end.size();
      EXPECT_EQ(records(line + end + "NEXT", 80), expected) << n << " unterminated next";
      if (n > 0) {
        expected.pop_back();
        EXPECT_EQ(records(line, 80), expected) << n << " unterminated";
      }
    }
  }
  const std::string line = letters(100);
  for (std::size_t at : {0, 1, 15, 16, 31, 32, 33, 63, 64, 79, 80, 81, 95, 96}) {
    std::string withNul = line;
    withNul.insert(at, 1, '\0');
    std::vector<std::string> expected = pieces(line);
    expected.push_back(pad("Z", 80));
    EXPECT_EQ(records(withNul + "\nZ\n", 80), expected) << at;
    std::string withTab = line.substr(0, at) + "\t" + line.substr(at);
    std::string expanded = line.substr(0, at) + std::string(8 - at % 8, ' ') + line.substr(at);
    expected = pieces(expanded);
    expected.push_back(pad("Z", 80));
    EXPECT_EQ(records(withTab + "\nZ\n", 80), expected) << at;
  }
}

TEST(InputFile, ViewOfAPlainLineAndOfAnyOther) {
  qm::InputFile file;
  file.openBytes("PLAIN LINE\nTAB\tX\n" + letters(85) + "\n");
  char spare[80];
  const char* text = nullptr;
  std::size_t size = 0;
  ASSERT_TRUE(file.readView(spare, 80, text, size));
  EXPECT_NE(text, spare);
  EXPECT_EQ(std::string(text, size), "PLAIN LINE");
  ASSERT_TRUE(file.readView(spare, 80, text, size));
  EXPECT_EQ(text, spare);  // the tab needs the character loop
  EXPECT_EQ(std::string(text, size), pad("TAB     X", 80));
  ASSERT_TRUE(file.readView(spare, 80, text, size));
  EXPECT_EQ(std::string(text, size), letters(80));
  ASSERT_TRUE(file.readView(spare, 80, text, size));
  EXPECT_EQ(std::string(text, size), letters(85).substr(80));
  EXPECT_FALSE(file.readView(spare, 80, text, size));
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

// Whether a FIFO exists is told without opening it: an open would wait for a writer, and the
// close right after would leave that writer without a reader (it then dies of SIGPIPE while
// the run opens the source again and waits).
TEST(FileSystem, ExistsDoesNotOpenAFifo) {
  char templ[] = "/tmp/quillmap-files-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string fifo = std::string(templ) + "/FIFO.CBL";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(5);  // an open would wait here for ever
    _exit(qm::FileSystem().exists(fifo) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(qm::FileSystem().exists(templ));  // a folder is no input file
  std::filesystem::remove_all(templ);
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

TEST_F(FolderTest, PlainLinesAcrossManyBufferFills) {
  // Lines of every length from 1 to 91 with mixed line ends, so that lines and CR LF pairs
  // straddle buffer fills at many offsets (no empty line: after a CR it would vanish).
  std::string bytes;
  std::vector<std::string> expected;
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (int i = 0; i < 8000; ++i) {
    std::string line = letters(static_cast<std::size_t>(i * 7 % 91 + 1));
    bytes += line + ends[i % 3];
    for (const std::string& r : pieces(line)) expected.push_back(r);
  }
  write("MANY.TXT", bytes);
  qm::InputFile file;
  ASSERT_TRUE(file.open(fs_, "MANY.TXT"));
  std::vector<std::string> got;
  char spare[80];
  const char* text;
  std::size_t size;
  while (file.readView(spare, 80, text, size)) got.push_back(pad(std::string(text, size), 80));
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST_F(FolderTest, FullRecordWhoseLineEndStartsTheNextFill) {
  // 818 lines of 80 bytes and one of 16 fill the first 65456 bytes; the next line has 80
  // characters and its LF is the first byte of the second fill.
  std::string bytes;
  for (int i = 0; i < 818; ++i) bytes += std::string(79, 'X') + "\n";
  bytes += std::string(15, 'Y') + "\n" + letters(80) + "\nNEXT\n";
  write("EDGE.TXT", bytes);
  qm::InputFile file;
  ASSERT_TRUE(file.open(fs_, "EDGE.TXT"));
  std::string record(80, ' ');
  std::vector<std::string> last;
  while (file.read(record.data(), 80)) last.push_back(record);
  ASSERT_EQ(last.size(), 818u + 3u);
  EXPECT_EQ(last[818], pad(std::string(15, 'Y'), 80));
  EXPECT_EQ(last[819], letters(80));
  EXPECT_EQ(last[820], pad("NEXT", 80));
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
