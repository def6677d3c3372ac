#include "structure/main_loop.h"

#include "driver/run.h"

namespace qm {

MainLoop::MainLoop(Run& run)
    : run_(run),
      fastPath_(run.options.fastPath),
      plainItems_(run.scanner, run.batcher, run.formatter, run.format, run.reader, run.item,
                  run.sentence) {}

bool MainLoop::endOfInput() const { return run_.sentence.inputEnded(); }

// PROC, IPROC or RPROC as a structure keyword. A data name of that spelling (Subtype other
// than "J") is an ordinary word.
bool MainLoop::isProcedureStart() const {
  const SourceItem& it = run_.item;
  return it.subtype == 'J' && (it.is("PROC") || it.is("IPROC") || it.is("RPROC"));
}

void MainLoop::run() {
  Scanner& scanner = run_.scanner;
  SourceItem& it = run_.item;
  run_.sentence.restartSentenceWords();
  run_.structures.depth = 1;

  scanner.fetchItem();
  if (endOfInput()) return;
  for (;;) {
    // Pass-through phase: everything up to the first structure keyword.
    while (it.subtype != 'J') {
      passItem();
      fetchAfterPlainItems();
      if (endOfInput()) {
        run_.console.display("END OF INPUT REACHED");
        return;
      }
    }
    // Keyword phase: structure keywords outside a procedure are reported and dropped.
    for (;;) {
      if (endOfInput()) {
        run_.console.display("END OF INPUT REACHED");
        return;
      }
      if (isProcedureStart()) break;
      if (it.subtype == 'J') {
        run_.diagnostics.report("0301");
        run_.emitter.invalidItemLine();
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
  Scanner& scanner = run_.scanner;
  if (fastPath_ && run_.formatter.resume == FormatterResume::Normal &&
      scanner.state == ScannerState::InLine && plainItems_.pass())
    return;
  scanner.fetchItem();
}

void MainLoop::startProcedure() {
  if (run_.sentence.division() != 'P') {
    run_.diagnostics.report("0204");
    run_.console.display("Warning: No PROCEDURE DIVISION found");
    run_.sentence.enterDivision('P');
  }
  run_.procedures.translate();
}

void MainLoop::passItem() { run_.formatter.formatOutputItem(); }

void MainLoop::recognizeDivision() {
  SourceItem& it = run_.item;
  if (it.type != 'P') return;
  followDivisionHeader();
  if (run_.sentence.division() != ' ' && run_.sentence.sentenceOpen())
    insertFullStop();
  // The line break before the area-A item carries its text.
  it.type = 'X';
  run_.formatter.formatOutputItem();
  it.type = 'P';
  it.outputColumn = 8;
  it.indent = 0;
}

void MainLoop::followDivisionHeader() {
  const SourceItem& it = run_.item;
  auto check = [&](char expected, const char* warning, const char* diagnostic) {
    if (run_.sentence.division() != expected) {
      run_.console.display(warning);
      run_.diagnostics.report(diagnostic);
    }
  };
  if (it.is("IDENTIFICATION") || it.is("ID")) {
    run_.sentence.enterDivision('I');
  } else if (it.is("ENVIRONMENT")) {
    check('I', "Warning: no IDENTIFICATION DIVISION found", "0201");
    run_.sentence.enterDivision('E');
  } else if (it.is("DATA")) {
    check('E', "Warning: no ENVIRONMENT DIVISION found", "0202");
    run_.sentence.enterDivision('D');
  } else if (it.is("PROCEDURE")) {
    check('D', "Warning: no DATA DIVISION found", "0203");
    run_.sentence.enterDivision('P');
  }
}

// The sentence before this area-A item was left open: a full stop goes out first. The
// area-A item is kept whole and made current again afterwards.
void MainLoop::insertFullStop() {
  SourceItem& it = run_.item;
  saved_ = it;
  it.setText(".");
  it.type = '.';
  it.subtype = 'I';
  it.mark = ' ';
  it.size = 1;
  it.outputColumn = 0;
  run_.formatter.formatOutputItem();
  run_.sentence.endSentence();
  it = saved_;
}

}  // namespace qm
