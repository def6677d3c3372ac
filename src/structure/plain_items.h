// The plain-item loop of the main processing: in the pass-through phase, the commonest items
// (separators, and area-B words that go out unchanged) are cut from the line and written
// straight into the hook table, exactly as the general path (fetchItem, then the formatter
// and the batcher) would send them. It can be switched off (RunOptions::fastPath); a test and
// the run fuzz target compare both ways.
#pragma once

#include <cstdint>

#include "format/format_table.h"
#include "output/batcher.h"
#include "output/formatter.h"
#include "scan/scanner.h"
#include "scan/sentence_state.h"
#include "scan/source_item.h"
#include "scan/source_reader.h"

namespace qm {

class PlainItems {
 public:
  PlainItems(Scanner& scanner, Batcher& batcher, Formatter& formatter, const FormatTable& format,
             const SourceReader& reader, SourceItem& item, SentenceState& sentence);

  // With the formatter at Normal and the scanner in a line: fetches and passes plain items
  // until one that is not plain. Returns true when the item has been fetched as fetchItem
  // fetches it (a line break or the end of input, at the start of a line); false when the
  // general path is to fetch the next item (over the item as it is: its fetch sets every
  // field anew but the Mark).
  bool pass();

 private:
  template <bool kProcedure>
  bool passIn();  // pass(), in or outside the PROCEDURE DIVISION

  Scanner::LineCursor scanner_;
  Batcher::DirectEntries batcher_;
  Formatter::PlainItemRules formatter_;
  Formatter& passItem_;  // the general path, for a comma or semicolon among plain items
  FormatTable::PlainLookup format_;
  const SourceReader& reader_;
  SourceItem& item_;
  SentenceState& sentence_;
};

}  // namespace qm
