// The main processing loop and division recognition.
#pragma once

#include <cstdint>

#include "scan/source_item.h"
#include "structure/plain_items.h"

namespace qm {

class Console;
class Diagnostics;
class Emitter;
class Procedures;
class Structures;

class MainLoop : public DivisionRecognition {
 public:
  // The plain-item loop is taken when `fastPath` is set; off, every item takes the general
  // path.
  MainLoop(Console& console, Diagnostics& diagnostics, SourceItem& item, SentenceState& sentence,
           Scanner& scanner, const FormatTable& format, const SourceReader& reader,
           Formatter& formatter, Batcher& batcher, Emitter& emitter, Procedures& procedures,
           Structures& structures, bool fastPath);

  // Reads the whole source item by item into the output stream; returns at the end of input.
  void run();
  // First step of the output stream for an area-A item (Type "P"): division headers and their
  // warnings, the inserted full stop, the line-break copy; leaves the item as a Type "P" item
  // at column 8 for the formatter to go on with.
  void recognizeDivision() override;
  // Passes the current item to the output stream.
  void passItem();


 private:
  bool endOfInput() const;
  void fetchAfterPlainItems();
  bool isProcedureStart() const;
  void startProcedure();
  void followDivisionHeader();
  void insertFullStop();

  Console& console_;
  Diagnostics& diagnostics_;
  Emitter& emitter_;
  Formatter& formatter_;
  SourceItem& item_;
  Procedures& procedures_;
  Scanner& scanner_;
  SentenceState& sentence_;
  Structures& structures_;
  const bool fastPath_;
  PlainItems plainItems_;
  SourceItem saved_;  // the area-A item while an inserted full stop goes out
};

}  // namespace qm
