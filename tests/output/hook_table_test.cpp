#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/stream_fixture.h"

using namespace qmtest;

namespace {
std::string bytesAt(const qm::HookTable& t, std::size_t from, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(t.bytes) + from, n);
}
}  // namespace

TEST(HookTable, HeadAndEntriesAtTheirBytePositions) {
  StreamRun s;
  const qm::HookTable& t = s.run->batcher.table;
  EXPECT_EQ(sizeof t.bytes, 47516u);
  EXPECT_EQ(bytesAt(t, 0, 16), std::string("\0\0\0\0\0\0\x01\xF4    \0\0\0\x01", 16));
  EXPECT_EQ(bytesAt(t, 16, 47500), std::string(47500, ' '));

  qm::SourceItem& it = s.item('W', "MOVE", 'V');
  it.inputColumn = 0x010203;
  it.outputColumn = 12;
  it.indent = 3;
  it.mark = 'E';
  s.run->batcher.addOutputItem();
  std::string longText(79, 'A');
  longText += "BC";  // 81 characters: the last does not reach the hook
  s.item('L', longText);
  s.run->batcher.addOutputItem();

  EXPECT_EQ(bytesAt(t, 0, 4), std::string("\0\0\0\x02", 4));
  EXPECT_EQ(bytesAt(t, 16, 15), std::string("\0\0\x04\x01\x02\x03\0\0\x0C\0\0\x03" "EWV", 15));
  EXPECT_EQ(t.bytes[29], 'W');  // entry 1's Type
  EXPECT_EQ(bytesAt(t, 31, 80), "MOVE" + std::string(76, ' '));
  EXPECT_EQ(bytesAt(t, 16 + 95, 3), std::string("\0\0\x51", 3));
  EXPECT_EQ(t.bytes[16 + 95 + 13], 'L');
  EXPECT_EQ(bytesAt(t, 16 + 95 + 15, 80), std::string(79, 'A') + "B");
  EXPECT_EQ(bytesAt(t, 16 + 2 * 95, 95), std::string(95, ' '));
}

// The named entry offsets are the byte positions of the hook interface, and an entry read
// back into an item gives every field as it was written.
TEST(HookTable, EntryFieldsRoundTrip) {
  using namespace qm::hookentry;
  EXPECT_EQ((std::vector<std::size_t>{kSize, kInputColumn, kOutputColumn, kIndent, kMark, kType,
                                      kSubtype, kText, kEntrySize}),
            (std::vector<std::size_t>{0, 3, 6, 9, 12, 13, 14, 15, 95}));
  qm::SourceItem item;
  item.size = 0x0A0B0C;
  item.inputColumn = 970;
  item.outputColumn = 20;
  item.indent = 0xFFFFFF;
  item.mark = 'E';
  item.type = 'T';
  item.subtype = 'J';
  unsigned char entry[kEntrySize];
  fromItem(item, entry);
  qm::SourceItem back;
  toItemFields(entry, back);
  EXPECT_EQ((std::vector<std::uint32_t>{back.size, back.inputColumn, back.outputColumn, back.indent}),
            (std::vector<std::uint32_t>{0x0A0B0C, 970, 20, 0xFFFFFF}));
  EXPECT_EQ(std::string({back.mark, back.type, back.subtype}), "ETJ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry) + 12, 4), "ETJ ");
}

TEST(HookDump, ListsEveryCallAndEntry) {
  StreamRun s;
  qm::SourceItem& it = s.item('W', "MOVE", 'V');
  it.inputColumn = 12;
  it.outputColumn = 0;
  it.indent = 3;
  it.mark = ' ';
  s.run->batcher.addOutputItem();
  s.add(' ', " ");
  s.item('L', "\"A  \"   ").mark = 'E';
  s.run->batcher.addOutputItem();
  s.add('.', ".");
  s.add('$', "");
  EXPECT_EQ(s.trace(),
            "CALL 1 COUNT 3 FIRST W\n"
            "1\tW\tV\t \t4\t12\t0\t3\tMOVE\n"
            "2\t \t \t \t1\t0\t0\t0\t\n"
            "3\tL\t \tE\t8\t0\t0\t0\t\"A  \"\n"
            "CALL 2 COUNT 1 FIRST $\n"
            "1\t$\tV\t \t4\t12\t0\t3\tMOVE\n");
  EXPECT_EQ(s.run->returnCode, 0);
}

TEST(HookDump, EmptiesAnOldTraceAtItsFirstCall) {
  StreamRun s;
  s.files.files["HOOKDUMP.TXT"] = "left from an earlier run\n";
  s.add('$', "");
  EXPECT_EQ(s.trace().rfind("CALL 1 COUNT 1 FIRST $\n", 0), 0u);
}

TEST(HookDump, CountAboveTheTableListsItsEntriesOnly) {
  StreamRun s;
  qm::HookTable& t = s.run->batcher.table;
  t.setEntryCount(70000);
  void* params[] = {t.bytes};
  EXPECT_EQ(qm::hookDumpModule(&s.run->hookdump, params, 1), 0);
  auto calls = s.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].count, 70000);
  EXPECT_EQ(calls[0].entries.size(), 500u);
}
