// --copybook: the source is a bare copybook, DATA DIVISION text without division headers.
// When its first entry is not an 01 level (copybooks that start at 05 or 10), this record
// stage puts an 01 level named after the file in front of it.
#pragma once

#include <string>
#include <vector>

#include "scan/fixed_text.h"
#include "scan/source_reader.h"

namespace qm {

class Run;

class CopybookMode : public RecordSource {
 public:
  explicit CopybookMode(Run& run) : run_(run) {}

  // `fileName`: the source as opened; the 01 level is named after it.
  void attach(RecordSource* upstream, const std::string& fileName);
  bool readRecord(char* record) override;

  // The record name for a file: its name without folder and extension, in upper case, with
  // characters that a COBOL word cannot hold made hyphens (CUSTREC.cpy gives CUSTREC).
  static std::string recordName(const std::string& fileName);

 private:
  void lookForFirstEntry();

  Run& run_;
  RecordSource* upstream_ = nullptr;
  std::string fileName_;
  bool looked_ = false;
  std::vector<fixed::Record> held_;  // the records up to the first entry
  std::size_t next_ = 0;
};

}  // namespace qm
