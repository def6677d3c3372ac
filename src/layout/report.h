// The record layout report: one console line per structure and the paged file RECTABLE.DAT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "layout/layout_table.h"
#include "runtime/files.h"

namespace qm::layout {

struct LayoutContext;

inline constexpr int kLinesPerPage = 56;

// An item line is built in place in the report file's output block: fixed columns, numbers
// right-aligned at their last column. A number wider than its field takes the blank columns
// before it; one that would cover text already in the line, or run into a number before it,
// starts one blank after that text instead, and the line grows to the right.
inline constexpr std::size_t kItemLineRoom = 112;  // three 19-digit numbers pushed right fit

// The line of an entry (its slack line when `slack`) at `line`, which has kItemLineRoom
// characters of room; returns the line's length without trailing spaces.
std::size_t buildItemLine(char* line, const LayoutEntry& e, bool slack);

class Report {
 public:
  // The console line and the report lines of a laid-out structure. `exact` false: a value
  // reached the layout's limit, which the console is told.
  void writeStructure(LayoutContext& ctx, const LayoutTable& table, bool exact);
  void close() { file_.close(); }
  // At the end of a run that laid out no record: a RECTABLE.DAT left by an earlier run is
  // removed (and the console says so), so that no report of another program is taken for
  // this one's.
  void removeStale(LayoutContext& ctx);
  // After the last structure: the report's bytes written out, or run-time error 030.
  void finish(LayoutContext& ctx);
  bool isOpen() const { return open_; }

 private:
  template <bool kPadded>
  void writeLines(LayoutContext& ctx, const LayoutTable& table, int& lines);
  void newPage(LayoutContext& ctx);  // the file opened, or the page ended; then the heading block
  void check(LayoutContext& ctx);

  OutputFile file_;
  bool open_ = false;
  int lineCount = 0;
};

}  // namespace qm::layout
