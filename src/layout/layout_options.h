// What `--rules mf|ibm|gnucobol-ibm`, `--json FILE` and `--csv FILE` add to the record layout
// builder. With none of them given nothing here does anything, so RECTABLE.DAT and the
// console stay as the classic rules make them.
#pragma once

#include <memory>
#include <string_view>

#include "layout/dialect_rules.h"
#include "layout/layout_export.h"
#include "layout/layout_table.h"
#include "layout/record_notes.h"

namespace qm {
class Run;
}

namespace qm::layout {

class LayoutOptions {
 public:
  // At every call of the hook; the first reads the run's options and creates the files.
  void start(Run& run) {
    if (!started_) begin(run);
  }
  LayoutRules rules() const { return rules_; }
  // The level-78 constants that repeat factors may name (kept by the builder).
  void setConstants(const ConstantTable* constants) { constants_ = constants; }

  // The entry just stored as table entry `index` (0 begins a structure), from its words: each a
  // 30-character field. Under the compiler rules, what they cannot size as written is
  // reported and noted in `notes`.
  void added(Run& run, RecordNotes& notes, int index, const char* const* words, int count) {
    if (describing_) describe(run, notes, index, words, count);
  }
  // Before the report: under the compiler rules, their positions, sizes and kinds replace the
  // classic ones in the table. Returns whether the values are exact.
  bool apply(LayoutTable& table, bool exact);
  // After apply(), under the compiler rules: whether the RENAMES entry `index` found what it
  // names (true when the entry was not laid out here).
  bool renamesFound(const LayoutTable& table, int index) const;
  // After the report: the structure's items to the JSON and CSV files.
  void exportStructure(Run& run, const LayoutTable& table, const RecordNotes& notes);
  // After the last structure: the JSON and CSV files completed and closed; a write that
  // failed is run-time error 030.
  void finish(Run& run);

 private:
  void begin(Run& run);
  void describe(Run& run, RecordNotes& notes, int index, const char* const* words, int count);

  bool started_ = false;
  bool describing_ = false;  // entries are described (rules other than classic, or an export)
  LayoutRules rules_ = LayoutRules::Classic;
  const ConstantTable* constants_ = nullptr;
  std::unique_ptr<RecordLayout> layout_;  // made by begin() when entries are described
  LayoutExport export_;
  std::string_view words_[kMaxItems];
  char path_[512];
};

}  // namespace qm::layout
