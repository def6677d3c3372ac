// --copybook: the source is a bare copybook, DATA DIVISION text without division headers.
// When its first entry is not an 01 level (copybooks that start at 05 or 10), this record
// stage puts an 01 level named after the file in front of it. The comment lines before the
// first entry are held back until it is known (at most kMaxHeld of them; past that they go
// on as they come).
#pragma once

#include <string>
#include <vector>

#include "scan/fixed_text.h"
#include "scan/record_stage.h"

namespace qm {

class Console;

class CopybookMode : public RecordStage {
 public:
  static constexpr std::size_t kMaxHeld = 1000;

  explicit CopybookMode(Console& console) : console_(console) {}

  // `fileName`: the source as opened; the 01 level is named after it.
  void attach(RecordStage* upstream, const std::string& fileName);
  bool readRecord(char* record) override;
  Origin origin() const override { return origin_; }

  // The record name for a file: its name without folder and extension, in upper case, with
  // characters that a COBOL word cannot hold made hyphens (CUSTREC.cpy gives CUSTREC).
  static std::string recordName(const std::string& fileName);

 private:
  bool lookForFirstEntry();

  Console& console_;
  RecordStage* upstream_ = nullptr;
  std::string fileName_;
  bool decided_ = false;  // the first entry has been seen
  // The records up to the first entry, with their origins, and the next to give.
  std::vector<fixed::Record> held_;
  std::vector<Origin> heldOrigins_;
  std::size_t next_ = 0;
  Origin origin_;
};

}  // namespace qm
