// STUB: to be replaced by the item scanner.
#include "scan/scanner.h"

#include <cstring>

#include "driver/run.h"

namespace qm {

Scanner::Scanner(Run& run) : run_(run) { std::memset(pendingLabel, ' ', sizeof pendingLabel); }

void Scanner::fetchItem() {
  run_.item.subtype = ' ';
  scanItem();
}

void Scanner::scanItem() {
  if (state == ScannerState::Ended) endOfInputFlag = '1';
  state = ScannerState::Ended;
  run_.item.type = '$';
}

void Scanner::classifyItem() {}

}  // namespace qm
