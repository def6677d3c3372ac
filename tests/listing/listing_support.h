// Shared by the listing and page tests: runs with the new outputs, and readers of the listing,
// the page's table rows and the JSON export, so that their figures can be compared.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "layout/json_check.h"
#include "support/corpus.h"
#include "support/harness.h"

namespace qmtest {

inline const std::string& strtable() {
  static const std::string text = projectFile("data/STRTABLE.TXT");
  return text;
}


// A program of DATA DIVISION entries (each given from column 8), ended by a statement.
inline std::string program(const std::vector<std::string>& data) {
  std::vector<std::string> lines = {"       IDENTIFICATION DIVISION.", "       PROGRAM-ID. T.",
                                    "       DATA DIVISION.", "       WORKING-STORAGE SECTION."};
  for (const std::string& d : data) lines.push_back("       " + d);
  lines.push_back("       PROCEDURE DIVISION.");
  lines.push_back("           STOP RUN.");
  return qmtest::lines(lines);
}

// A run in this process of `source` (named T.CBL) with the listing, the page and the JSON.
inline RunResult runWithViews(const std::string& source, const std::string& rules = "classic",
                              Files extra = {}) {
  qm::RunOptions o;
  o.source = "T.CBL";
  o.rules = rules;
  o.listingFile = "T.LST";
  o.htmlFile = "T.html";
  o.jsonFile = "T.json";
  extra["STRTABLE.TXT"] = strtable();
  extra["T.CBL"] = source;
  return runInProcess(o, extra);
}

// One item's figures, as text, from whichever output.
struct Figures {
  std::string level, name, start, size, occurs, slack, redefines;
  bool operator==(const Figures&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Figures& f) {
  return os << f.level << "|" << f.name << "|" << f.start << "|" << f.size << "|" << f.occurs
            << "|" << f.slack << "|" << f.redefines;
}

inline std::string trimmedCopy(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The fields of a listing's item line, read by the record's column heading: a number ends
// where its heading ends, a text starts where its heading starts (the name, the usage, the
// picture and the source are single words; the REDEFINES column runs up to the source).
// In order: level and name, START, END, SIZE, TOTAL, OFFSET, HEX, USAGE, PICTURE, OCCURS,
// SLACK, REDEFINES, SOURCE.
inline std::vector<std::string> listingFields(const std::string& line, const std::string& heading) {
  struct Head {
    const char* text;
    bool right;
  };
  static const Head heads[] = {{"LEVEL NAME", false}, {"START", true}, {"END", true},
                               {"SIZE", true},        {"TOTAL", true}, {"OFFSET", true},
                               {"HEX", true},         {"USAGE", false}, {"PICTURE", false},
                               {"OCCURS", true},      {"SLACK", true}, {"REDEFINES", false},
                               {"SOURCE", false}};
  std::vector<std::string> f;
  std::size_t from = 0;
  const auto at = [&](std::size_t i) { return i < line.size() ? line[i] : ' '; };
  for (std::size_t k = 0; k < std::size(heads); ++k) {
    const std::size_t pos = heading.find(std::string(" ") + heads[k].text, from);
    const std::size_t begin = k == 0 ? 0 : pos + 1;
    from = begin + 1;
    std::string value;
    if (heads[k].right) {
      std::size_t end = begin + std::strlen(heads[k].text), a = end;
      while (a > 0 && at(a - 1) != ' ') --a;
      value = line.substr(std::min(a, line.size()), end - std::min(a, end));
    } else if (k == 0) {
      std::istringstream words(line);
      std::string level, name;
      words >> level >> name;
      value = level + " " + name;
    } else if (heads[k].text == std::string("REDEFINES")) {
      const std::size_t next = heading.find(" SOURCE", begin) + 1;
      value = begin < line.size() ? trimmedCopy(line.substr(begin, next - begin)) : "";
    } else {
      std::size_t e = begin;
      while (e < line.size() && line[e] != ' ') ++e;
      value = begin < line.size() ? line.substr(begin, e - begin) : "";
    }
    f.push_back(value);
  }
  return f;
}

// Every item line of a listing, record by record: the lines after each column heading up to
// the next blank line, each read by its heading.
inline std::vector<std::vector<std::vector<std::string>>> listingItemLines(const std::string& listing) {
  std::vector<std::vector<std::vector<std::string>>> records;
  std::string heading;
  std::size_t pos = 0;
  bool inItems = false;
  while (pos < listing.size()) {
    std::size_t end = listing.find('\n', pos);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("LEVEL NAME", 0) == 0) {
      records.emplace_back();
      heading = line;
      inItems = true;
    } else if (line.empty()) {
      inItems = false;
    } else if (inItems) {
      records.back().push_back(listingFields(line, heading));
      records.back().back().push_back(line);  // the line itself, last
    }
  }
  return records;
}

// The value of attribute `name` in a start tag's text (entities &quot; &amp; &lt; &gt; &#39;
// decoded); "" when it has none.
inline std::string attributeOf(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  std::size_t at = tag.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  const std::size_t end = tag.find('"', at);
  std::string raw = tag.substr(at, end - at), out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    const std::string ent = raw.substr(i + 1, semi - i - 1);
    if (ent == "quot") out += '"';
    else if (ent == "amp") out += '&';
    else if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "#39") out += '\'';
    else if (ent.size() > 2 && ent[0] == '#' && ent[1] == 'x') out += static_cast<char>(std::stoi(ent.substr(2), nullptr, 16));
    else out += "&" + ent + ";";
    i = semi;
  }
  return out;
}

// The start tags of `html` whose text holds `marker`, in order.
inline std::vector<std::string> startTags(const std::string& html, const std::string& tagName,
                                          const std::string& marker) {
  std::vector<std::string> tags;
  const std::string open = "<" + tagName + " ";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
    // The tag ends at the first ">" outside a quoted value.
    bool quoted = false;
    std::size_t end = at;
    for (; end < html.size(); ++end) {
      if (html[end] == '"') quoted = !quoted;
      else if (html[end] == '>' && !quoted) break;
    }
    std::string tag = html.substr(at, end - at + 1);
    if (tag.find(marker) != std::string::npos) tags.push_back(tag);
  }
  return tags;
}

inline json::Value parseJson(const std::string& text) { return json::Parser(text).parse(); }

}  // namespace qmtest
