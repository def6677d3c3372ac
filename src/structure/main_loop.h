// The main processing loop and division recognition.
#pragma once

#include <cstdint>

#include "scan/source_item.h"
#include "structure/plain_items.h"

namespace qm {

class Run;

class MainLoop {
 public:
  explicit MainLoop(Run& run);

  // Reads the whole source item by item into the output stream; returns at the end of input.
  void run();
  // First step of the output stream for an area-A item (Type "P"): division headers and their
  // warnings, the inserted full stop, the line-break copy; leaves the item as a Type "P" item
  // at column 8 for the formatter to go on with.
  void recognizeDivision();
  // Passes the current item to the output stream.
  void passItem();


 private:
  bool endOfInput() const;
  void fetchAfterPlainItems();
  bool isProcedureStart() const;
  void startProcedure();
  void followDivisionHeader();
  void insertFullStop();

  Run& run_;
  // The plain-item loop is taken (RunOptions::fastPath); off, every item takes the general path.
  const bool fastPath_;
  PlainItems plainItems_;
  SourceItem saved_;  // the area-A item while an inserted full stop goes out
};

}  // namespace qm
