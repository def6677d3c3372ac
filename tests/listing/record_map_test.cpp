// The record map page (--html): the rows of the byte map, the page's text, and the page
// opened in headless Chromium: every item has its box with its start and size, the boxes of
// one row never overlap, the search in the address's fragment finds the items at a byte, and
// large records stay small pages. A screenshot is kept in the build folder
// (test-artifacts/record-map.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "layout/record_map_html.h"
#include "listing/chromium.h"
#include "listing/listing_support.h"
#include "listing/view_builder.h"

using namespace qmtest;
namespace fs = std::filesystem;

namespace {

TEST(RecordMap, RowsForAlternativesAndOverlaps) {
  using S = ViewRow;
  struct Case {
    const char* what;
    std::vector<ViewRow> items;
    std::vector<std::pair<int, int>> rowAndBand;
  } cases[] = {
      {"a REDEFINES group and its members get a row, members in band 1",
       {S{"01", "R", -1, 1, 16}, S{"05", "D", 0, 1, 8}, S{"05", "DR", 0, 1, 8, 0, 0, "D"},
        S{"10", "YY", 2, 1, 4}, S{"10", "MMDD", 2, 5, 4}, S{"05", "E", 0, 9, 8}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 1}, {0, 1}}},
      {"a REDEFINES inside a REDEFINES: a further row",
       {S{"01", "R", -1, 1, 8}, S{"05", "A", 0, 1, 8}, S{"05", "B", 0, 1, 8, 0, 0, "A"},
        S{"10", "B1", 2, 1, 4}, S{"10", "B1R", 2, 1, 4, 0, 0, "B1"}, S{"15", "B1X", 4, 1, 4}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"level 66 gets a row of its own",
       {S{"01", "R", -1, 1, 8}, S{"05", "A", 0, 1, 4}, S{"05", "B", 0, 5, 4}, S{"66", "AB", 0, 1, 8}},
       {{0, 0}, {0, 1}, {0, 1}, {1, 0}}},
      {"overlapping boxes without REDEFINES: the later one moves, a group with its members",
       {S{"01", "R", -1, 1, 16}, S{"05", "A", 0, 1, 10}, S{"05", "B", 0, 5, 2},
        S{"05", "G", 0, 5, 4, 2}, S{"10", "G1", 3, 5, 2}},
       {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}}},
      {"slack bytes take room; a table of groups the bytes after its first occurrence",
       {S{"01", "R", -1, 1, 40}, S{"05", "T", 0, 1, 8, 3}, S{"10", "T1", 1, 1, 8},
        S{"05", "X", 0, 25, 4}, S{"05", "S", 0, 33, 4, 0, 3}, S{"05", "Y", 0, 31, 1},
        S{"05", "Z", 0, 10, 2}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 1}, {1, 0}, {2, 0}}},
      {"a zero-size item takes no room",
       {S{"01", "R", -1, 1, 4}, S{"05", "A", 0, 1, 4}, S{"05", "IX", 0, 5, 0, 0, 0, "", "group"}},
       {{0, 0}, {0, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    qm::layout::RecordView v = viewOf(c.items);
    qm::layout::assignMapRows(v);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < v.count; ++i) got.emplace_back(v.items[i].row, v.items[i].band);
    EXPECT_EQ(got, c.rowAndBand) << c.what;
  }
}

TEST(RecordMap, TextIsEscapedForHtml) {
  struct {
    std::string in, out;
  } cases[] = {
      {"A-B", "A-B"},
      {"<script>&\"'", "&lt;script&gt;&amp;&quot;&#39;"},
      {"\x1b\x7f", "??"},
      {"CAF\xc9", "CAF&#xC9;"},
  };
  for (const auto& c : cases) {
    std::string out;
    qm::layout::appendHtml(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// What the page shows once its script has run, from Chromium's --dump-dom.
struct Piece {
  std::string record, line, row, type, item, forItem, path, start, size, occ, found;
  bool cont = false;
  double left = 0, width = 0, top = 0;
};
struct Row {
  std::string record, item, path, start, size, occurs, group;
};
struct Dom {
  std::vector<Piece> pieces;
  std::vector<Row> rows;
  std::string resultTag;
  std::vector<std::string> hits;  // the result list's items: "path|start|occ"
};

double styleValue(const std::string& style, const std::string& name) {
  const std::size_t at = style.find(name + ": ");
  return at == std::string::npos ? -1 : std::atof(style.c_str() + at + name.size() + 2);
}

Dom readDom(const std::string& html) {
  Dom d;
  std::string record, line, row;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const std::size_t nameEnd = html.find_first_of(" >", at);
    const std::string name = html.substr(at + 1, nameEnd - at - 1);
    if (name != "section" && name != "div" && name != "tr" && name != "li") continue;
    bool quoted = false;
    std::size_t end = at;
    for (; end < html.size(); ++end) {
      if (html[end] == '"') quoted = !quoted;
      else if (html[end] == '>' && !quoted) break;
    }
    const std::string tag = html.substr(at, end - at + 1);
    const std::string cls = " " + attributeOf(tag, "class") + " ";
    if (name == "section" && cls.find(" record ") != std::string::npos) {
      record = attributeOf(tag, "data-record");
    } else if (name == "div" && cls == " line ") {
      line = attributeOf(tag, "data-line");
    } else if (name == "div" && cls == " lane ") {
      row = attributeOf(tag, "data-row");
    } else if (name == "div" && attributeOf(tag, "id") == "result") {
      d.resultTag = tag;
    } else if (name == "div" && cls.find(" piece ") != std::string::npos) {
      Piece p;
      p.record = record;
      p.line = line;
      p.row = attributeOf(tag, "data-row");
      EXPECT_EQ(p.row, row) << tag;
      for (const char* t : {"box", "bracket", "empty", "slack", "repeat"})
        if (cls.find(std::string(" ") + t + " ") != std::string::npos) p.type = t;
      p.item = attributeOf(tag, "data-item");
      p.forItem = attributeOf(tag, "data-for");
      p.path = attributeOf(tag, "data-path");
      p.start = attributeOf(tag, "data-start");
      p.size = attributeOf(tag, "data-size");
      p.occ = attributeOf(tag, "data-occ");
      p.found = attributeOf(tag, "data-found");
      p.cont = attributeOf(tag, "data-cont") == "1";
      const std::string style = attributeOf(tag, "style");
      p.left = styleValue(style, "left");
      p.width = styleValue(style, "width");
      p.top = styleValue(style, "top");
      d.pieces.push_back(p);
    } else if (name == "tr" && !attributeOf(tag, "data-item").empty()) {
      d.rows.push_back({record, attributeOf(tag, "data-item"), attributeOf(tag, "data-path"),
                        attributeOf(tag, "data-start"), attributeOf(tag, "data-size"),
                        attributeOf(tag, "data-occurs"), attributeOf(tag, "data-group")});
    } else if (name == "li" && !attributeOf(tag, "data-record").empty()) {
      d.hits.push_back(attributeOf(tag, "data-path") + "|" + attributeOf(tag, "data-start") + "|" +
                       attributeOf(tag, "data-occ"));
    }
    at = end;
  }
  return d;
}

// Every table row has its box (or bracket, for a group) with its start and size, and in
// each lane of each line the boxes, and the brackets of each band, do not overlap.
void expectBoxesOfEveryItemWithoutOverlap(const Dom& d, const std::string& what) {
  ASSERT_FALSE(d.rows.empty()) << what;
  for (const Row& r : d.rows) {
    const bool found = std::any_of(d.pieces.begin(), d.pieces.end(), [&](const Piece& p) {
      return p.record == r.record && p.item == r.item && !p.cont && p.start == r.start &&
             p.size == r.size && p.path == r.path &&
             p.type == (r.group == "1" ? "bracket" : r.size == "0" ? "empty" : "box") &&
             p.occ.find_first_not_of("1,") == std::string::npos;
    });
    EXPECT_TRUE(found) << what << ": no box for item " << r.item << " " << r.path << " start "
                       << r.start << " size " << r.size;
  }
  std::map<std::string, std::vector<std::pair<double, double>>> lanes;
  for (const Piece& p : d.pieces) {
    const std::string band = p.type == "bracket" ? "bracket@" + std::to_string(p.top) : "boxes";
    lanes[p.record + "/" + p.line + "/" + p.row + "/" + band].emplace_back(p.left, p.left + p.width);
  }
  for (auto& [lane, spans] : lanes) {
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
      EXPECT_LE(spans[i - 1].second, spans[i].first + 1e-3) << what << ": overlap in " << lane;
  }
}

class PageInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    browser_ = findChromium();
    if (browser_.empty())
      GTEST_SKIP() << "Chromium not found (Debian: apt-get install chromium; or set "
                      "QUILLMAP_CHROMIUM): the page is not checked in a browser";
    dir_ = fs::temp_directory_path() / ("quillmap-page-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The page of `source` under `rules`, written where the browser can read it.
  std::string page(const std::string& name, const std::string& source, const std::string& rules = "classic") {
    qm::RunOptions o;
    o.source = name;
    o.rules = rules;
    o.htmlFile = "page.html";
    RunResult r = runInProcess(o, {{"STRTABLE.TXT", strtable()}, {name, source}});
    EXPECT_EQ(r.exitCode, 0) << r.console;
    const fs::path file = dir_ / (name + "." + rules + ".html");
    std::ofstream(file, std::ios::binary) << r.files["page.html"];
    return "file://" + file.string();
  }
  Dom load(const std::string& url) {
    const std::string html = runChromium(browser_, {"--dump-dom"}, url);
    EXPECT_NE(html.find("</html>"), std::string::npos) << "the browser gave no page for " << url;
    return readDom(html);
  }

  std::string browser_;
  fs::path dir_;
};

TEST_F(PageInBrowser, EveryItemHasItsBoxAndNoBoxesOfARowOverlap) {
  for (const char* example : {"ACCOUNT.CBL", "DATES.CBL", "SYNCBIN.CBL", "ORDERS.CBL"}) {
    for (const char* rules : {"classic", "mf"}) {
      const std::string what = std::string(example) + " " + rules;
      expectBoxesOfEveryItemWithoutOverlap(
          load(page(example, projectFile(std::string("examples/") + example), rules)), what);
    }
  }
}

TEST_F(PageInBrowser, TheSearchInTheAddressFindsTheItemsAtAByte) {
  const std::string url = page("ACCOUNT.CBL", projectFile("examples/ACCOUNT.CBL"));
  struct {
    const char* find;
    std::vector<std::string> hits;  // path|start|occurrences
    const char* foundPath;          // a box marked found
  } cases[] = {
      // Offset 19 is byte 20, the last of ACCT-LIMIT.
      {"%2B19", {"ACCT-LIMIT OF ACCT-RECORD|17|"}, "ACCT-LIMIT OF ACCT-RECORD"},
      {"x'13'", {"ACCT-LIMIT OF ACCT-RECORD|17|"}, "ACCT-LIMIT OF ACCT-RECORD"},
      // Byte 1,234 is past the record; byte 100 lies in the fifth occurrence of the history.
      {"1%2C234", {}, nullptr},
      {"byte%20100", {"ACCT-HIST-YYMM OF ACCT-HISTORY OF ACCT-RECORD|35|5"}, "ACCT-HISTORY OF ACCT-RECORD"},
      // Byte 15 is a slack byte before ACCT-LIMIT; byte 30 is in a date and in its parts.
      {"15", {"ACCT-LIMIT OF ACCT-RECORD|17|"}, "ACCT-LIMIT OF ACCT-RECORD"},
      {"30", {"ACCT-OPENED OF ACCT-RECORD|27|", "ACCT-OPENED-CCYY OF ACCT-OPENED-PARTS OF ACCT-RECORD|27|"},
       "ACCT-OPENED-CCYY OF ACCT-OPENED-PARTS OF ACCT-RECORD"},
      {"hist-",
       {"ACCT-HIST-YYMM OF ACCT-HISTORY OF ACCT-RECORD|35|", "ACCT-HIST-COUNT OF ACCT-HISTORY OF ACCT-RECORD|41|",
        "ACCT-HIST-AMOUNT OF ACCT-HISTORY OF ACCT-RECORD|45|"},
       "ACCT-HIST-COUNT OF ACCT-HISTORY OF ACCT-RECORD"},
  };
  for (const auto& c : cases) {
    Dom d = load(url + "#find=" + c.find);
    EXPECT_EQ(d.hits, c.hits) << c.find;
    EXPECT_NE(d.resultTag.find("data-hits=\"" + std::to_string(c.hits.size()) + "\""), std::string::npos)
        << c.find << ": " << d.resultTag;
    if (c.foundPath) {
      EXPECT_TRUE(std::any_of(d.pieces.begin(), d.pieces.end(), [&](const Piece& p) {
        return p.found == "1" && p.path == c.foundPath;
      })) << c.find;
    } else {
      EXPECT_TRUE(std::none_of(d.pieces.begin(), d.pieces.end(), [](const Piece& p) { return p.found == "1"; }))
          << c.find;
    }
  }
}

TEST_F(PageInBrowser, ChoosingTheFurtherOccurrencesShowsThem) {
  // The page with a script after its own that, once the maps are drawn, chooses every box of
  // further occurrences until none is left.
  std::string html = readFile(page("ACCOUNT.CBL", projectFile("examples/ACCOUNT.CBL")).substr(7));
  const std::string clicker =
      "<script>document.addEventListener('DOMContentLoaded', function () {"
      " for (var n = 0, p; n < 50 && (p = document.querySelector('.piece.repeat')); n++) p.click();"
      " });</script>\n</body>";
  html.replace(html.rfind("</body>"), 7, clicker);
  const fs::path file = dir_ / "expanded.html";
  std::ofstream(file, std::ios::binary) << html;
  Dom d = load("file://" + file.string());
  expectBoxesOfEveryItemWithoutOverlap(d, "expanded");
  EXPECT_TRUE(std::none_of(d.pieces.begin(), d.pieces.end(), [](const Piece& p) { return p.type == "repeat"; }));
  // Every occurrence of the history's members, 16 bytes apart, and of the address lines.
  std::vector<std::string> got;
  for (const Piece& p : d.pieces)
    if (!p.cont && !p.occ.empty() && (p.path.rfind("ACCT-HIST-COUNT", 0) == 0 || p.path.rfind("ACCT-ADDRESS-LINE ", 0) == 0))
      got.push_back(p.path.substr(0, p.path.find(' ')) + "(" + p.occ + ")@" + p.start);
  EXPECT_EQ(got, (std::vector<std::string>{"ACCT-HIST-COUNT(1)@41", "ACCT-HIST-COUNT(2)@57",
                                           "ACCT-HIST-COUNT(3)@73", "ACCT-HIST-COUNT(4)@89",
                                           "ACCT-HIST-COUNT(5)@105", "ACCT-HIST-COUNT(6)@121",
                                           "ACCT-ADDRESS-LINE(1)@131", "ACCT-ADDRESS-LINE(2)@161"}));
  // The slack bytes before each occurrence's count.
  std::size_t slack = 0;
  for (const Piece& p : d.pieces) slack += p.type == "slack" && !p.cont && p.size == "2";
  EXPECT_EQ(slack, 6u);
}

TEST_F(PageInBrowser, LargeRecordsStaySmallPages) {
  // A record of 500 items (tables, REDEFINES, slack bytes) and one of 32,767 bytes.
  std::vector<std::string> data = {"01 MANY."};
  for (int i = 1; data.size() < 500; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
      case 0: data.push_back("   05 F" + n + " PIC X(" + std::to_string(i % 37 + 1) + ")."); break;
      case 1: data.push_back("   05 B" + n + " PIC S9(8) COMP SYNC."); break;
      case 2: data.push_back("   05 T" + n + " OCCURS " + std::to_string(i % 9 + 2) + "."); data.push_back("      10 TX" + n + " PIC X(3)."); break;
      case 3: data.push_back("   05 D" + n + " PIC 9(8)."); data.push_back("   05 DR" + n + " REDEFINES D" + n + " PIC X(8)."); break;
      case 4: data.push_back("   05 P" + n + " PIC S9(7) COMP-3."); break;
    }
  }
  data.resize(500);
  data.push_back("01 LONG-TEXT.");
  data.push_back("   05 LT-HEAD PIC X(7).");
  data.push_back("   05 LT-BODY PIC X(32760).");
  const std::string url = page("BIG.CBL", program(data));
  Dom d = load(url);
  expectBoxesOfEveryItemWithoutOverlap(d, "BIG.CBL");
  EXPECT_EQ(d.rows.size(), 503u);
  // No element per byte: a few pieces per item, and the long record in a handful of lines.
  EXPECT_LT(d.pieces.size(), 6 * d.rows.size());
  std::size_t longPieces = 0;
  for (const Piece& p : d.pieces) longPieces += p.record == "2";
  EXPECT_LT(longPieces, 12u);
  // A byte deep in the long record is found in its one box.
  Dom found = load(url + "#find=30%2C000");
  EXPECT_NE(std::find(found.hits.begin(), found.hits.end(), "LT-BODY OF LONG-TEXT|8|"), found.hits.end());
}

TEST_F(PageInBrowser, Screenshot) {
  const fs::path artifacts = fs::path(QUILLMAP_BIN).parent_path() / "test-artifacts";
  fs::create_directories(artifacts);
  const fs::path shot = artifacts / "record-map.png";
  fs::remove(shot);
  const std::string url = page("ACCOUNT.CBL", projectFile("examples/ACCOUNT.CBL"));
  runChromium(browser_, {"--hide-scrollbars", "--window-size=1400,1000", "--screenshot=" + shot.string()},
              url + "#find=%2B19");
  ASSERT_TRUE(fs::exists(shot)) << "no screenshot at " << shot;
  std::ifstream in(shot, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::cout << "screenshot: " << shot.string() << "\n";
}

}  // namespace
