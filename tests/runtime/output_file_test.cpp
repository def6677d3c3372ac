#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "support/harness.h"

namespace {

// Lines built in place, of every length up to 300 and some with trailing spaces, mixed with
// raw bytes and lines too long to be built in place, fill many output blocks: the file holds
// every byte once and in order, and a memory file has each line as soon as it ends.
TEST(OutputFile, LinesBuiltInPlaceCrossTheBlocks) {
  char templ[] = "/tmp/quillmap-out-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string path = std::string(templ) + "/OUT.DAT";
  qm::MemoryFiles memory;
  qm::FileSystem disk, inMemory(&memory);
  qm::OutputFile real, mem;
  ASSERT_TRUE(real.open(disk, path));
  ASSERT_TRUE(mem.open(inMemory, "OUT.DAT"));
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string text(static_cast<std::size_t>(i % 301), static_cast<char>('A' + i % 26));
    if (!text.empty()) expected += '\n' + text + '\r';
    else expected += "\n\r";
    if (i % 7 == 0) text += "   ";  // cut again by endLine()
    for (qm::OutputFile* f : {&real, &mem}) {
      std::memcpy(f->lineText(text.size()), text.data(), text.size());
      f->endLine(text.size());
    }
    ASSERT_EQ(memory.files["OUT.DAT"].size(), expected.size()) << "line " << i;
    if (i % 97 == 0) {
      real.writeRaw("raw\n");
      mem.writeRaw("raw\n");
      expected += "raw\n";
    }
    if (i % 500 == 0) {
      const std::string longLine(qm::OutputFile::kMaxLineRoom + 1000, 'L');
      real.writeAfterLines(longLine, 1);
      mem.writeAfterLines(longLine, 1);
      expected += '\n' + longLine + '\r';
    }
  }
  real.close();
  mem.close();
  EXPECT_FALSE(real.failed());
  EXPECT_EQ(qmtest::readFile(path), expected);
  EXPECT_EQ(memory.files["OUT.DAT"], expected);
  std::filesystem::remove_all(templ);

  qm::OutputFile never;  // not open: the room is there, nothing is written
  std::memset(never.lineText(80), 'X', 80);
  never.endLine(80);
  EXPECT_FALSE(never.isOpen());
}

// Raw pieces of every size around the output block's (up to 2^18 and past it) and the
// longest lines built in place, so that lines cross the block's end and raw bytes fill it
// exactly, start it, or span several blocks: the file holds every byte once and in order.
TEST(OutputFile, RawPiecesAroundTheBlockSize) {
  char templ[] = "/tmp/quillmap-out-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string path = std::string(templ) + "/OUT.DAT";
  qm::FileSystem disk;
  qm::OutputFile out;
  ASSERT_TRUE(out.open(disk, path));
  std::string expected;
  const std::size_t sizes[] = {1,      4095,   65536,  262142, 262143, 262144,
                               262145, 524288, 600001, 3,      262144, 7};
  int piece = 0;
  for (std::size_t size : sizes) {
    const std::string raw(size, static_cast<char>('a' + piece++ % 26));
    out.writeRaw(raw);
    expected += raw;
    for (int i = 0; i < 300; ++i) {
      const std::size_t length = qm::OutputFile::kMaxLineRoom - static_cast<std::size_t>(i % 3);
      const std::string text(length, static_cast<char>('A' + (piece + i) % 26));
      std::memcpy(out.lineText(length), text.data(), length);
      out.endLine(length);
      expected += '\n' + text + '\r';
    }
  }
  out.flush();
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(qmtest::readFile(path), expected);
  out.close();
  EXPECT_EQ(qmtest::readFile(path), expected);
  std::filesystem::remove_all(templ);
}

// An existing file is written over in place and cut at the end: whether the old contents were
// longer, shorter or empty, the file then holds exactly what was written, already after the
// last flush(); it stays the same file (a second name for it sees the new contents) and keeps
// its permissions. A reopen within the same object starts from the beginning again.
TEST(OutputFile, AnExistingFileIsReplacedWhole) {
  char templ[] = "/tmp/quillmap-out-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir(templ);
  const std::string path = dir + "/OUT.DAT";
  const std::string link = dir + "/SAME.DAT";
  qm::FileSystem disk;
  const std::string longOld(700000, 'o');
  struct Case {
    std::string old;
    std::size_t newSize;
  };
  const Case cases[] = {{longOld, 5},       {longOld, 262144}, {longOld, 700000},
                        {longOld, 700001},  {"xyz", 600000},   {"", 10},
                        {longOld, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.old.size()) + " -> " + std::to_string(c.newSize));
    std::filesystem::remove(link);
    { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fwrite(c.old.data(), 1, c.old.size(), f); std::fclose(f); }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    std::filesystem::create_hard_link(path, link);
    std::string expected;
    for (std::size_t i = 0; i < c.newSize; ++i) expected += static_cast<char>('A' + i % 23);
    qm::OutputFile out;
    ASSERT_TRUE(out.open(disk, path));
    out.writeRaw(expected.substr(0, c.newSize / 2));
    out.writeRaw(expected.substr(c.newSize / 2));
    out.flush();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(qmtest::readFile(path), expected);
    out.writeRaw("\n");  // written after a flush: it goes on at the end
    out.close();
    EXPECT_FALSE(out.failed());
    EXPECT_EQ(qmtest::readFile(path), expected + "\n");
    EXPECT_EQ(qmtest::readFile(link), expected + "\n");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    ASSERT_TRUE(out.open(disk, path));  // the same object, a second time
    out.writeRaw("AB");
    out.close();
    EXPECT_EQ(qmtest::readFile(path), "AB");
  }
  std::filesystem::remove_all(templ);
}

// Two runs in one folder, the second with a shorter report: RECTABLE.DAT holds the second
// run's report only, byte for byte what a run in a fresh folder writes.
TEST(OutputFile, ASecondRunReplacesALongerReport) {
  const auto program = [](int fields) {
    std::vector<std::string> records = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. T.",
                                        "       DATA DIVISION.", "       WORKING-STORAGE SECTION.",
                                        "       01  R."};
    for (int i = 0; i < fields; ++i)
      records.push_back("           05  F" + std::to_string(i) + " PIC X(" + std::to_string(i + 1) + ").");
    return qmtest::lines(records);
  };
  const qmtest::Files strtable = {{"STRTABLE.TXT", qmtest::projectFile("data/STRTABLE.TXT")}};
  qmtest::Files fresh = strtable;
  fresh["T.CBL"] = program(3);
  const qmtest::RunResult alone = qmtest::runBinary({"T.CBL"}, fresh);
  ASSERT_EQ(alone.exitCode, 0);
  qmtest::Files again = fresh;
  // The report a 2,000-field program leaves behind, from an earlier run in this folder.
  qmtest::Files big = strtable;
  big["T.CBL"] = program(2000);
  const qmtest::RunResult first = qmtest::runBinary({"T.CBL"}, big);
  ASSERT_GT(first.files.at("RECTABLE.DAT").size(), alone.files.at("RECTABLE.DAT").size());
  again["RECTABLE.DAT"] = first.files.at("RECTABLE.DAT");
  const qmtest::RunResult second = qmtest::runBinary({"T.CBL"}, again);
  EXPECT_EQ(second.console, alone.console);
  EXPECT_EQ(second.files.at("RECTABLE.DAT"), alone.files.at("RECTABLE.DAT"));
}

}  // namespace
