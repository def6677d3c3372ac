// Records for the listing and the page built directly, item by item, as the layout builder's
// rows would give them.
#pragma once

#include <string>
#include <vector>

#include "layout/record_view.h"

namespace qmtest {

struct ViewRow {
  std::string level;
  std::string name;
  int parent;  // -1 for the record's own entry
  std::int64_t start;
  std::int64_t size;
  std::int64_t occurs = 0;
  std::int64_t slack = 0;
  std::string redefines = "";
  std::string kind = "character";
  std::string usage = "DISPLAY";
  std::string picture = "";
};

// A record of `items`; every entry from `file` (an index into `files`), line 10 onwards.
inline qm::layout::RecordView viewOf(const std::vector<ViewRow>& items,
                                     const std::vector<std::string>* files = nullptr,
                                     int file = -1) {
  qm::layout::RecordView v;
  v.name = items.empty() ? "" : items[0].name;
  v.size = items.empty() ? 0 : items[0].size;
  v.count = static_cast<int>(items.size());
  v.files = files;
  v.mainFile = "PROG.CBL";
  v.rules = "classic";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ViewRow& s = items[i];
    qm::layout::ViewItem it;
    it.level = s.level;
    it.name = s.name;
    it.path = s.name;
    it.kind = s.kind;
    it.usage = s.usage;
    it.picture = s.picture;
    it.redefines = s.redefines;
    it.start = s.start;
    it.offset = s.start - 1;
    it.size = s.size;
    it.occurs = s.occurs;
    it.slack = s.slack;
    it.parent = s.parent;
    if (s.parent >= 0) {
      it.depth = v.items[static_cast<std::size_t>(s.parent)].depth + 1;
      it.path += " OF " + v.items[static_cast<std::size_t>(s.parent)].path;
      v.items[static_cast<std::size_t>(s.parent)].group = true;
    }
    it.file = file;
    it.line = static_cast<unsigned>(10 + i);
    v.items.push_back(it);
  }
  return v;
}

}  // namespace qmtest
