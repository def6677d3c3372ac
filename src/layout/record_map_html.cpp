#include "layout/record_map_html.h"

#include <algorithm>
#include <vector>

namespace qm::layout {

namespace {

void appendNumber(std::string& out, std::int64_t v, int base = 10) {
  char buf[24];
  out += numberText(buf, v, base);
}

// ` name="value"`
void attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendHtml(out, value);
  out += '"';
}
void attribute(std::string& out, std::string_view name, std::int64_t value) {
  char buf[24];
  attribute(out, name, numberText(buf, value));
}

void cell(std::string& out, std::string_view text, std::string_view cls = {}) {
  out += cls.empty() ? "<td>" : "<td class=\"";
  if (!cls.empty()) {
    out += cls;
    out += "\">";
  }
  appendHtml(out, text);
  out += "</td>";
}
void numberCell(std::string& out, std::int64_t v, bool shown = true) {
  out += "<td class=\"n\">";
  if (shown) appendNumber(out, v);
  out += "</td>";
}

// The file of an item as the table shows it: nothing for the program itself.
std::string_view otherFile(const RecordView& v, const ViewItem& it) {
  const std::string_view f = v.fileOf(it);
  return f == v.mainFile ? std::string_view() : f;
}

void appendSourceText(const RecordView& v, const ViewItem& it, std::string& out, bool always) {
  if (it.line == 0) return;
  const std::string_view f = always ? v.fileOf(it) : otherFile(v, it);
  if (!f.empty()) {
    out += f;
    out += ':';
  }
  appendNumber(out, it.line);
}

constexpr std::string_view kColumnHeads[] = {
    "Level", "Name", "Start", "End", "Size", "Total", "Offset", "Hex",
    "Usage", "Picture", "Occurs", "Redefines / depending on", "Slack", "Source"};

void appendItemRow(const RecordView& v, int number, int index, std::string& out,
                   std::string& text) {
  const ViewItem& it = v.items[static_cast<std::size_t>(index)];
  out += "<tr id=\"r";
  appendNumber(out, number);
  out += '-';
  appendNumber(out, index);
  out += "\" class=\"k-";
  appendHtml(out, it.kind);
  out += "\" style=\"--depth:";
  appendNumber(out, std::min(it.depth, 20));
  out += '"';
  attribute(out, "data-item", index);
  attribute(out, "data-path", it.path);
  attribute(out, "data-name", it.name);
  attribute(out, "data-level", it.level);
  attribute(out, "data-start", it.start);
  attribute(out, "data-size", it.size);
  attribute(out, "data-occurs", it.occurs);
  attribute(out, "data-slack", it.slack);
  attribute(out, "data-kind", it.kind);
  attribute(out, "data-parent", it.parent);
  attribute(out, "data-row", it.row);
  attribute(out, "data-band", it.band);
  attribute(out, "data-group", it.group ? 1 : 0);
  attribute(out, "data-usage", it.usage);
  attribute(out, "data-picture", it.picture);
  attribute(out, "data-redefines", it.redefines);
  attribute(out, "data-depending", it.dependingOn);
  text.clear();
  appendSourceText(v, it, text, true);
  attribute(out, "data-source", text);
  out += '>';

  const std::int64_t total = it.total();
  cell(out, it.level);
  cell(out, it.name, "name");
  numberCell(out, it.start);
  numberCell(out, total > 0 ? it.start + total - 1 : 0, total > 0);
  numberCell(out, it.size);
  numberCell(out, total, it.occurs > 0);
  numberCell(out, it.offset);
  out += "<td class=\"n\">";
  appendNumber(out, it.offset, 16);
  out += "</td>";
  cell(out, it.usage);
  cell(out, it.picture);
  text.clear();
  if (it.occurs > 0) {
    if (!it.dependingOn.empty() && it.occursMin >= 0 && it.occursMin < it.occurs) {
      appendNumber(text, it.occursMin);
      text += " to ";
    }
    appendNumber(text, it.occurs);
  }
  cell(out, text, "n");
  text.clear();
  if (!it.redefines.empty()) {
    text = it.redefines;
  } else if (!it.dependingOn.empty()) {
    text = "depending on ";
    text += it.dependingOn;
  }
  cell(out, text);
  numberCell(out, it.slack, it.slack > 0);
  text.clear();
  appendSourceText(v, it, text, false);
  cell(out, text, "n");
  out += "</tr>\n";
}

}  // namespace

void appendHtml(std::string& out, std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += '?';
        } else if (c >= 0x80) {
          out += "&#x";
          appendNumber(out, c, 16);
          out += ';';
        } else {
          out += ch;
        }
    }
  }
}

void assignMapRows(RecordView& v) {
  struct Span {
    int row;
    std::int64_t from, to;  // offsets, `to` exclusive
  };
  std::vector<Span> spans;
  std::vector<int> rootDepth;  // of the item that opened each row
  Span own[3];
  for (int i = 0; i < v.count; ++i) {
    ViewItem& it = v.items[static_cast<std::size_t>(i)];
    const bool alternative = !it.redefines.empty() || it.level == "66";
    int row;
    if (rootDepth.empty() || alternative) {
      row = static_cast<int>(rootDepth.size());
      rootDepth.push_back(it.depth);
    } else {
      row = it.parent >= 0 && it.parent < i ? v.items[static_cast<std::size_t>(it.parent)].row : 0;
    }
    // The bytes its own boxes take in the row: its slack, its box (all its occurrences, the
    // later ones drawn as one repeat box), or for a table of groups the repeat box after the
    // members of the first occurrence.
    int n = 0;
    const std::int64_t at = it.offset, total = it.total();
    if (it.slack > 0) own[n++] = {row, at - it.slack, at};
    if (!it.group && total > 0) own[n++] = {row, at, at + total};
    if (it.group && it.occurs > 1 && total > it.size) own[n++] = {row, at + it.size, at + total};
    const auto overlaps = [&](int r) {
      for (int k = 0; k < n; ++k)
        for (const Span& s : spans)
          if (s.row == r && s.from < own[k].to && own[k].from < s.to) return true;
      return false;
    };
    if (n > 0 && overlaps(row)) {
      row = static_cast<int>(rootDepth.size());
      rootDepth.push_back(it.depth);
    }
    it.row = row;
    it.band = std::max(0, it.depth - rootDepth[static_cast<std::size_t>(row)]);
    for (int k = 0; k < n; ++k) spans.push_back({row, own[k].from, own[k].to});
  }
}

void appendPageHead(std::string_view source, std::string_view rules, std::string& out) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\"quillmap\">\n<title>Record layouts of ";
  appendHtml(out, source);
  out += "</title>\n<style>\n";
  out += kRecordMapStyle;
  out += "</style>\n</head>\n<body>\n<header class=\"top\">\n<h1>Record layouts of <span "
         "class=\"source\">";
  appendHtml(out, source);
  out += "</span> <span class=\"rules\">rules ";
  appendHtml(out, rules);
  out += "</span></h1>\n"
         "<form id=\"find\" role=\"search\">\n"
         "<label for=\"q\">Find</label>\n"
         "<input id=\"q\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
         "placeholder=\"a name, a byte (1,234), an offset (+1233 or x'4D1')\" "
         "title=\"A name or part of one; a byte position counted from 1 (1,234); an offset "
         "counted from 0 (+1233, offset 1233, x'4D1'). Press / to come here.\">\n"
         "<button type=\"submit\">Find</button>\n"
         "<label for=\"per\">Bytes per line</label>\n"
         "<select id=\"per\"><option value=\"0\">automatic</option><option>16</option>"
         "<option>32</option><option>64</option><option>128</option><option>256</option>"
         "</select>\n</form>\n"
         "<div id=\"result\" role=\"status\" aria-live=\"polite\"></div>\n"
         "<nav id=\"records\" aria-label=\"Records\"></nav>\n"
         "<p class=\"legend\"><span class=\"swatch k-character\">character</span> "
         "<span class=\"swatch k-numeric\">numeric</span> "
         "<span class=\"swatch k-binary\">binary</span> "
         "<span class=\"swatch k-packed\">packed</span> "
         "<span class=\"swatch k-float\">float</span> "
         "<span class=\"swatch k-index\">index</span> "
         "<span class=\"swatch k-pointer\">pointer</span> "
         "<span class=\"swatch slack\">slack bytes</span> "
         "<span class=\"swatch repeat\">further occurrences</span></p>\n"
         "<noscript><p>The byte maps are drawn by the page's script; the tables show every "
         "item.</p></noscript>\n</header>\n<main>\n";
}

void appendRecordSection(const RecordView& v, int number, std::string& out) {
  const bool complete = !v.notes || v.notes->complete();
  out += "<section class=\"record\" id=\"r";
  appendNumber(out, number);
  out += '"';
  attribute(out, "data-record", number);
  attribute(out, "data-name", v.name);
  attribute(out, "data-size", v.size);
  attribute(out, "data-complete", complete ? "yes" : "no");
  out += ">\n<h2><span class=\"level\">01</span> ";
  appendHtml(out, v.name);
  out += " <span class=\"size\">";
  appendNumber(out, v.size);
  out += v.size == 1 ? " byte" : " bytes";
  out += "</span> <span class=\"hex\">X'";
  appendNumber(out, v.size, 16);
  out += "'</span>";
  if (!complete) out += " <span class=\"badge\">INCOMPLETE</span>";
  out += "</h2>\n<p class=\"facts\">";
  appendNumber(out, v.count);
  out += v.count == 1 ? " item" : " items";
  std::string text;
  if (v.count > 0 && v.items[0].line > 0) {
    out += ", from ";
    appendSourceText(v, v.items[0], text, true);
    appendHtml(out, text);
  }
  out += "</p>\n<ul class=\"notes\">";
  if (v.notes) {
    for (int i = 0; i < v.notes->count(); ++i) {
      const RecordNote& n = v.notes->note(i);
      out += "<li";
      attribute(out, "data-file", n.file);
      attribute(out, "data-line", n.line);
      out += '>';
      appendHtml(out, n.reason);
      if (!n.file.empty() || n.line > 0) {
        out += " <span class=\"where\">(";
        appendHtml(out, n.file);
        if (n.line > 0) {
          out += " line ";
          appendNumber(out, n.line);
        }
        out += ")</span>";
      }
      out += "</li>";
    }
  }
  out += "</ul>\n<div class=\"map\" role=\"group\" aria-label=\"Byte map of ";
  appendHtml(out, v.name);
  out += "\"></div>\n<table class=\"items\">\n<thead><tr>";
  for (std::string_view h : kColumnHeads) {
    out += "<th scope=\"col\">";
    out += h;
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (int i = 0; i < v.count; ++i) appendItemRow(v, number, i, out, text);
  out += "</tbody>\n</table>\n</section>\n";
}

void appendPageTail(int records, std::string& out) {
  if (records == 0) out += "<p class=\"none\">No record was laid out.</p>\n";
  out += "</main>\n<div id=\"details\" aria-live=\"polite\"></div>\n<script>\n";
  out += kRecordMapScript;
  out += "</script>\n</body>\n</html>\n";
}

bool RecordMapPage::open(const FileSystem& fs, const std::string& name, std::string_view source,
                         std::string_view rules) {
  close();
  name_ = name;
  records_ = 0;
  if (!file_.open(fs, name)) return false;
  buf_.clear();
  appendPageHead(source, rules, buf_);
  file_.writeRaw(buf_);
  return true;
}

void RecordMapPage::record(RecordView& view) {
  if (!file_.isOpen()) return;
  assignMapRows(view);
  buf_.clear();
  appendRecordSection(view, ++records_, buf_);
  file_.writeRaw(buf_);
}

void RecordMapPage::close() {
  if (!file_.isOpen()) return;
  buf_.clear();
  appendPageTail(records_, buf_);
  file_.writeRaw(buf_);
  file_.close();
}

}  // namespace qm::layout
