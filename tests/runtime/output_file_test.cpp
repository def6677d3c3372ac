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

}  // namespace
