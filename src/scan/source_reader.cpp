// STUB: to be replaced by the source reader.
#include "scan/source_reader.h"

#include <cstring>

#include "driver/run.h"

namespace qm {

SourceReader::SourceReader(Run& run) : run_(run) {
  std::memset(lineBuffer, ' ', sizeof lineBuffer);
  std::memset(record_, ' ', sizeof record_);
}

void SourceReader::open(std::string_view nameField) {
  if (!file_.open(run_.files, nameField)) missingFileError(run_);
}

void SourceReader::close() { file_.close(); }

bool SourceReader::readLogicalLine() { return false; }

void SourceReader::readSourceRecord() {}

LineKind SourceReader::classify() const { return LineKind::Ordinary; }

}  // namespace qm
