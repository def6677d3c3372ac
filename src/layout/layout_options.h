// What `--rules mf|ibm|gnucobol-ibm`, `--json FILE`, `--csv FILE`, `--listing FILE` and
// `--html FILE` add to the record layout builder. With none of them given nothing here does
// anything, so RECTABLE.DAT and the console stay as the classic rules make them.
#pragma once

#include <memory>
#include <string_view>

#include "layout/dialect_rules.h"
#include "layout/layout_export.h"
#include "layout/layout_table.h"
#include "layout/record_notes.h"
#include "layout/record_views.h"

namespace qm::layout {

struct LayoutContext;

class RecordSink;

class LayoutOptions {
 public:
  // At every call of the hook; the first reads the run's options and creates the files.
  void start(LayoutContext& ctx) {
    if (!started_) begin(ctx);
  }
  LayoutRules rules() const { return rules_; }
  // The level-78 constants that repeat factors may name (kept by the builder).
  void setConstants(const ConstantTable* constants) { constants_ = constants; }

  // The entry just stored as table entry `index` (0 begins a structure), from its words: each a
  // 30-character field. Under the compiler rules, what they cannot size as written is
  // reported and noted in `notes`.
  void added(LayoutContext& ctx, RecordNotes& notes, int index, const char* const* words, int count) {
    if (describing_) describe(ctx, notes, index, words, count);
  }
  // Before the report: under the compiler rules, their positions, sizes and kinds replace the
  // classic ones in the table. Returns whether the values are exact.
  bool apply(LayoutTable& table, bool exact);
  // After apply(), under the compiler rules: whether the RENAMES entry `index` found what it
  // names (true when the entry was not laid out here).
  bool renamesFound(const LayoutTable& table, int index) const;
  // After the report: the structure's items to the JSON and CSV files, the listing and the
  // page.
  void exportStructure(LayoutContext& ctx, const LayoutTable& table, const RecordNotes& notes) {
    if (feeding_) exportItems(ctx, table, notes);
  }
  // quillmap data's observer, when the run has one: it is told of the structure instead of the
  // report and the exports. Returns whether there is one.
  bool toldSink(const LayoutTable& table, bool exact, const RecordNotes& notes);
  // After the last structure: the JSON and CSV files, the listing and the page completed and
  // closed; a write that failed is run-time error 030.
  void finish(LayoutContext& ctx);

 private:
  void begin(LayoutContext& ctx);
  void describe(LayoutContext& ctx, RecordNotes& notes, int index, const char* const* words, int count);
  void exportItems(LayoutContext& ctx, const LayoutTable& table, const RecordNotes& notes);

  bool started_ = false;
  RecordSink* sink_ = nullptr;  // quillmap data's observer, when set
  // Entries are described: rules other than classic, an export, a view or a sink.
  bool describing_ = false;
  bool feeding_ = false;  // structures go to an export, the listing or the page
  LayoutRules rules_ = LayoutRules::Classic;
  const ConstantTable* constants_ = nullptr;
  std::unique_ptr<RecordLayout> layout_;  // made by begin() when entries are described
  LayoutExport export_;
  RecordViews views_;  // --listing, --html
  const LayoutContext* ctx_ = nullptr;
  std::string_view words_[kMaxItems];
  char path_[512];
};

}  // namespace qm::layout
