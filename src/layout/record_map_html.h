// The record map page (--html FILE): one self-contained HTML page (no network, no other
// file) with every record: a table of its items, the same as the listing, and a byte map
// drawn from the table by the page's script. Each table row carries the item's values as
// data attributes (path, start, size, ...), and so does every box of the map.
#pragma once

#include <string>
#include <string_view>

#include "layout/record_view.h"
#include "runtime/files.h"

namespace qm::layout {

// The byte map's rows: the record's own items in row 0; each REDEFINES alternative and each
// level-66 entry, with its members, in a row of its own; an item whose bytes would overlap
// another box of its row (a compiler's quirk, a malformed entry) in a further row. Sets every
// item's `row`, and `band`, a group's depth below the item that opened its row.
void assignMapRows(RecordView& view);

// The page's parts, in the order they are written.
void appendPageHead(std::string_view source, std::string_view rules, std::string& out);
void appendRecordSection(const RecordView& view, int number, std::string& out);
void appendPageTail(int records, std::string& out);

// Text for HTML content and attribute values: markup characters as entities, bytes outside
// ASCII as the Latin-1 characters they are taken for (as the JSON export does), control
// characters as "?".
void appendHtml(std::string& out, std::string_view text);

// The page's style sheet and script (record_map_assets.cpp).
extern const std::string_view kRecordMapStyle;
extern const std::string_view kRecordMapScript;

class RecordMapPage {
 public:
  bool open(const FileSystem& fs, const std::string& name, std::string_view source,
            std::string_view rules);  // false: the file cannot be created
  bool isOpen() const { return file_.isOpen(); }
  // Assigns the record's map rows and writes its section.
  void record(RecordView& view);
  void close();  // finishes the page; safe to call again
  bool failed() const { return file_.failed(); }
  const std::string& name() const { return name_; }

 private:
  OutputFile file_;
  std::string name_;
  std::string buf_;  // one record at a time, reused
  int records_ = 0;
};

}  // namespace qm::layout
