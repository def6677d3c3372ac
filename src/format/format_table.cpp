// STUB: to be replaced by the format table.
#include "format/format_table.h"

#include "driver/run.h"

namespace qm {

FormatTable::FormatTable(Run& run) : run_(run) {}

void FormatTable::load() {
  InputFile file;
  if (!file.open(run_.files, "STRTABLE.TXT")) missingFileError(run_);
}

void FormatTable::lookUpFormat() {}
void FormatTable::reclassifyItem() {}
void FormatTable::addFormatEntry() {}
void FormatTable::storeFormatEntry(const char*, unsigned) {}
unsigned FormatTable::search() const { return 0; }

}  // namespace qm
