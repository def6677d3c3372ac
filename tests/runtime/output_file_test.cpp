#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "support/harness.h"

namespace {

// A new empty folder for one test.
std::string scratchFolder() {
  char templ[] = "/tmp/quillmap-out-XXXXXX";
  if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
  return templ;
}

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
// exactly, start it, or span several blocks: the file holds every byte once and in order. It
// appears only when it is closed, and whole.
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
  EXPECT_FALSE(std::filesystem::exists(path));
  out.close();
  EXPECT_FALSE(out.failed());
  EXPECT_EQ(qmtest::readFile(path), expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(templ), {}), 1);
  std::filesystem::remove_all(templ);
}

// An existing file is replaced whole when its new contents are closed: whether the old
// contents were longer, shorter or empty, it then holds exactly what was written, and until
// then exactly what it held. The new file keeps the old one's permissions; a symbolic link
// is written through (the file it points to, in another folder, is replaced; the link stays);
// another hard link keeps the old contents. A reopen within the same object starts again.
// The same whether the new file is swapped in or renamed over the old one.
TEST(OutputFile, AnExistingFileIsReplacedWhole) {
  namespace fs = std::filesystem;
  const std::string dir = scratchFolder();
  fs::create_directory(dir + "/real");
  const std::string path = dir + "/real/OUT.DAT";
  const std::string hard = dir + "/real/SAME.DAT";
  const std::string link = dir + "/LINK.DAT";
  fs::create_symlink("real/OUT.DAT", link);
  qm::FileSystem disk;
  const std::string longOld(700000, 'o');
  struct Case {
    std::string old;
    std::size_t newSize;
    bool throughLink;
  };
  const Case cases[] = {{longOld, 5, false},   {longOld, 262144, true}, {longOld, 700001, false},
                        {"xyz", 600000, true}, {"", 10, false},         {longOld, 0, true}};
  const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  for (const Case& c : cases) {
    for (bool exchange : {true, false}) {
      SCOPED_TRACE(std::to_string(c.old.size()) + " -> " + std::to_string(c.newSize) +
                   (exchange ? ", swapped in" : ", renamed over"));
      disk.exchange = exchange;
      fs::remove(hard);
      { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fwrite(c.old.data(), 1, c.old.size(), f); std::fclose(f); }
      fs::permissions(path, perms);
      fs::create_hard_link(path, hard);
      std::string expected;
      for (std::size_t i = 0; i < c.newSize; ++i) expected += static_cast<char>('A' + i % 23);
      qm::OutputFile out;
      ASSERT_TRUE(out.open(disk, c.throughLink ? link : path));
      out.writeRaw(expected.substr(0, c.newSize / 2));
      out.writeRaw(expected.substr(c.newSize / 2));
      out.flush();
      EXPECT_FALSE(out.failed());
      EXPECT_EQ(qmtest::readFile(path), c.old);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/real"), {}), 3);  // the new one beside
      out.close();
      EXPECT_FALSE(out.failed());
      EXPECT_EQ(qmtest::readFile(path), expected);
      EXPECT_EQ(qmtest::readFile(hard), c.old);
      EXPECT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, perms);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/real"), {}), 2);

      ASSERT_TRUE(out.open(disk, path));  // the same object, a second time
      out.writeRaw("AB");
      out.close();
      EXPECT_EQ(qmtest::readFile(path), "AB");
    }
  }
  fs::remove_all(dir);
}

// In a run, outputs wait until the run ends. Ended as intended, every one is put in place;
// ended by an error, none is, and every earlier file stays as it was. Either way no
// temporary file is left. The same holds for the memory folder.
TEST(OutputFile, InARunOutputsWaitForItsEnd) {
  namespace fs = std::filesystem;
  for (bool memory : {false, true}) {
    for (bool commit : {true, false}) {
      SCOPED_TRACE(std::string(memory ? "memory" : "disk") + (commit ? ", committed" : ", discarded"));
      const std::string folder = scratchFolder();
      const std::string dir = memory ? "" : folder + "/";
      qm::MemoryFiles mem;
      qm::FileSystem files(memory ? &mem : nullptr);
      auto put = [&](const std::string& name, const std::string& text) {
        if (memory)
          mem.files[name] = text;
        else
          std::ofstream(dir + name, std::ios::binary) << text;
      };
      auto get = [&](const std::string& name) -> std::string {
        if (memory) return mem.files.count(name) ? mem.files[name] : "<none>";
        return fs::exists(dir + name) ? qmtest::readFile(dir + name) : "<none>";
      };
      put("A.DAT", "earlier A");
      files.holdOutputs();
      qm::OutputFile a, b;
      ASSERT_TRUE(a.open(files, dir + "A.DAT"));
      ASSERT_TRUE(b.open(files, dir + "B.DAT"));
      a.writeRaw("new A");
      a.close();
      b.writeRaw("new B");  // left open: the end of the run closes it
      EXPECT_EQ(get("A.DAT"), "earlier A");
      EXPECT_EQ(get("B.DAT"), "<none>");
      if (commit) {
        EXPECT_EQ(files.commitOutputs().kind, qm::FileSystem::Commit::Done);
        EXPECT_EQ(get("A.DAT"), "new A");
        EXPECT_EQ(get("B.DAT"), "new B");
      } else {
        files.discardOutputs();
        EXPECT_EQ(get("A.DAT"), "earlier A");
        EXPECT_EQ(get("B.DAT"), "<none>");
      }
      EXPECT_FALSE(b.isOpen());
      const std::size_t left = memory ? mem.files.size()
                                      : static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
      EXPECT_EQ(left, commit ? 2u : 1u);
      fs::remove_all(folder);
    }
  }
}

// The run's end refuses to put an output in place over a file the run read, whatever the
// name it was given by (a hard link, a symbolic link, a `./` or `..` form), or over another
// output of the run, and then puts none in place; a failed output is reported, and none is
// put in place either. Every earlier file stays, and no temporary file is left.
TEST(OutputFile, CommitRefusesOutputsOverInputsAndEachOther) {
  namespace fs = std::filesystem;
  const std::string dir = scratchFolder();
  fs::create_directory(dir + "/sub");
  std::ofstream(dir + "/IN.CPY") << "copybook";
  std::ofstream(dir + "/OLD.DAT") << "earlier";
  fs::create_hard_link(dir + "/IN.CPY", dir + "/HARD.CPY");
  fs::create_symlink("IN.CPY", dir + "/SOFT.CPY");
  fs::create_symlink("/dev/full", dir + "/FULL");
  struct Case {
    const char* what;
    std::vector<std::string> outputs;  // written in this order, each "x"
    qm::FileSystem::Commit::Kind kind;
    std::string message;  // Conflict: the message; Failed: the file
  };
  const std::string d = dir + "/";
  const Case cases[] = {
      {"the input itself", {d + "OLD.DAT", d + "IN.CPY"}, qm::FileSystem::Commit::Conflict,
       d + "IN.CPY is the same file as the input " + d + "IN.CPY"},
      {"a hard link", {d + "HARD.CPY"}, qm::FileSystem::Commit::Conflict,
       d + "HARD.CPY is the same file as the input " + d + "IN.CPY"},
      {"a symbolic link", {d + "SOFT.CPY"}, qm::FileSystem::Commit::Conflict,
       d + "SOFT.CPY is the same file as the input " + d + "IN.CPY"},
      {"a ./ and .. form", {d + "sub/../IN.CPY"}, qm::FileSystem::Commit::Conflict,
       d + "sub/../IN.CPY is the same file as the input " + d + "IN.CPY"},
      {"two outputs, one new file", {d + "NEW.DAT", d + "./sub/../NEW.DAT"}, qm::FileSystem::Commit::Conflict,
       d + "./sub/../NEW.DAT is the same file as " + d + "NEW.DAT"},
      {"a failed output", {d + "OLD.DAT", d + "FULL"}, qm::FileSystem::Commit::Failed, d + "FULL"},
      {"two outputs to a device", {"/dev/null", "/dev/null"}, qm::FileSystem::Commit::Done, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qm::FileSystem files;
    files.noteInput(d + "IN.CPY");
    files.holdOutputs();
    std::vector<std::unique_ptr<qm::OutputFile>> outs;
    for (const std::string& name : c.outputs) {
      outs.push_back(std::make_unique<qm::OutputFile>());
      ASSERT_TRUE(outs.back()->open(files, name));
      outs.back()->writeRaw(std::string(300000, 'x'));
      outs.back()->close();
    }
    const qm::FileSystem::Commit commit = files.commitOutputs();
    EXPECT_EQ(commit.kind, c.kind);
    EXPECT_EQ(c.kind == qm::FileSystem::Commit::Failed ? commit.file : commit.message, c.message);
    EXPECT_EQ(qmtest::readFile(d + "IN.CPY"), "copybook");
    EXPECT_EQ(qmtest::readFile(d + "OLD.DAT"), "earlier");
    EXPECT_FALSE(fs::exists(d + "NEW.DAT"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 6);
  }
  fs::remove_all(dir);
}

// A file its user may not write is not replaced (the folder could allow it), a folder is no
// output, and neither is a loop of symbolic links (no link of it is replaced): all fail at the
// start, as writing over them in place did.
TEST(OutputFile, UnwritableTargetsFailAtTheStart) {
  const std::string dir = scratchFolder();
  qm::FileSystem disk;
  qm::OutputFile out;
  EXPECT_FALSE(out.open(disk, dir));
  std::filesystem::create_symlink("L2", dir + "/L1");
  std::filesystem::create_symlink("L1", dir + "/L2");
  EXPECT_FALSE(out.open(disk, dir + "/L1"));
  EXPECT_EQ(std::filesystem::read_symlink(dir + "/L1"), "L2");
  if (geteuid() != 0) {  // the superuser may write any file
    const std::string path = dir + "/RO.DAT";
    std::ofstream(path) << "kept";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_FALSE(out.open(disk, path));
    EXPECT_EQ(qmtest::readFile(path), "kept");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), geteuid() != 0 ? 3 : 2);
  std::filesystem::remove_all(dir);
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
