// STUB: to be replaced by the main processing loop.
#include "structure/main_loop.h"

#include "driver/run.h"

namespace qm {

void MainLoop::run() {
  run_.scanner.fetchItem();
  while (run_.scanner.endOfInputFlag != '1') {
    passItem();
    run_.scanner.fetchItem();
  }
  run_.console.display("END OF INPUT REACHED");
}

void MainLoop::recognizeDivision() {}

void MainLoop::passItem() { run_.formatter.formatOutputItem(); }

}  // namespace qm
