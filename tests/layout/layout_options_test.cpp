// --rules, --json and --csv through the whole tool: the classic report is untouched by the
// export, the JSON matches its schema, JSON, CSV and RECTABLE.DAT list the same items, and the
// compiler rules show in the report with their new types.
#include <gtest/gtest.h>

#include <sstream>

#include "layout/json_check.h"
#include "support/harness.h"

namespace {

using qmtest::json::Parser;
using qmtest::json::Value;

const std::string& strtable() {
  static const std::string text = qmtest::projectFile("data/STRTABLE.TXT");
  return text;
}

std::string source(const std::vector<std::string>& data, bool procedure = true) {
  std::vector<std::string> lines = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. T.",
                                    "       DATA DIVISION.", "       WORKING-STORAGE SECTION."};
  for (const std::string& d : data) lines.push_back("       " + d);
  if (procedure) {
    lines.push_back("       PROCEDURE DIVISION.");
    lines.push_back("           STOP RUN.");
  }
  return qmtest::lines(lines);
}

qmtest::RunResult run(const std::string& src, const std::string& rules, bool exportToo,
                      bool copybook = false) {
  qm::RunOptions o;
  o.source = "T.CBL";
  o.rules = rules;
  o.copybook = copybook;
  if (exportToo) {
    o.jsonFile = "out.json";
    o.csvFile = "out.csv";
  }
  return qmtest::runInProcess(o, {{"STRTABLE.TXT", strtable()}, {"T.CBL", src}});
}

// RECTABLE.DAT's item lines (not headings, blank lines or slack lines), as
// "level|name|type|start|size|occurs".
std::vector<std::string> reportItems(const std::string& report) {
  std::vector<std::string> out;
  std::string line;
  for (char c : report) {
    if (c == '\r' || c == '\n' || c == '\f') {
      if (line.size() > 6 && line[2] >= '0' && line[2] <= '9' && line.find("(slack bytes)") == std::string::npos) {
        auto col = [&](std::size_t from, std::size_t to) {
          std::string f = from < line.size() ? line.substr(from, to - from) : "";
          std::size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
          return a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
        };
        out.push_back(col(2, 4) + "|" + col(6, 36) + "|" + col(39, 49) + "|" + col(49, 55) + "|" +
                      col(58, 65) + "|" + col(68, 75));
      }
      line.clear();
    } else {
      line += c;
    }
  }
  return out;
}

std::vector<std::string> jsonItems(const Value& doc) {
  std::vector<std::string> out;
  for (const Value& rec : doc.get("records")->items)
    for (const Value& it : rec.get("items")->items) {
      const Value* occ = it.get("occurs");
      out.push_back(it.get("level")->text + "|" + it.get("name")->text + "|" +
                    it.get("type")->text + "|" + std::to_string(it.get("start")->integer) + "|" +
                    std::to_string(it.get("size")->integer) + "|" +
                    (occ->kind == Value::Null ? "" : std::to_string(occ->integer)));
    }
  return out;
}

std::vector<std::string> csvItems(const std::string& csv) {
  std::vector<std::string> out;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (quoted) {
        if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') cur += '"', ++i;
        else if (c == '"') quoted = false;
        else cur += c;
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        f.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    f.push_back(cur);
    EXPECT_EQ(f.size(), 18u) << line;
    if (f.size() == 18) out.push_back(f[1] + "|" + f[2] + "|" + f[5] + "|" + f[8] + "|" + f[10] + "|" + f[11]);
  }
  return out;
}

void expectValid(const std::string& json) {
  Value schema = Parser(qmtest::projectFile("docs/layout.schema.json")).parse();
  std::vector<std::string> errors;
  qmtest::json::validate(Parser(json).parse(), schema, "$", errors);
  EXPECT_EQ(errors, std::vector<std::string>{});
}

const std::vector<std::string> kMixed = {
    "01 REC-A.",
    "   05 A-NAME PIC X(10).",
    "   05 A-COUNT PIC 9(5) COMP.",
    "   05 A-TOTAL PIC S9(8) COMP SYNC.",
    "   05 A-AMT PIC S9(5)V99 COMP-3.",
    "   05 A-TAB OCCURS 3 TIMES.",
    "      10 A-CODE PIC X.",
    "      10 A-RATE USAGE COMP-1 SYNC.",
    "   05 A-IDX INDEX.",
    "   05 A-PTR USAGE POINTER SYNC.",
    "   05 A-DATE PIC 9(8).",
    "   05 A-DATE-R REDEFINES A-DATE.",
    "      10 A-YY PIC 99.",
    "   05 A-N PIC 9(2).",
    "   05 A-LIST PIC X(2) OCCURS 1 TO 5 DEPENDING ON A-N.",
    "01 REC-B PIC S9(4) SIGN LEADING SEPARATE.",
};

TEST(LayoutOptions, ExportLeavesTheClassicReportAndConsoleAsTheyWere) {
  for (std::string rules : {"classic", "mf", "ibm", "gnucobol-ibm"}) {
    auto plain = run(source(kMixed), rules, false);
    auto exported = run(source(kMixed), rules, true);
    EXPECT_EQ(exported.console, plain.console) << rules;
    EXPECT_EQ(exported.files["RECTABLE.DAT"], plain.files["RECTABLE.DAT"]) << rules;
    EXPECT_EQ(plain.files.count("out.json"), 0u);
  }
  // Without any option the classic run is what it was: a default RunOptions, no new file.
  qm::RunOptions o;
  o.source = "T.CBL";
  auto defaults = qmtest::runInProcess(o, {{"STRTABLE.TXT", strtable()}, {"T.CBL", source(kMixed)}});
  EXPECT_EQ(defaults.files, run(source(kMixed), "classic", false).files);
}

TEST(LayoutOptions, JsonAndCsvHoldTheReportsItemsForEveryRules) {
  for (std::string rules : {"classic", "mf", "ibm", "gnucobol-ibm"}) {
    auto r = run(source(kMixed), rules, true);
    ASSERT_EQ(r.exitCode, 0) << r.console;
    expectValid(r.files["out.json"]);
    auto report = reportItems(r.files["RECTABLE.DAT"]);
    ASSERT_EQ(report.size(), kMixed.size()) << rules;
    EXPECT_EQ(jsonItems(Parser(r.files["out.json"]).parse()), report) << rules;
    EXPECT_EQ(csvItems(r.files["out.csv"]), report) << rules;
  }
}

TEST(LayoutOptions, CompilerRulesInTheReport) {
  auto r = run(source(kMixed), "mf", true);
  auto items = reportItems(r.files["RECTABLE.DAT"]);
  // Sizes and starts as cobc -std=mf lays them out (its offsets + 1).
  EXPECT_EQ(items[2], "05|A-COUNT|BINARY|11|3|");       // 5 digits unsigned: 3 bytes
  EXPECT_EQ(items[3], "05|A-TOTAL|BINARY|17|4|");       // SYNC on its own 4-byte boundary
  EXPECT_EQ(items[6], "10|A-CODE|CHARACTER|25|1|");
  EXPECT_EQ(items[7], "10|A-RATE|FLOAT|29|4|");
  EXPECT_EQ(items[5], "05|A-TAB|GROUP|25|8|3");
  EXPECT_EQ(items[8], "05|A-IDX|INDEX|49|4|");
  EXPECT_EQ(items[9], "05|A-PTR|POINTER|57|8|");        // aligned to 8 after 4 slack bytes
  EXPECT_EQ(items[12], "10|A-YY|NUMERIC|65|2|");
  EXPECT_EQ(items[14], "05|A-LIST|CHARACTER|75|2|5");
  EXPECT_EQ(items[0], "01|REC-A|GROUP|1|84|");
  EXPECT_EQ(items[15], "01|REC-B|NUMERIC|1|5|");        // SIGN SEPARATE: one more byte
  EXPECT_NE(r.files["RECTABLE.DAT"].find("  05  (slack bytes)                    CHARACTER     53         4"),
            std::string::npos);
  EXPECT_NE(r.console.find("   REC-A                          Structure (Max) size is    84\n"),
            std::string::npos);
  // ibm: 2-4-8 binary sizes.
  auto i = reportItems(run(source(kMixed), "ibm", false).files["RECTABLE.DAT"]);
  EXPECT_EQ(i[2], "05|A-COUNT|BINARY|11|4|");
}

// ibm: the padding at the end of each occurrence of a table shows as a slack line after the
// table's last member, and as the table's slackAfter in JSON and slack_after in CSV.
TEST(LayoutOptions, IbmTablePaddingInTheReportAndTheExports) {
  const std::vector<std::string> work = {
      "01  WORK-RECORD.", "    05  WORK-CODE  PIC X.", "    05  COMP-TABLE OCCURS 10 TIMES.",
      "        10  COMP-TYPE  PIC X.", "        10  COMP-PAY   PIC S9(4)V99 COMP SYNC.",
      "        10  COMP-HRS   PIC S9(3) COMP SYNC.", "        10  COMP-NAME  PIC X(5).",
      "    05  WORK-END   PIC X."};
  auto r = run(source(work), "ibm", true);
  const std::string& report = r.files["RECTABLE.DAT"];
  const std::string name = "\n  10  COMP-NAME                        CHARACTER     11         5\r";
  const std::string pad = "\n  10  (slack bytes)                    CHARACTER     16         2\r";
  EXPECT_NE(report.find(name + pad + "\n  05  WORK-END                         CHARACTER    162         1\r"),
            std::string::npos)
      << report;
  Value doc = Parser(r.files["out.json"]).parse();
  EXPECT_EQ(doc.get("rules")->text, "ibm");
  const auto& items = doc.get("records")->items[0].get("items")->items;
  EXPECT_EQ(items[2].get("slackAfter")->integer, 2);
  EXPECT_EQ(items[2].get("size")->integer, 16);
  EXPECT_EQ(items[4].get("slack")->integer, 2);
  expectValid(r.files["out.json"]);
  EXPECT_NE(r.files["out.csv"].find(",COMP-TABLE,COMP-TABLE OF WORK-RECORD,group,GROUP,DISPLAY,,2,1,16,10,,,0,2,true,"),
            std::string::npos)
      << r.files["out.csv"];
  EXPECT_EQ(Parser(run(source(work), "gnucobol-ibm", true).files["out.json"]).parse().get("rules")->text,
            "gnucobol-ibm");
}

TEST(LayoutOptions, FilesAreCompleteWhenTheRunEndsAtTheProcedureDivisionOrAtTheEndOfInput) {
  for (bool procedure : {true, false}) {
    auto r = run(source(kMixed, procedure), "mf", true);
    EXPECT_NE(r.console.find(procedure ? "END OF DATA DIVISION" : "END OF INPUT REACHED"),
              std::string::npos);
    expectValid(r.files["out.json"]);
    EXPECT_EQ(jsonItems(Parser(r.files["out.json"]).parse()).size(), kMixed.size());
  }
  // No structure at all: an empty list of records.
  auto none = run(source({}), "ibm", true);
  expectValid(none.files["out.json"]);
  EXPECT_EQ(Parser(none.files["out.json"]).parse().get("records")->items.size(), 0u);
  EXPECT_EQ(none.files["out.csv"].find('\n'), none.files["out.csv"].size() - 1);  // header only
}

TEST(LayoutOptions, PathsUsagesAndClausesInTheJson) {
  auto r = run(source(kMixed), "mf", true);
  Value doc = Parser(r.files["out.json"]).parse();
  const auto& items = doc.get("records")->items[0].get("items")->items;
  EXPECT_EQ(items[7].get("path")->text, "A-RATE OF A-TAB OF REC-A");
  EXPECT_EQ(items[7].get("usage")->text, "COMP-1");
  EXPECT_EQ(items[7].get("slack")->integer, 3);
  EXPECT_EQ(items[4].get("usage")->text, "PACKED-DECIMAL");
  EXPECT_EQ(items[4].get("picture")->text, "S9(5)V99");
  EXPECT_EQ(items[11].get("redefines")->text, "A-DATE");
  EXPECT_EQ(items[14].get("dependingOn")->text, "A-N");
  EXPECT_EQ(items[14].get("offset")->integer, 74);
  EXPECT_EQ(doc.get("rules")->text, "mf");
}

TEST(LayoutOptions, WorksOnABareCopybook) {
  const std::string book = qmtest::lines({"       05  CB-KEY     PIC X(4).",
                                          "       05  CB-AMOUNT  PIC S9(7) COMP-5 SYNC.",
                                          "       05  CB-RATE    COMP-2."});
  auto r = run(book, "ibm", true, true);
  ASSERT_EQ(r.exitCode, 0) << r.console;
  expectValid(r.files["out.json"]);
  auto items = jsonItems(Parser(r.files["out.json"]).parse());
  EXPECT_EQ(items, reportItems(r.files["RECTABLE.DAT"]));
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[items.size() - 2], "05|CB-AMOUNT|BINARY|5|4|");
  EXPECT_EQ(items.back(), "05|CB-RATE|FLOAT|9|8|");
}

TEST(LayoutOptions, WorksWithCopyExpansionAndFoldedCase) {
  qm::RunOptions o;
  o.source = "T.CBL";
  o.rules = "mf";
  o.csvFile = "out.csv";
  o.copyPath = {"books"};
  o.foldCase = true;
  const std::string src = source({"01 rec-c.", "   copy cbook.", "   05 c-end pic x."});
  const std::string book = qmtest::lines({"       05  c-bin  pic s9(4) comp-5 sync.",
                                          "       05  c-ptr  pointer."});
  auto r = qmtest::runInProcess(o, {{"STRTABLE.TXT", strtable()}, {"T.CBL", src},
                                    {"books/cbook.cpy", book}});
  ASSERT_EQ(r.exitCode, 0) << r.console;
  EXPECT_EQ(csvItems(r.files["out.csv"]), reportItems(r.files["RECTABLE.DAT"]));
  EXPECT_EQ(csvItems(r.files["out.csv"]),
            (std::vector<std::string>{"01|REC-C|GROUP|1|11|", "05|C-BIN|BINARY|1|2|",
                                      "05|C-PTR|POINTER|3|8|", "05|C-END|CHARACTER|11|1|"}));
}

TEST(LayoutOptions, AFileThatCannotBeCreatedEndsTheRunWithError030) {
  auto r = qmtest::runBinary({"--json", "no-such-folder/out.json", "T.CBL"},
                             {{"STRTABLE.TXT", strtable()}, {"T.CBL", source(kMixed)}});
  EXPECT_EQ(r.exitCode, 30) << r.console;
  EXPECT_EQ(r.files.count("RECTABLE.DAT"), 0u);
}

}  // namespace
