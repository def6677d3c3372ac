#include "layout/record_notes.h"

#include "layout/layout_context.h"

namespace qm::layout {

void RecordNotes::add(std::string_view file, unsigned line, std::string_view reason) {
  if (count_ == kMaxNotes) {
    ++more_;
    return;
  }
  RecordNote& n = notes_[count_++];
  n.file.assign(file);
  n.line = line;
  n.reason.assign(reason);
}

void RecordNotes::take(RecordNotes& other) {
  for (int i = 0; i < other.count_; ++i) {
    const RecordNote& n = other.notes_[i];
    add(n.file, n.line, n.reason);
  }
  more_ += other.more_;
  other.clear();
}

void warnEntry(LayoutContext& ctx, RecordNotes* notes, std::string_view item, std::string_view what,
               const SourcePosition& where) {
  std::string line(what);
  line += " - ";
  line += item;
  line += " AT LINE ";
  line += std::to_string(where.line);
  line += " OF ";
  line += where.file;
  ctx.console.display(line);
  ++ctx.notes.warnings;
  if (notes) {
    std::string reason(item);
    reason += ": ";
    reason += what;
    notes->add(where.file, where.line, reason);
  }
}

void warnEntry(LayoutContext& ctx, RecordNotes* notes, std::string_view item, std::string_view what) {
  warnEntry(ctx, notes, item, what, ctx.sentencePosition());
}

}  // namespace qm::layout
