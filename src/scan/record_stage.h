// A record stage in front of the source reader that also tells where each record it gives
// comes from, so that a console line about a sentence can name the copybook and its line.
#pragma once

#include <cstdint>

#include "scan/source_reader.h"

namespace qm {

// A record's place: a file the stages read (by its index in their table of names) and the
// record's line in that file, from 1.
struct Origin {
  std::uint32_t file = 0;
  std::uint32_t line = 0;
};

class RecordStage : public RecordSource {
 public:
  // Where the record that readRecord() gave last comes from.
  virtual Origin origin() const = 0;
};

}  // namespace qm
