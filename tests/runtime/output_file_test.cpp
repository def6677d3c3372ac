#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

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

}  // namespace
