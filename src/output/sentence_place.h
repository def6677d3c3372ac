// Where the sentence that the hook now receives stands in the source, for the console lines
// of the hooks that name a file and a line.
#pragma once

#include <cstdint>
#include <string_view>

#include "output/batcher.h"
#include "runtime/files.h"
#include "scan/source_stages.h"

namespace qm {

class SentencePlace {
 public:
  // `sourceFileName` is the name field the source was opened under; it may be filled later.
  SentencePlace(const Batcher& batcher, const SourceStages& stages, std::string_view sourceFileName)
      : batcher_(batcher), stages_(stages), sourceFileName_(sourceFileName) {}

  // The line on which the sentence's first item was scanned, in the copybook it comes from
  // when it comes from one.
  SourcePosition now() const { return of(batcher_.batchRecord()); }
  // The place of the record that the reader counted as `record` (SourceReader::lineCount):
  // through the front stages, the record's own file and its line there.
  SourcePosition of(std::uint32_t record) const {
    if (stages_.active()) return stages_.position(record);
    return {FileSystem::nameOf(sourceFileName_), record};
  }

 private:
  const Batcher& batcher_;
  const SourceStages& stages_;
  std::string_view sourceFileName_;
};

}  // namespace qm
