// The listing and the page agree with RECTABLE.DAT and the JSON in every figure: for the
// examples under every rule set and for the CardDemo programs with their copybooks, each
// item's level, name, start, size, OCCURS count, slack bytes and REDEFINES object, and what
// follows from them (end, total, offset in decimal and hex), and each record's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "listing/listing_support.h"

using namespace qmtest;
namespace fs = std::filesystem;

namespace {

struct Record {
  std::string name, size;
  std::vector<Figures> items;
};

std::string text(const json::Value* v) {
  if (!v || v->kind == json::Value::Null) return "";
  return v->kind == json::Value::String ? v->text : std::to_string(v->integer);
}

std::vector<Record> fromJson(const std::string& doc) {
  std::vector<Record> out;
  const json::Value parsed = parseJson(doc);
  for (const json::Value& rec : parsed.get("records")->items) {
    Record r{rec.get("name")->text, text(rec.get("size")), {}};
    for (const json::Value& it : rec.get("items")->items) {
      const std::string slack = text(it.get("slack"));
      std::string link = text(it.get("redefines"));
      if (link.empty() && !text(it.get("dependingOn")).empty()) link = "ON " + text(it.get("dependingOn"));
      r.items.push_back({it.get("level")->text, it.get("name")->text, text(it.get("start")),
                         text(it.get("size")), text(it.get("occurs")), slack == "0" ? "" : slack, link});
    }
    out.push_back(r);
  }
  return out;
}

// The listing's figures; the derived columns are checked against them on the way.
std::vector<Record> fromListing(const std::string& listing, const std::string& what) {
  std::vector<Record> out;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("RECORD ", 0) == 0 && line.rfind("RECORD LAYOUT LISTING", 0) != 0) {
      const std::size_t comma = line.find(',');
      const std::size_t bytes = line.find(" BYTES");
      out.push_back({line.substr(7, comma - 7), line.substr(comma + 2, bytes - comma - 2), {}});
    }
  }
  const auto items = listingItemLines(listing);
  EXPECT_EQ(items.size(), out.size()) << what;
  for (std::size_t r = 0; r < items.size() && r < out.size(); ++r) {
    for (const std::vector<std::string>& f : items[r]) {
      const std::string& line = f.back();
      EXPECT_LE(line.size(), 132u) << what << ": " << line;
      std::istringstream name(f[0]);
      Figures g;
      name >> g.level >> g.name;
      g.start = f[1];
      g.size = f[3];
      g.occurs = f[9].substr(f[9].find('-') == std::string::npos ? 0 : f[9].find('-') + 1);
      g.slack = f[10];
      g.redefines = f[11];
      const long long start = std::stoll(f[1]), size = std::stoll(f[3]);
      const long long total = g.occurs.empty() ? size : size * std::stoll(g.occurs);
      EXPECT_EQ(f[2], total > 0 ? std::to_string(start + total - 1) : "") << what << ": " << line;
      EXPECT_EQ(f[4], g.occurs.empty() ? "" : std::to_string(total)) << what << ": " << line;
      EXPECT_EQ(f[5], std::to_string(start - 1)) << what << ": " << line;
      std::ostringstream hex;
      hex << std::uppercase << std::hex << start - 1;
      EXPECT_EQ(f[6], hex.str()) << what << ": " << line;
      out[r].items.push_back(g);
    }
  }
  return out;
}

std::vector<Record> fromPage(const std::string& html) {
  std::vector<Record> out;
  for (const std::string& tag : startTags(html, "section", "class=\"record\"")) {
    out.push_back({attributeOf(tag, "data-name"), attributeOf(tag, "data-size"), {}});
  }
  for (const std::string& tag : startTags(html, "tr", "data-item=")) {
    const std::string id = attributeOf(tag, "id");  // "r<record>-<item>"
    const std::size_t r = std::stoul(id.substr(1, id.find('-') - 1)) - 1;
    if (r >= out.size()) break;
    std::string occurs = attributeOf(tag, "data-occurs"), slack = attributeOf(tag, "data-slack");
    std::string link = attributeOf(tag, "data-redefines");
    if (link.empty() && !attributeOf(tag, "data-depending").empty()) link = "ON " + attributeOf(tag, "data-depending");
    out[r].items.push_back({attributeOf(tag, "data-level"), attributeOf(tag, "data-name"),
                            attributeOf(tag, "data-start"), attributeOf(tag, "data-size"),
                            occurs == "0" ? "" : occurs, slack == "0" ? "" : slack, link});
  }
  return out;
}

// RECTABLE.DAT's item lines, with the size of a slack line as the next item's slack; the
// REDEFINES object is not in it.
std::vector<Record> fromReport(const std::string& report, const std::vector<Record>& like) {
  std::vector<Record> out;
  std::string line, slack;
  auto col = [&](std::size_t from, std::size_t to) {
    return trimmedCopy(from < line.size() ? line.substr(from, to - from) : "");
  };
  for (char c : report) {
    if (c != '\r' && c != '\n' && c != '\f') {
      line += c;
      continue;
    }
    if (line.size() > 6 && line[2] >= '0' && line[2] <= '9') {
      if (col(6, 36) == "(slack bytes)") {
        slack = col(58, 65);
      } else {
        if (col(2, 4) == "01") out.push_back({col(6, 36), col(58, 65), {}});
        if (!out.empty())
          out.back().items.push_back({col(2, 4), col(6, 36), col(49, 55), col(58, 65), col(68, 75), slack, ""});
        slack.clear();
      }
    }
    line.clear();
  }
  // The REDEFINES objects, which the report does not show, taken from `like`.
  for (std::size_t r = 0; r < out.size() && r < like.size(); ++r)
    for (std::size_t i = 0; i < out[r].items.size() && i < like[r].items.size(); ++i)
      out[r].items[i].redefines = like[r].items[i].redefines;
  return out;
}

// A name the listing cut: the same up to its cut mark.
void expectSameRecords(const std::vector<Record>& got, const std::vector<Record>& want,
                       const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t r = 0; r < got.size(); ++r) {
    EXPECT_EQ(got[r].size, want[r].size) << what << " record " << want[r].name;
    ASSERT_EQ(got[r].items.size(), want[r].items.size()) << what << " record " << want[r].name;
    for (std::size_t i = 0; i < got[r].items.size(); ++i) {
      Figures g = got[r].items[i], w = want[r].items[i];
      for (auto [gs, ws] : {std::pair{&g.name, &w.name}, std::pair{&g.redefines, &w.redefines}}) {
        const std::size_t cut = gs->find('~');
        if (cut != std::string::npos && cut == gs->size() - 1 && ws->compare(0, cut, *gs, 0, cut) == 0) *gs = *ws;
      }
      EXPECT_EQ(g, w) << what << " record " << want[r].name << " item " << i;
    }
  }
}

void expectAgreement(const RunResult& r, const std::string& what) {
  ASSERT_EQ(r.exitCode, 0) << what << "\n" << r.console;
  const std::vector<Record> json = fromJson(r.files.at("T.json"));
  expectSameRecords(fromListing(r.files.at("T.LST"), what), json, what + " listing");
  expectSameRecords(fromPage(r.files.at("T.html")), json, what + " page");
  // No RECTABLE.DAT when no record was laid out.
  const auto report = r.files.find("RECTABLE.DAT");
  expectSameRecords(fromReport(report == r.files.end() ? "" : report->second, json), json,
                    what + " RECTABLE.DAT");
}

TEST(Agreement, TheExamplesUnderEveryRuleSet) {
  for (const auto& entry : fs::directory_iterator(fs::path(QUILLMAP_SOURCE_DIR) / "examples")) {
    const std::string source = readFile(entry.path().string());
    for (const char* rules : {"classic", "mf", "ibm"}) {
      const std::string what = entry.path().filename().string() + " " + rules;
      expectAgreement(runWithViews(source, rules), what);
    }
  }
}

TEST(Agreement, CardDemoProgramsWithTheirCopybooks) {
  const fs::path app = corpusRoot() / "carddemo" / "app";
  QM_REQUIRE_CORPUS(app / "cbl");
  int programs = 0;
  for (const auto& entry : fs::directory_iterator(app / "cbl")) {
    const std::string name = entry.path().filename().string();
    RunResult r = runBinary({"-I", (app / "cpy").string(), "--json", "T.json", "--listing", "T.LST",
                             "--html", "T.html", name},
                            {{"STRTABLE.TXT", strtable()}, {name, readFile(entry.path().string())}});
    expectAgreement(r, name);
    ++programs;
  }
  EXPECT_GT(programs, 20);
}

}  // namespace
