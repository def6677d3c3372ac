#include "layout/record_views.h"

#include "layout/layout_context.h"

namespace qm::layout {

std::string RecordViews::open(LayoutContext& ctx, std::string_view rules) {
  close();
  const std::string& listing = ctx.settings.listingFile;
  const std::string& page = ctx.settings.htmlFile;
  active_ = !listing.empty() || !page.empty();
  if (!active_) return "";
  mainFile_ = FileSystem::nameOf(ctx.sourceFileName);
  rules_ = rules;
  files_.clear();
  for (Position& p : positions_) p = {-1, 0};
  if (!listing.empty() && !listing_.open(ctx, listing, mainFile_, rules_)) return listing;
  if (!page.empty() && !page_.open(ctx.files, page, mainFile_, rules_)) {
    listing_.close();
    return page;
  }
  return "";
}

void RecordViews::entryArrived(const LayoutContext& ctx, int index) {
  if (index < 0 || index >= kMaxItems) return;
  const SourcePosition where = ctx.sentencePosition();
  Position& p = positions_[index];
  p.line = where.line;
  // The files of a run are few: the program and its copybooks.
  p.file = -1;
  for (std::size_t i = files_.size(); i-- > 0;) {
    if (files_[i] == where.file) {
      p.file = static_cast<int>(i);
      break;
    }
  }
  if (p.file < 0) {
    p.file = static_cast<int>(files_.size());
    files_.push_back(where.file);
  }
}

void RecordViews::beginRecord(std::string_view name, std::int64_t size, const RecordNotes& notes) {
  view_.name.assign(name);
  view_.size = size;
  view_.notes = &notes;
  view_.count = 0;
  view_.files = &files_;
  view_.mainFile = mainFile_;
  view_.rules = rules_;
}

void RecordViews::item(const ExportRow& r, const ViewExtras& extras) {
  const int index = view_.count;
  if (index >= kMaxItems) return;
  if (view_.items.size() <= static_cast<std::size_t>(index)) view_.items.resize(static_cast<std::size_t>(index) + 1);
  ViewItem& it = view_.items[static_cast<std::size_t>(index)];
  it.level.assign(r.level);
  it.name.assign(r.name);
  it.path.assign(r.path);
  it.kind.assign(r.kind);
  it.type.assign(r.type);
  it.usage.assign(r.usage);
  it.picture.assign(r.picture);
  it.dependingOn.assign(r.dependingOn);
  it.redefines.assign(r.redefines);
  it.start = r.start;
  it.offset = r.offset;
  it.size = r.size;
  it.occurs = r.occurs;
  it.occursMin = extras.occursMin;
  it.slack = r.slack;
  it.parent = extras.parent >= 0 && extras.parent < index ? extras.parent : -1;
  it.depth = 0;
  it.group = false;
  if (it.parent >= 0) {
    ViewItem& parent = view_.items[static_cast<std::size_t>(it.parent)];
    it.depth = parent.depth + 1;
    parent.group = true;
  }
  it.file = positions_[index].file;
  it.line = positions_[index].line;
  it.row = 0;
  it.band = 0;
  view_.count = index + 1;
}

void RecordViews::endRecord() {
  listing_.record(view_);
  page_.record(view_);
}

void RecordViews::close() {
  listing_.close();
  page_.close();
}

std::string RecordViews::failedFile() const {
  if (listing_.failed()) return listing_.name();
  if (page_.failed()) return page_.name();
  return "";
}

}  // namespace qm::layout
