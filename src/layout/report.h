// The record layout report: one console line per structure and the paged file RECTABLE.DAT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/layout_table.h"
#include "runtime/files.h"

namespace qm {
class Run;
}

namespace qm::layout {

inline constexpr int kLinesPerPage = 56;

// A line of text built in place: fixed columns, numbers right-aligned at their last column.
class ReportLine {
 public:
  static constexpr std::size_t kCapacity = 160;
  void clear();
  void put(int column, const char* text, std::size_t n);  // column counted from 1
  // v's decimal digits ending at lastColumn; a number wider than its field takes the blank
  // columns before it. One that would cover text already in the line, or run into a number
  // before it, starts one blank after that text instead, and the line grows to the right.
  void putNumber(int lastColumn, std::int64_t v);
  const char* data() const { return buf_; }
  std::size_t size() const { return used_; }

 private:
  char buf_[kCapacity];
  std::size_t used_ = 0;  // columns up to the last non-space character
};

class Report {
 public:
  // The console line and the report lines of a laid-out structure. `exact` false: a value
  // reached the layout's limit, which the console is told.
  void writeStructure(Run& run, const LayoutTable& table, bool exact);
  void close() { file_.close(); }
  // After the last structure: the report's bytes written out, or run-time error 030.
  void finish(Run& run);
  bool isOpen() const { return open_; }

 private:
  void itemLine(const LayoutEntry& e, bool slack);
  void writeLine(Run& run);  // the paging rule, for the line in line_
  void heading(Run& run);
  void check(Run& run);

  OutputFile file_;
  bool open_ = false;
  int lineCount = 0;
  ReportLine line_;
};

}  // namespace qm::layout
