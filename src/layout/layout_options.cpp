#include "layout/layout_options.h"

#include <algorithm>
#include <cstring>

#include "layout/layout_context.h"
#include "layout/record_sink.h"
#include "runtime/bytes.h"
#include "runtime/modules.h"

namespace qm::layout {

namespace {

// The table's kind code for an item laid out by the compiler rules; FLOAT, INDEX and POINTER
// items get codes of their own ("F", "I", "A").
char kindCode(const ItemPlacement& p, bool sync) {
  switch (p.cls) {
    case ItemClass::Group: return 'G';
    case ItemClass::Character: return 'C';
    case ItemClass::Numeric: return 'D';
    case ItemClass::Binary: return sync ? 'S' : 'B';
    case ItemClass::Packed: return 'P';
    case ItemClass::Float: return 'F';
    case ItemClass::Index: return 'I';
    case ItemClass::Pointer: return 'A';
  }
  return 'G';
}

// The usage an item of the classic kind `kind` is stored by.
Usage usageOfKind(char kind) {
  switch (kind) {
    case 'B':
    case 'S': return Usage::Binary;
    case 'P': return Usage::Packed;
    case 'F': return Usage::Float;
    case 'I': return Usage::Index;
    case 'A': return Usage::Pointer;
    default: return Usage::Display;
  }
}

ItemClass classOfCode(char kind) {
  switch (kind) {
    case 'C': return ItemClass::Character;
    case 'D': return ItemClass::Numeric;
    case 'B':
    case 'S': return ItemClass::Binary;
    case 'P': return ItemClass::Packed;
    case 'F': return ItemClass::Float;
    case 'I': return ItemClass::Index;
    case 'A': return ItemClass::Pointer;
    default: return ItemClass::Group;
  }
}

}  // namespace

void LayoutOptions::begin(LayoutContext& ctx) {
  started_ = true;
  ctx_ = &ctx;
  if (!layoutRulesByName(ctx.settings.rules, rules_)) rules_ = LayoutRules::Classic;
  const bool exporting = !ctx.settings.jsonFile.empty() || !ctx.settings.csvFile.empty();
  sink_ = ctx.settings.recordSink;
  // The listing and the page.
  const std::string viewFailed = views_.open(ctx, layoutRulesName(rules_));
  if (!viewFailed.empty()) fileWriteError(ctx.console, viewFailed);
  describing_ = rules_ != LayoutRules::Classic || exporting || sink_ || views_.active();
  feeding_ = exporting || views_.active();
  if (describing_) {
    layout_ = std::make_unique<RecordLayout>();
    layout_->setConstants(constants_);
  }
  if (!exporting) return;
  const std::string failed =
      export_.open(ctx.files, ctx.settings.jsonFile, ctx.settings.csvFile, layoutRulesName(rules_));
  if (!failed.empty()) fileWriteError(ctx.console, failed);
}

void LayoutOptions::describe(LayoutContext& ctx, RecordNotes& notes, int index, const char* const* words,
                             int count) {
  if (views_.active()) views_.entryArrived(*ctx_, index);  // the listing and the page
  if (index == 0) layout_->clear();
  if (index != layout_->count()) return;  // out of step: nothing is described for this one
  const int n = std::min(count, kMaxItems);
  for (int i = 0; i < n; ++i) words_[i] = trimmed(words[i], kWordWidth);
  ItemDescription d;
  describeEntry(std::span<const std::string_view>(words_, static_cast<std::size_t>(n)), d);
  layout_->add(d);
  if (rules_ == LayoutRules::Classic) return;  // the builder's general sizing reports
  PictureFacts facts;
  if (d.hasPicture) facts = pictureFacts(d.picture.view(), constants_);
  EntryProblem problems[8];
  const int found = entryProblems(rules_, d, d.hasPicture ? &facts : nullptr, problems, 8);
  for (int i = 0; i < found; ++i) warnEntry(ctx, &notes, d.name.view(), problems[i].text);
}

bool LayoutOptions::apply(LayoutTable& table, bool exact) {
  if (!describing_ || layout_->count() != table.itemCount) return exact;
  if (rules_ == LayoutRules::Classic) {
    layout_->resolve();  // names for the export
    return exact;
  }
  layout_->layOut(rules_);
  table.slackAfter = false;
  for (int i = 0; i < table.itemCount; ++i) {
    LayoutEntry& e = table.entries[i];
    const ItemDescription& d = layout_->item(i);
    const ItemPlacement& p = layout_->placement(i);
    e.kind = kindCode(p, d.sync);
    e.text[field::ItemKind] = e.kind;
    table.extraOf(e).usage = p.usage;
    e.size = p.size;
    e.firstStart = e.currentStart = p.offset + 1;
    e.slack = p.slack;
    table.extra[i].slackAfter = p.slackAfter;
    if (p.slackAfter > 0) {
      e.memberEnd = layout_->subtreeEnd(i);  // where the report shows it
      table.slackAfter = true;
    }
    e.placed = true;
    if (e.hasOccurs && d.occursMax > 0) {
      e.occurs = d.occursMax;
      putDigits(e.text + field::OccursCount, 5, e.occurs);
    }
    // An entry that names no item ("05 COMP-1 SYNC") is a FILLER.
    if (d.name.view() == "FILLER") putText(e.text + field::DataName, kWordWidth, "FILLER");
    putDigits(e.text + field::ItemSize, 5, e.size);
    putDigits(e.text + field::FirstStart, 5, e.firstStart);
    putDigits(e.text + field::CurrentStart, 5, e.currentStart);
    putDigits(e.text + field::SlackBytes, 5, e.slack);
  }
  return exact && layout_->exact();
}

bool LayoutOptions::renamesFound(const LayoutTable& table, int index) const {
  if (rules_ == LayoutRules::Classic || layout_->count() != table.itemCount || index >= layout_->count())
    return true;
  return layout_->renamesFound(index);
}

bool LayoutOptions::toldSink(const LayoutTable& table, bool exact, const RecordNotes& notes) {
  if (!sink_) return false;
  // A table that overflowed is not described in full: the sink is told so by no layout.
  const bool described = describing_ && layout_->count() == table.itemCount;
  sink_->structureLaidOut(table, described ? layout_.get() : nullptr, exact, notes);
  return true;
}

void LayoutOptions::finish(LayoutContext& ctx) {
  views_.close();  // the listing and the page
  std::string failed = views_.failedFile();
  if (!failed.empty()) fileWriteError(ctx.console, failed);
  if (!export_.active()) return;
  export_.close();
  failed = export_.failedFile();
  if (!failed.empty()) fileWriteError(ctx.console, failed);
}

void LayoutOptions::exportItems(LayoutContext& ctx, const LayoutTable& table, const RecordNotes& notes) {
  const bool viewing = views_.active();  // the listing and the page
  if ((!export_.active() && !viewing) || table.itemCount == 0) return;
  const bool described = layout_->count() == table.itemCount;
  const std::string_view record = trimmed(table.entries[0].dataName(), kWordWidth);
  export_.beginRecord(record, table.entries[0].size, notes);
  if (viewing) views_.beginRecord(record, table.entries[0].size, notes);
  for (int i = 0; i < table.itemCount; ++i) {
    const LayoutEntry& e = table.entries[i];
    ExportRow r;
    r.record = record;
    r.level = std::string_view(e.text + field::Level, 2);
    r.name = trimmed(e.dataName(), kWordWidth);
    if (isWordAnyCase(r.name.data(), r.name.size(), "PIC") ||
        isWordAnyCase(r.name.data(), r.name.size(), "PICTURE"))
      r.name = "FILLER";  // as the report prints it, in any case
    // The path: this item's name as the report shows it, then its groups.
    std::size_t len = std::min(r.name.size(), sizeof path_);
    std::memcpy(path_, r.name.data(), len);
    if (described && layout_->placement(i).parent >= 0) {
      static constexpr char kOf[] = " OF ";
      if (len + 4 < sizeof path_) {
        std::memcpy(path_ + len, kOf, 4);
        len += 4;
        len += layout_->qualifiedPath(layout_->placement(i).parent, path_ + len, sizeof path_ - len);
      }
    }
    r.path = std::string_view(path_, len);
    const ItemClass cls = classOfCode(e.kind);
    r.kind = kindName(cls);
    r.type = typeText(cls);
    // The usage the item is stored by: the one the sizing found, else the one its kind names.
    const Usage usage = table.usage(i);
    r.usage = usageName(usage != Usage::Unset ? usage : usageOfKind(e.kind));
    if (described) {
      const ItemDescription& d = layout_->item(i);
      if (d.hasPicture) r.picture = d.picture.view();
      r.dependingOn = d.dependingOn.view();
      r.redefines = d.redefines.view();
    }
    r.start = std::max<std::int64_t>(e.firstStart, 1);  // 0: an entry never placed
    r.offset = r.start - 1;
    r.size = e.size;
    r.occurs = e.hasOccurs ? e.occurs : 0;
    r.slack = e.slack;
    r.slackAfter = table.extraUsed ? table.extra[i].slackAfter : 0;
    export_.item(r);
    if (viewing)
      views_.item(r, described ? ViewExtras{layout_->placement(i).parent, layout_->item(i).occursMin}
                               : ViewExtras{});
  }
  export_.endRecord();
  if (viewing) views_.endRecord();
  std::string failed = export_.failedFile();
  if (failed.empty()) failed = views_.failedFile();
  if (!failed.empty()) fileWriteError(ctx.console, failed);
}

}  // namespace qm::layout
