#include "layout/listing.h"

#include <algorithm>

#include "layout/layout_context.h"

namespace qm::layout {

namespace {

// The columns of an item line, in order; one blank between columns. Numbers are
// right-aligned. The number columns of a record widen to its largest value, and the source
// column, the last, gives up the room; a value wider still pushes the rest of its line to the
// right, so that no digit is ever lost.
enum Col { Name, Start, End, Size, Total, Offset, Hex, Usage, Picture, Occurs, Slack, Redefines, Source, kColumns };

struct Column {
  std::string_view head;
  std::size_t width;
  bool right;
};

constexpr Column kColumn[kColumns] = {
    {"LEVEL NAME", 28, false}, {"START", 5, true},   {"END", 5, true},      {"SIZE", 5, true},
    {"TOTAL", 5, true},        {"OFFSET", 6, true},  {"HEX", 4, true},      {"USAGE", 14, false},
    {"PICTURE", 11, false},    {"OCCURS", 6, true},  {"SLACK", 5, true},    {"REDEFINES", 13, false},
    {"SOURCE", 13, false},
};
constexpr std::size_t kMinSourceWidth = 6;

// The columns of one record: where each starts and how wide it is.
struct Columns {
  std::size_t at[kColumns + 1];
  std::size_t width[kColumns];
};

constexpr Columns columnsWith(std::size_t decimalDigits, std::size_t hexDigits) {
  Columns c{};
  std::size_t grown = 0;
  for (int k = 0; k < kColumns; ++k) {
    std::size_t w = kColumn[k].width;
    if (k >= Start && k <= Offset && decimalDigits > w) w = decimalDigits;
    if (k == Hex && hexDigits > w) w = hexDigits;
    grown += w - kColumn[k].width;
    c.width[k] = w;
  }
  const std::size_t source = kColumn[Source].width;
  c.width[Source] = grown + kMinSourceWidth < source ? source - grown : kMinSourceWidth;
  for (int k = 1; k <= kColumns; ++k) c.at[k] = c.at[k - 1] + c.width[k - 1] + 1;
  return c;
}
static_assert(columnsWith(0, 0).at[kColumns] - 1 == kListingWidth, "the columns fill 132 characters");
static_assert(columnsWith(6, 5).at[kColumns] - 1 == kListingWidth, "records under a million bytes too");

std::size_t digitCount(std::int64_t v, int base) {
  std::size_t n = 1;
  while (v >= base) {
    v /= base;
    ++n;
  }
  return n;
}

Columns columnsFor(const RecordView& v) {
  std::int64_t largest = v.size;
  for (int i = 0; i < v.count; ++i) {
    const ViewItem& it = v.items[static_cast<std::size_t>(i)];
    largest = std::max({largest, it.start + std::max<std::int64_t>(it.total(), 1) - 1, it.total()});
  }
  return columnsWith(digitCount(largest, 10), digitCount(largest, 16));
}

constexpr char kCutMark = '~';  // no COBOL word holds one
constexpr std::size_t kMaxIndent = 14;

// A character as the listing shows it: control characters (which would move a terminal's
// cursor) as "?".
char shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F ? '?' : c;
}

void appendShown(std::string& out, std::string_view text) {
  for (char c : text) out += shown(c);
}

// One item line built at the end of `out`.
class Line {
 public:
  Line(std::string& out, const Columns& columns) : out_(out), cols_(columns), begin_(out.size()) {}

  // Text cut to the column's width with the cut mark as its last character, or with
  // `keepEnd` as its first.
  void text(Col c, std::string_view value, bool keepEnd = false) {
    if (value.empty()) return;
    to(cols_.at[c]);
    const std::size_t width = cols_.width[c];
    if (value.size() <= width) {
      appendShown(out_, value);
    } else if (keepEnd) {
      out_ += kCutMark;
      appendShown(out_, value.substr(value.size() - (width - 1)));
    } else {
      appendShown(out_, value.substr(0, width - 1));
      out_ += kCutMark;
    }
  }
  // Right-aligned at the column's last position, or one blank after what stands before it.
  void right(Col c, std::string_view value) {
    if (value.empty()) return;
    const std::size_t last = cols_.at[c] + cols_.width[c];
    to(value.size() < last ? last - value.size() : 0);
    appendShown(out_, value);
  }
  void number(Col c, std::int64_t v, int base = 10) {
    char buf[24];
    right(c, numberText(buf, v, base));
  }
  void end() {
    while (out_.size() > begin_ && out_.back() == ' ') out_.pop_back();
    out_ += '\n';
  }

 private:
  // Pads up to column `at`, or adds one blank when the line has already reached it.
  void to(std::size_t at) {
    const std::size_t length = out_.size() - begin_;
    if (length == 0 && at == 0) return;
    if (length < at)
      out_.append(at - length, ' ');
    else
      out_ += ' ';
  }

  std::string& out_;
  const Columns& cols_;
  std::size_t begin_;
};

// The file part of a source position: nothing for the program itself, else the file's name
// without its folders.
std::string_view fileLabel(const RecordView& v, const ViewItem& it) {
  std::string_view f = v.fileOf(it);
  if (f.empty() || f == v.mainFile) return {};
  const std::size_t slash = f.find_last_of('/');
  return slash == std::string_view::npos ? f : f.substr(slash + 1);
}

// "LINE", "FILE:LINE", or "STEM:LINE" when the whole name does not fit in `width`.
void appendSource(const RecordView& v, const ViewItem& it, std::size_t width, std::string& out) {
  if (it.line == 0) return;
  char buf[24];
  const std::string_view line = numberText(buf, it.line);
  std::string_view file = fileLabel(v, it);
  if (!file.empty()) {
    if (file.size() + 1 + line.size() > width) {
      const std::size_t dot = file.find_last_of('.');
      if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    }
    out.append(file);
    out += ':';
  }
  out.append(line);
}

void appendItem(const RecordView& v, const Columns& cols, const ViewItem& it, std::string& out,
                std::string& cell) {
  Line line(out, cols);
  // The level and the name, indented by the item's depth.
  cell.assign(std::min<std::size_t>(2 * static_cast<std::size_t>(it.depth), kMaxIndent), ' ');
  cell += it.level;
  cell += ' ';
  cell += it.name;
  line.text(Name, cell);

  const std::int64_t total = it.total();
  line.number(Start, it.start);
  if (total > 0) line.number(End, it.start + total - 1);
  line.number(Size, it.size);
  if (it.occurs > 0) line.number(Total, total);
  line.number(Offset, it.offset);
  line.number(Hex, it.offset, 16);
  line.text(Usage, it.usage);
  line.text(Picture, it.picture);
  if (it.occurs > 0) {
    char a[24], b[24];
    cell.clear();
    if (!it.dependingOn.empty() && it.occursMin >= 0 && it.occursMin < it.occurs) {
      cell.append(numberText(a, it.occursMin));
      cell += '-';
    }
    cell.append(numberText(b, it.occurs));
    line.right(Occurs, cell);
  }
  if (it.slack > 0) line.number(Slack, it.slack);
  if (!it.redefines.empty()) {
    line.text(Redefines, it.redefines);
  } else if (!it.dependingOn.empty()) {
    cell.assign("ON ");
    cell += it.dependingOn;
    line.text(Redefines, cell);
  }
  cell.clear();
  appendSource(v, it, cols.width[Source], cell);
  line.text(Source, cell, true);  // the line number stays
  line.end();
}

}  // namespace

void appendListingTitle(std::string_view source, std::string_view rules, std::string& out) {
  out += "RECORD LAYOUT LISTING OF ";
  appendShown(out, source);
  out += ", RULES ";
  out += rules;
  out += '\n';
}

void appendRecordListing(const RecordView& v, std::string& out) {
  char buf[24];
  out += "\nRECORD ";
  appendShown(out, v.name);
  out += ", ";
  out += numberText(buf, v.size);
  out += " BYTES (X'";
  out += numberText(buf, v.size, 16);
  out += "'), ";
  out += numberText(buf, v.count);
  out += v.count == 1 ? " ITEM" : " ITEMS";
  if (v.count > 0 && v.items[0].line > 0) {
    const std::string_view file = fileLabel(v, v.items[0]);
    out += ", ";
    if (!file.empty()) {
      appendShown(out, file);
      out += ' ';
    }
    out += "LINE ";
    out += numberText(buf, v.items[0].line);
  }
  if (v.notes && !v.notes->complete()) out += ", INCOMPLETE";
  out += '\n';
  if (v.notes) {
    for (int i = 0; i < v.notes->count(); ++i) {
      const RecordNote& n = v.notes->note(i);
      out += "  NOTE: ";
      appendShown(out, n.reason);
      if (!n.file.empty() || n.line > 0) {
        out += " (";
        appendShown(out, n.file);
        if (n.line > 0) {
          if (!n.file.empty()) out += ' ';
          out += "LINE ";
          out += numberText(buf, n.line);
        }
        out += ')';
      }
      out += '\n';
    }
    if (v.notes->more() > 0) {
      out += "  NOTE: AND ";
      out += numberText(buf, v.notes->more());
      out += " MORE\n";
    }
  }

  const Columns cols = columnsFor(v);
  Line head(out, cols);
  for (int c = 0; c < kColumns; ++c) {
    if (kColumn[c].right)
      head.right(static_cast<Col>(c), kColumn[c].head);
    else
      head.text(static_cast<Col>(c), kColumn[c].head);
  }
  head.end();
  std::string cell;
  for (int i = 0; i < v.count; ++i) appendItem(v, cols, v.items[static_cast<std::size_t>(i)], out, cell);
}

bool LayoutListing::open(LayoutContext& ctx, const std::string& name, std::string_view source,
                         std::string_view rules) {
  close();
  name_ = name;
  any_ = false;
  if (name == "-") {
    console_ = &ctx;
  } else {
    console_ = nullptr;
    if (!file_.open(ctx.files, name)) return false;
  }
  open_ = true;
  buf_.clear();
  appendListingTitle(source, rules, buf_);
  write(buf_);
  return true;
}

void LayoutListing::write(std::string_view text) {
  if (console_)
    console_->console.displayNoEnd(text);
  else
    file_.writeRaw(text);
}

void LayoutListing::record(const RecordView& view) {
  if (!open_) return;
  any_ = true;
  buf_.clear();
  appendRecordListing(view, buf_);
  write(buf_);
}

void LayoutListing::close() {
  if (!open_) return;
  if (!any_) write(kNoRecordLine);
  open_ = false;
  if (console_)
    console_->console.flush();
  else
    file_.close();
  console_ = nullptr;
}

}  // namespace qm::layout
