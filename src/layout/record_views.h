// The listing (--listing) and the page (--html), fed with each completed record. With neither
// option given it is not active and nothing here runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_export.h"
#include "layout/layout_table.h"
#include "layout/listing.h"
#include "layout/record_map_html.h"
#include "layout/record_notes.h"
#include "layout/record_view.h"

namespace qm::layout {

struct LayoutContext;

class RecordViews {
 public:
  // Opens the outputs that the run's options name. Returns the name of one that could not be
  // created, or "".
  std::string open(LayoutContext& ctx, std::string_view rules);
  bool active() const { return active_; }

  // The entry stored as table entry `index` has arrived: where it stands in the source.
  void entryArrived(const LayoutContext& ctx, int index);

  void beginRecord(std::string_view name, std::int64_t size, const RecordNotes& notes);
  void item(const ExportRow& row, const ViewExtras& extras);
  // Both outputs get the record.
  void endRecord();
  // Finishes and closes both outputs (safe to call again).
  void close();
  // The name of an output that failed on writing, or "".
  std::string failedFile() const;

 private:
  // Set for every entry as it arrives (open() clears them all, so that a run without the
  // listing and the page never pays for them).
  struct Position {
    int file;
    unsigned line;
  };

  bool active_ = false;
  std::string mainFile_;
  std::string rules_;
  std::vector<std::string> files_;  // every source file named so far in the run
  Position positions_[kMaxItems];   // of the entries of the record being collected
  RecordView view_;
  LayoutListing listing_;
  RecordMapPage page_;
};

}  // namespace qm::layout
