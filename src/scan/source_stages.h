// The record stages that can stand in front of the source reader: COPY expansion (with the
// tab check), case folding and the bare-copybook mode, chained in that order when the
// options ask for them. Without those options the reader reads the source file itself.
#pragma once

#include "scan/case_folder.h"
#include "scan/copy_expander.h"
#include "scan/copybook_mode.h"

namespace qm {

class Run;

class SourceStages {
 public:
  explicit SourceStages(Run& run) : run_(run), copy(run), copybook(run) {}

  // Called once the source is open: sets up the stages that the options ask for and hands
  // the last of them to the reader.
  void start();
  // The stage the reader reads from, or nullptr when none is in use.
  RecordSource* top() const { return top_; }

 private:
  Run& run_;
  RecordSource* top_ = nullptr;

 public:
  CopyExpander copy;
  CaseFolder fold;
  CopybookMode copybook;
};

}  // namespace qm
