#include "layout/report.h"

#include <cstring>
#include <string>

#include "driver/run.h"
#include "runtime/bytes.h"
#include "runtime/modules.h"

namespace qm::layout {

namespace {

constexpr char kReportFile[] = "RECTABLE.DAT";

// Decimal digits of v (>= 0) into out; returns their number.
int digitsOf(std::int64_t v, char* out) {
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

const char* typeText(char kind) {
  switch (kind) {
    case 'C': return "CHARACTER";
    case 'G': return "GROUP";
    case 'D': return "NUMERIC";
    case 'B':
    case 'S': return "BINARY";
    case 'F': return "FLOAT";  // the kinds of the compiler rules (--rules mf|ibm)
    case 'I': return "INDEX";
    case 'A': return "POINTER";
    default: return "";
  }
}

}  // namespace

void ReportLine::clear() {
  std::memset(buf_, ' ', sizeof buf_);
  used_ = 0;
}

void ReportLine::put(int column, const char* text, std::size_t n) {
  std::size_t at = static_cast<std::size_t>(column - 1);
  if (at >= kCapacity) return;
  if (n > kCapacity - at) n = kCapacity - at;
  std::memcpy(buf_ + at, text, n);
  std::size_t end = at + n;
  while (end > at && buf_[end - 1] == ' ') --end;
  if (end > used_) used_ = end;
}

void ReportLine::putNumber(int lastColumn, std::int64_t v) {
  char digits[24];
  const int n = digitsOf(v < 0 ? 0 : v, digits);
  int first = lastColumn - n + 1;
  if (first < 1) first = 1;
  // Two numbers never run together; a number may touch a word (a seven-digit start after
  // "CHARACTER").
  const std::size_t at = static_cast<std::size_t>(first - 1);
  if (at < used_ || (at == used_ && used_ > 0 && buf_[used_ - 1] >= '0' && buf_[used_ - 1] <= '9'))
    first = static_cast<int>(used_) + 2;
  put(first, digits, static_cast<std::size_t>(n));
}

void Report::check(Run& run) {
  if (file_.failed()) fileWriteError(run, kReportFile);
}

void Report::finish(Run& run) {
  if (!open_) return;
  file_.flush();
  check(run);
}

void Report::heading(Run& run) {
  static constexpr char kTitle[] = "    RECORD LAYOUT PRINT";
  static constexpr char kColumns[] =
      "LEVEL NAME                             TYPE      START     SIZE      OCCURS";
  file_.writeAfterPage(kTitle);
  file_.writeAfterLines("", 1);
  file_.writeAfterLines(kColumns, 1);
  file_.writeAfterLines("", 1);
  check(run);
}

void Report::writeLine(Run& run) {
  const std::string_view text(line_.data(), line_.size());
  if (!open_) {
    if (!file_.open(run.files, kReportFile)) fileWriteError(run, kReportFile);
    open_ = true;
    lineCount = 1;
    heading(run);
    file_.writeAfterLines(text, 1);
  } else {
    if (lineCount > kLinesPerPage) {
      file_.writeAfterLines("END OF PAGE ", 1);
      lineCount = 0;
      heading(run);
    }
    file_.writeAfterLines(text, 1);
    ++lineCount;
  }
  check(run);
}

void Report::itemLine(const LayoutEntry& e, bool slack) {
  line_.clear();
  line_.put(3, e.text + field::Level, 2);
  const char* name = e.dataName();
  if (slack)
    name = "(slack bytes)";
  else if (isWord(name, kWordWidth, "PIC") || isWord(name, kWordWidth, "PICTURE"))
    name = "FILLER";
  line_.put(7, name, slack || name != e.dataName() ? std::strlen(name) : kWordWidth);
  const char* type = slack ? "CHARACTER" : typeText(e.kind);
  line_.put(40, type, std::strlen(type));
  line_.putNumber(55, slack ? e.firstStart - e.slack : e.firstStart);
  line_.putNumber(65, slack ? e.slack : e.size);
  if (e.hasOccurs) line_.putNumber(75, e.occurs);
}

void Report::writeStructure(Run& run, const LayoutTable& table, bool exact) {
  if (table.itemCount == 0) return;
  const LayoutEntry& top = table.entries[0];
  // The console line: the size in a field of five that widens for larger sizes.
  char digits[24];
  const int n = digitsOf(top.size < 0 ? 0 : top.size, digits);
  char console[3 + kWordWidth + 25 + 24];
  std::memset(console, ' ', sizeof console);
  std::memcpy(console + 3, top.dataName(), kWordWidth);
  std::memcpy(console + 3 + kWordWidth, " Structure (Max) size is ", 25);
  const int width = n > 5 ? n : 5;
  std::memcpy(console + 3 + kWordWidth + 25 + (width - n), digits, static_cast<std::size_t>(n));
  run.console.display(std::string_view(console, 3 + kWordWidth + 25 + width));
  if (!exact)
    run.console.display(std::string(trimmed(top.dataName(), kWordWidth)) +
                        " structure too large - sizes shown are not exact");

  for (int i = 0; i < table.itemCount; ++i) {
    const LayoutEntry& e = table.entries[i];
    if (e.text[field::Level] == '0' && e.text[field::Level + 1] == '1') {
      line_.clear();
      writeLine(run);
    }
    if (e.slack > 0) {  // only kind "S" has slack under the classic rules
      itemLine(e, true);
      writeLine(run);
    }
    itemLine(e, false);
    writeLine(run);
  }
}

}  // namespace qm::layout
