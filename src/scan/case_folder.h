// --fold-case: a record stage that upper-cases the words of every source line, outside
// literals (continued literals included), so that lower-case programs read as upper-case
// ones. Comment lines pass as they are.
#pragma once

#include "scan/record_stage.h"

namespace qm {

class CaseFolder : public RecordStage {
 public:
  // What a record leaves for a continuation record that follows it.
  struct State {
    char quote = 0;         // a literal left open at column 72
    bool closeAtEnd = false;  // column 72 held a quote that closes `quote`, unless doubled
  };

  void attach(RecordStage* upstream) { upstream_ = upstream; }
  bool readRecord(char* record) override;
  Origin origin() const override { return upstream_ ? upstream_->origin() : Origin{}; }
  // Folds one 80-character record; the literal rules are the source reader's and the item
  // scanner's (a continuation record's first quote is dropped, doubled quotes stay inside).
  static void fold(char* record, State& state);

 private:
  RecordStage* upstream_ = nullptr;
  State state_;
};

}  // namespace qm
