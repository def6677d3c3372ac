// The record layout listing (--listing FILE, "-" for standard output): plain text with LF line
// ends, one line per item in columns that fit 132 characters, a header per record. The same
// input gives the same bytes, so that listings can be compared with diff.
#pragma once

#include <string>
#include <string_view>

#include "layout/record_view.h"
#include "runtime/files.h"

namespace qm::layout {

struct LayoutContext;

inline constexpr std::size_t kListingWidth = 132;

// The listing's first line.
void appendListingTitle(std::string_view source, std::string_view rules, std::string& out);
// One record: a blank line, its header and notes, the column headings and a line per item.
void appendRecordListing(const RecordView& view, std::string& out);
// After the last record when there was none.
inline constexpr std::string_view kNoRecordLine = "NO RECORD LAID OUT\n";

class LayoutListing {
 public:
  // `name` "-": the console. False when the file cannot be created.
  bool open(LayoutContext& ctx, const std::string& name, std::string_view source, std::string_view rules);
  bool isOpen() const { return open_; }
  void record(const RecordView& view);
  void close();  // safe to call again
  bool failed() const { return file_.failed(); }
  const std::string& name() const { return name_; }

 private:
  void write(std::string_view text);  // whole lines

  bool open_ = false;
  bool any_ = false;  // a record was written
  LayoutContext* console_ = nullptr;  // set when the listing goes to the console
  OutputFile file_;
  std::string name_;
  std::string buf_;  // one record at a time, reused
};

}  // namespace qm::layout
