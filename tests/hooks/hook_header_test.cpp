// include/quillmap/hook.h, the header hooks are written against, says what the engine does:
// its sizes and offsets are the engine's, and its accessors read what the engine writes.
#include <gtest/gtest.h>
#include <quillmap/hook.h>

#include <stdexcept>
#include <string>

#include "output/hook_entry.h"
#include "output/hook_table.h"
#include "scan/source_item.h"

static_assert(QUILLMAP_HOOK_TABLE_SIZE == qm::kHookTableSize);
static_assert(QUILLMAP_HOOK_HEAD_SIZE == qm::kHookHeadSize);
static_assert(QUILLMAP_HOOK_ENTRIES == qm::kHookEntries);
static_assert(QUILLMAP_HOOK_ENTRY_SIZE == qm::kHookEntrySize);
static_assert(sizeof(qm::HookTable) == QUILLMAP_HOOK_TABLE_SIZE);

TEST(HookHeader, ReadsWhatTheEngineWrites) {
  qm::HookTable t;
  EXPECT_EQ(quillmap_entry_count(t.bytes), 0u);
  EXPECT_EQ(quillmap_batch_limit(t.bytes), 500u);
  EXPECT_EQ(quillmap_entry_cursor(t.bytes), 0x20202020u);  // spaces until first set
  EXPECT_EQ(quillmap_get_u32(t.bytes + QUILLMAP_RESERVED_AT), 1u);
  t.setEntryCount(0xA1B2C3D4);
  t.setEntryCursor(0x01020304);
  EXPECT_EQ(quillmap_entry_count(t.bytes), 0xA1B2C3D4u);
  EXPECT_EQ(quillmap_entries(t.bytes), 500u);  // never more than the table holds
  EXPECT_EQ(quillmap_entry_cursor(t.bytes), 0x01020304u);

  qm::SourceItem item;
  item.size = 0x0A0B0C;
  item.inputColumn = 0x102030;
  item.outputColumn = 7;
  item.indent = 0xFFFFFF;
  item.mark = 'M';
  item.type = 'W';
  item.subtype = 'V';
  item.setText("HELLO");
  for (std::size_t i : {std::size_t{1}, std::size_t{250}, std::size_t{500}}) {
    qm::hookentry::fromItem(item, t.entry(i));
    const unsigned char* e = quillmap_entry_const(t.bytes, i);
    ASSERT_EQ(e, t.entry(i));
    ASSERT_EQ(quillmap_entry(t.bytes, i), t.entry(i));
    EXPECT_EQ(quillmap_item_size(e), 0x0A0B0Cu);
    EXPECT_EQ(quillmap_item_input_column(e), 0x102030u);
    EXPECT_EQ(quillmap_item_output_column(e), 7u);
    EXPECT_EQ(quillmap_item_indent(e), 0xFFFFFFu);
    EXPECT_EQ(quillmap_item_mark(e), 'M');
    EXPECT_EQ(quillmap_item_type(e), 'W');
    EXPECT_EQ(quillmap_item_subtype(e), QUILLMAP_SUBTYPE_VERB);
    EXPECT_EQ(std::string(quillmap_item_text(e), QUILLMAP_ITEM_TEXT_SIZE), "HELLO" + std::string(75, ' '));
    EXPECT_EQ(quillmap_item_text_length(e), 5u);
  }
  // The last entry ends at the table's last byte.
  EXPECT_EQ(quillmap_entry(t.bytes, 500) + QUILLMAP_HOOK_ENTRY_SIZE, t.bytes + sizeof t.bytes);
  EXPECT_EQ(quillmap_item_type(quillmap_entry(t.bytes, 1)), t.bytes[29]);
}

TEST(HookHeader, EngineReadsWhatTheHeaderWrites) {
  qm::HookTable t;
  quillmap_set_batch_limit(t.bytes, 321);
  quillmap_set_entry_cursor(t.bytes, 0xCAFE);
  EXPECT_EQ(t.batchLimit(), 321u);
  EXPECT_EQ(t.entryCursor(), 0xCAFEu);
  unsigned char* e = quillmap_entry(t.bytes, 3);
  quillmap_put_u24(e + QUILLMAP_ITEM_SIZE_AT, 0x123456);
  quillmap_put_u24(e + QUILLMAP_ITEM_INPUT_COLUMN_AT, 1);
  quillmap_put_u24(e + QUILLMAP_ITEM_OUTPUT_COLUMN_AT, 2);
  quillmap_put_u24(e + QUILLMAP_ITEM_INDENT_AT, 3);
  e[QUILLMAP_ITEM_MARK_AT] = 'a';
  e[QUILLMAP_ITEM_TYPE_AT] = 'b';
  e[QUILLMAP_ITEM_SUBTYPE_AT] = 'c';
  e[QUILLMAP_ITEM_TEXT_AT] = 'd';
  const qm::HookEntryView v{t.entry(3)};
  EXPECT_EQ(v.size(), 0x123456u);
  EXPECT_EQ(v.inputColumn(), 1u);
  EXPECT_EQ(v.outputColumn(), 2u);
  EXPECT_EQ(v.indent(), 3u);
  EXPECT_EQ(v.mark(), 'a');
  EXPECT_EQ(v.type(), 'b');
  EXPECT_EQ(v.subtype(), 'c');
  EXPECT_EQ(v.text()[0], 'd');

  // The slice size is the batcher's limit, whatever a hook set.
  for (unsigned long limit : {0ul, 1ul, 200ul, 500ul, 501ul, 0xFFFFFFFFul}) {
    quillmap_set_batch_limit(t.bytes, limit);
    EXPECT_EQ(quillmap_slice_size(t.bytes), t.effectiveBatchLimit()) << limit;
  }
}

TEST(HookHeader, EndOfInputCalls) {
  qm::HookTable t;
  EXPECT_FALSE(quillmap_end_of_input(t.bytes));
  t.entry(1)[13] = QUILLMAP_END_OF_INPUT;
  EXPECT_TRUE(quillmap_end_of_input(t.bytes));
  EXPECT_FALSE(quillmap_last_call(t.bytes));  // EntryCount 0: the end of an open sentence
  t.setEntryCount(1);
  EXPECT_TRUE(quillmap_last_call(t.bytes));
}

TEST(HookHeader, GuardedKeepsExceptionsInTheHook) {
  unsigned char table[QUILLMAP_HOOK_TABLE_SIZE] = {};
  EXPECT_EQ(quillmap::guarded("MYHOOK", table, [](unsigned char* t) { return t[0] + 7; }), 7);
  testing::internal::CaptureStderr();
  EXPECT_EQ(quillmap::guarded("MYHOOK", table,
                              [](unsigned char*) -> int { throw std::runtime_error("boom"); }),
            16);
  EXPECT_EQ(quillmap::guarded("MYHOOK", table, [](unsigned char*) -> int { throw 1; }, 12), 12);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "MYHOOK: boom\nMYHOOK: an exception that is not a std::exception\n");
}
