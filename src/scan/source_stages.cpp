#include "scan/source_stages.h"

#include "driver/run.h"

namespace qm {

void SourceStages::start() {
  const RunOptions& options = run_.options;
  if (options.copyPath.empty() && !options.copybook && !options.foldCase) return;
  copy.start(!options.copyPath.empty());
  top_ = &copy;
  if (options.foldCase) {
    fold.attach(top_);
    top_ = &fold;
  }
  if (options.copybook) {
    // The source is DATA DIVISION text from its first line on: the column-11 rule and the
    // rest behave as in a DATA DIVISION, and no division header is missed.
    run_.sentence.enterDivision('D');
    copybook.attach(top_, run_.reader.file().name());
    top_ = &copybook;
  }
  run_.reader.setRecordSource(top_);
}

}  // namespace qm
