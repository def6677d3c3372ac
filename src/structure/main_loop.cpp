#include "structure/main_loop.h"

#include "diagnostics/diagnostics.h"
#include "runtime/console.h"
#include "structure/emitter.h"
#include "structure/procedures.h"
#include "structure/structures.h"

namespace qm {

MainLoop::MainLoop(Console& console, Diagnostics& diagnostics, SourceItem& item,
                   SentenceState& sentence, Scanner& scanner, const FormatTable& format,
                   const SourceReader& reader, Formatter& formatter, Batcher& batcher,
                   Emitter& emitter, Procedures& procedures, Structures& structures,
                   bool fastPath)
    : console_(console),
      diagnostics_(diagnostics),
      emitter_(emitter),
      formatter_(formatter),
      item_(item),
      procedures_(procedures),
      scanner_(scanner),
      sentence_(sentence),
      structures_(structures),
      fastPath_(fastPath),
      plainItems_(scanner, batcher, formatter, format, reader, item, sentence) {}

bool MainLoop::endOfInput() const { return sentence_.inputEnded(); }

// PROC, IPROC or RPROC as a structure keyword. A data name of that spelling (Subtype other
// than "J") is an ordinary word.
bool MainLoop::isProcedureStart() const {
  const SourceItem& it = item_;
  return it.subtype == 'J' && (it.is("PROC") || it.is("IPROC") || it.is("RPROC"));
}

void MainLoop::run() {
  Scanner& scanner = scanner_;
  SourceItem& it = item_;
  sentence_.restartSentenceWords();
  structures_.depth = 1;

  scanner.fetchItem();
  if (endOfInput()) return;
  for (;;) {
    // Pass-through phase: everything up to the first structure keyword.
    while (it.subtype != 'J') {
      passItem();
      fetchAfterPlainItems();
      if (endOfInput()) {
        console_.display("END OF INPUT REACHED");
        return;
      }
    }
    // Keyword phase: structure keywords outside a procedure are reported and dropped.
    for (;;) {
      if (endOfInput()) {
        console_.display("END OF INPUT REACHED");
        return;
      }
      if (isProcedureStart()) break;
      if (it.subtype == 'J') {
        diagnostics_.report("0301");
        emitter_.invalidItemLine();
      } else {
        passItem();
      }
      scanner.fetchItem();
    }
    startProcedure();
    if (endOfInput()) return;
  }
}

// fetchItem in the pass-through phase, with the plain items before the item it fetches
// passed on the way (see passPlainItems).
void MainLoop::fetchAfterPlainItems() {
  Scanner& scanner = scanner_;
  if (fastPath_ && formatter_.resume == FormatterResume::Normal &&
      scanner.state == ScannerState::InLine && plainItems_.pass())
    return;
  scanner.fetchItem();
}

void MainLoop::startProcedure() {
  if (sentence_.division() != 'P') {
    diagnostics_.report("0204");
    console_.display("Warning: No PROCEDURE DIVISION found");
    sentence_.enterDivision('P');
  }
  procedures_.translate();
}

void MainLoop::passItem() { formatter_.formatOutputItem(); }

void MainLoop::recognizeDivision() {
  SourceItem& it = item_;
  if (it.type != 'P') return;
  followDivisionHeader();
  if (sentence_.division() != ' ' && sentence_.sentenceOpen())
    insertFullStop();
  // The line break before the area-A item carries its text.
  it.type = 'X';
  formatter_.formatOutputItem();
  it.type = 'P';
  it.outputColumn = 8;
  it.indent = 0;
}

void MainLoop::followDivisionHeader() {
  const SourceItem& it = item_;
  auto check = [&](char expected, const char* warning, const char* diagnostic) {
    if (sentence_.division() != expected) {
      console_.display(warning);
      diagnostics_.report(diagnostic);
    }
  };
  if (it.is("IDENTIFICATION") || it.is("ID")) {
    sentence_.enterDivision('I');
  } else if (it.is("ENVIRONMENT")) {
    check('I', "Warning: no IDENTIFICATION DIVISION found", "0201");
    sentence_.enterDivision('E');
  } else if (it.is("DATA")) {
    check('E', "Warning: no ENVIRONMENT DIVISION found", "0202");
    sentence_.enterDivision('D');
  } else if (it.is("PROCEDURE")) {
    check('D', "Warning: no DATA DIVISION found", "0203");
    sentence_.enterDivision('P');
  }
}

// The sentence before this area-A item was left open: a full stop goes out first. The
// area-A item is kept whole and made current again afterwards.
void MainLoop::insertFullStop() {
  SourceItem& it = item_;
  saved_ = it;
  it.setText(".");
  it.type = '.';
  it.subtype = 'I';
  it.mark = ' ';
  it.size = 1;
  it.outputColumn = 0;
  formatter_.formatOutputItem();
  sentence_.endSentence();
  it = saved_;
}

}  // namespace qm
