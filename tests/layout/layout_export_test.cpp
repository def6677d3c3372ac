// The JSON and CSV writers: the JSON is valid against docs/layout.schema.json in every state the
// run can leave it in, and CSV fields are quoted where they must be.
#include "layout/layout_export.h"

#include <gtest/gtest.h>

#include "layout/json_check.h"
#include "support/harness.h"

namespace {

using qmtest::json::Parser;
using qmtest::json::Value;

std::vector<std::string> schemaErrors(const std::string& text) {
  Value schema = Parser(qmtest::projectFile("docs/layout.schema.json")).parse();
  Value doc = Parser(text).parse();
  std::vector<std::string> errors;
  qmtest::json::validate(doc, schema, "$", errors);
  return errors;
}

qm::ExportRow row(std::string_view name, std::int64_t offset, std::int64_t size) {
  qm::ExportRow r;
  r.record = "REC";
  r.level = "05";
  r.name = name;
  r.path = "X OF REC";
  r.kind = "character";
  r.type = "CHARACTER";
  r.usage = "DISPLAY";
  r.picture = "ZZ,ZZ9";
  r.start = offset + 1;
  r.offset = offset;
  r.size = size;
  return r;
}

TEST(LayoutExport, WritesBothFormatsAndTheJsonMatchesTheSchema) {
  qm::MemoryFiles mem;
  qm::FileSystem fs(&mem);
  qm::LayoutExport out;
  ASSERT_EQ(out.open(fs, "l.json", "l.csv", "mf"), "");
  qm::layout::RecordNotes notes;
  notes.add("P.cbl", 12, "COPYBOOK CUSTREC NOT FOUND");
  notes.add("lib/A.cpy", 3, "X: USAGE COMP-9 NOT KNOWN, TAKEN AS DISPLAY");
  out.beginRecord("REC", 12, notes);
  qm::ExportRow group = row("REC", 0, 12);
  group.level = "01";
  group.path = "REC";
  group.kind = "group";
  group.type = "GROUP";
  group.picture = "";
  out.item(group);
  qm::ExportRow t = row("T\"Q", 2, 4);
  t.occurs = 3;
  t.dependingOn = "N";
  t.slack = 2;
  t.slackAfter = 1;
  t.kind = "packed";
  t.type = "";
  out.item(t);
  out.endRecord();
  out.beginRecord("EMPTY", 0, qm::layout::RecordNotes{});
  out.close();

  const std::string& json = mem.files["l.json"];
  EXPECT_EQ(schemaErrors(json), std::vector<std::string>{});
  Value doc = Parser(json).parse();
  ASSERT_EQ(doc.get("records")->items.size(), 2u);
  const Value& item = doc.get("records")->items[0].get("items")->items[1];
  EXPECT_EQ(item.get("name")->text, "T\"Q");
  EXPECT_EQ(item.get("occurs")->integer, 3);
  EXPECT_EQ(item.get("redefines")->kind, Value::Null);
  EXPECT_EQ(item.get("picture")->text, "ZZ,ZZ9");
  EXPECT_EQ(item.get("slackAfter")->integer, 1);
  const Value& rec = doc.get("records")->items[0];
  EXPECT_FALSE(rec.get("complete")->boolean);
  ASSERT_EQ(rec.get("notes")->items.size(), 2u);
  EXPECT_EQ(rec.get("notes")->items[1].get("file")->text, "lib/A.cpy");
  EXPECT_EQ(rec.get("notes")->items[1].get("line")->integer, 3);
  EXPECT_EQ(rec.get("notes")->items[1].get("reason")->text, "X: USAGE COMP-9 NOT KNOWN, TAKEN AS DISPLAY");
  EXPECT_TRUE(doc.get("records")->items[1].get("complete")->boolean);

  EXPECT_EQ(mem.files["l.csv"],
            "record,level,name,path,kind,type,usage,picture,start,offset,size,occurs,"
            "depending_on,redefines,slack,slack_after,complete,notes\n"
            "REC,01,REC,REC,group,GROUP,DISPLAY,,1,0,12,,,,0,0,false,\"P.cbl:12: COPYBOOK CUSTREC NOT "
            "FOUND | lib/A.cpy:3: X: USAGE COMP-9 NOT KNOWN, TAKEN AS DISPLAY\"\n"
            "REC,05,\"T\"\"Q\",X OF REC,packed,,DISPLAY,\"ZZ,ZZ9\",3,2,4,3,N,,2,1,false,\"P.cbl:12: "
            "COPYBOOK CUSTREC NOT FOUND | lib/A.cpy:3: X: USAGE COMP-9 NOT KNOWN, TAKEN AS DISPLAY\"\n");
}

TEST(LayoutExport, DocumentIsCompleteWhenTheRunEndsInsideARecordOrBeforeAny) {
  for (int records : {0, 1}) {
    qm::MemoryFiles mem;
    qm::FileSystem fs(&mem);
    {
      qm::LayoutExport out;
      ASSERT_EQ(out.open(fs, "l.json", "", "classic"), "");
      if (records) {
        out.beginRecord("REC", 1, qm::layout::RecordNotes{});
        qm::ExportRow r = row("A", 0, 1);
        r.record = "R\xE9";  // a Latin-1 byte stays valid UTF-8 JSON
        out.item(r);
      }
    }  // destroyed without endRecord() or close(), as when the run unwinds
    EXPECT_EQ(schemaErrors(mem.files["l.json"]), std::vector<std::string>{}) << records;
    EXPECT_EQ(mem.files.count("l.csv"), 0u);
  }
}

TEST(LayoutExport, ReportsAFileThatCannotBeCreated) {
  qm::FileSystem fs;
  qm::LayoutExport out;
  EXPECT_EQ(out.open(fs, "", "no-such-folder/x/l.csv", "mf"), "no-such-folder/x/l.csv");
  EXPECT_FALSE(out.active());
}

}  // namespace
