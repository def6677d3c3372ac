// Machine-readable record layouts: every laid-out item of every structure as JSON (described by
// docs/layout.schema.json) and as CSV, written as the run goes: each structure is written when
// it is complete, and close() finishes the JSON document, also when the run ends early.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "layout/record_notes.h"
#include "runtime/files.h"

namespace qm {

// One item as both formats show it. Text fields are empty when the item has no such value;
// `occurs` is 0 when the item has no OCCURS clause.
struct ExportRow {
  std::string_view record;      // the structure's name (its 01 item)
  std::string_view level;       // "01", "05", "66" ...
  std::string_view name;
  std::string_view path;        // "A OF G OF REC"
  std::string_view kind;        // "group", "character", "numeric", "binary", "packed", ...
  std::string_view type;        // the report's TYPE text ("" for packed decimal)
  std::string_view usage;       // "DISPLAY", "BINARY", "PACKED-DECIMAL" ...
  std::string_view picture;
  std::string_view dependingOn;
  std::string_view redefines;
  std::int64_t start = 1;       // 1-based
  std::int64_t offset = 0;      // 0-based
  std::int64_t size = 0;        // one occurrence
  std::int64_t occurs = 0;
  std::int64_t slack = 0;       // padding bytes just before the item
  std::int64_t slackAfter = 0;  // padding at the end of each occurrence (a group of a table)
};

class LayoutExport {
 public:
  LayoutExport() = default;
  LayoutExport(const LayoutExport&) = delete;
  LayoutExport& operator=(const LayoutExport&) = delete;
  ~LayoutExport() { close(); }

  // Creates the files that are named (an empty name: that format is not written). Returns the
  // name of a file that could not be created, or "" when all is well.
  std::string open(const FileSystem& fs, const std::string& jsonName, const std::string& csvName,
                   std::string_view rules);
  bool active() const { return json_.isOpen() || csv_.isOpen(); }

  // A record and what made it incomplete (no notes: it is complete).
  void beginRecord(std::string_view name, std::int64_t size, const layout::RecordNotes& notes);
  void item(const ExportRow& row);
  void endRecord();
  // Ends an open record and the JSON document, and closes both files (safe to call again).
  void close();
  // The name of a file that failed on writing, or "".
  std::string failedFile() const;

 private:
  void jsonString(std::string_view text);
  void jsonOptional(std::string_view text);
  void csvField(std::string_view text);
  void number(std::int64_t value);

  OutputFile json_;
  OutputFile csv_;
  std::string jsonName_;
  std::string csvName_;
  std::string buf_;  // one line at a time, reused
  std::string csvRecord_;  // the record's complete and notes fields, for each of its lines
  bool inRecord_ = false;
  bool firstRecord_ = true;
  bool firstItem_ = true;
};

}  // namespace qm
