// What `--rules mf|ibm`, `--json FILE`, `--csv FILE`, `--listing FILE` and `--html FILE` add to
// the record layout builder. With none of them given nothing here does anything, so
// RECTABLE.DAT and the console stay as the classic rules make them.
#pragma once

#include <string_view>

#include "layout/dialect_rules.h"
#include "layout/layout_export.h"
#include "layout/layout_table.h"
#include "layout/record_views.h"

namespace qm {
class Run;
}

namespace qm::layout {

class RecordSink;

class LayoutOptions {
 public:
  // At every call of the hook; the first reads the run's options and creates the files.
  void start(Run& run) {
    if (!started_) begin(run);
  }
  // The entry just stored as table entry `index` (0 begins a structure), from its words: each a
  // 30-character field.
  void added(int index, const char* const* words, int count) {
    if (describing_) describe(index, words, count);
  }
  // Before the report: under mf or ibm, the compiler's positions, sizes and kinds replace the
  // classic ones in the table. Returns whether the values are exact.
  bool apply(LayoutTable& table, bool exact);
  // After the report: the structure's items to the JSON and CSV files, the listing and the
  // page; then the structure's notes are cleared.
  void exportStructure(Run& run, LayoutTable& table) {
    if (feeding_) exportItems(run, table);
    if (!table.notes.complete || !table.notes.notes.empty()) table.notes.clear();
  }
  // After the last structure: the JSON and CSV files, the listing and the page completed and
  // closed; a write that failed is run-time error 030.
  void finish(Run& run);

 private:
  void begin(Run& run);
  void describe(int index, const char* const* words, int count);
  void exportItems(Run& run, const LayoutTable& table);

  bool started_ = false;
  RecordSink* sink_ = nullptr;  // quillmap data's observer, when set
  bool describing_ = false;  // entries are described (rules other than classic, an export, a view, a sink)
  bool feeding_ = false;     // structures go to an export, the listing or the page
  LayoutRules rules_ = LayoutRules::Classic;
  RecordLayout layout_;
  LayoutExport export_;
  RecordViews views_;  // --listing, --html
  const Run* run_ = nullptr;
  std::string_view words_[kMaxItems];
  char path_[512];
};

}  // namespace qm::layout
