// The batcher: the items of one sentence gathered into the hook table, each batch delivered
// to the hook called by name, and the end of input signalled.
#pragma once

#include "output/hook_table.h"

namespace qm {

class Run;

enum class BatcherState { NoBatch, BatchOpen, Finished };

class Batcher {
 public:
  explicit Batcher(Run& run);

  void addOutputItem();  // takes run.item
  void deliverBatch();

  BatcherState state = BatcherState::NoBatch;
  char hookName[30];
  char lastItemSubtype = ' ';
  char lastVerb[30];
  HookTable table;

 private:
  void startBatch();
  void append();
  void signalEndOfInput();  // entry 1's Type := "$", then the call

  Run& run_;
};

}  // namespace qm
