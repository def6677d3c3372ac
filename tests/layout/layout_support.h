// Test helpers of the record layout builder: layout tables built directly, and PTHOOK fed
// with hook-table batches made from sentences the way the scanner and formatter make them.
#pragma once

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "layout/layout_table.h"
#include "output/hook_table.h"
#include "runtime/bytes.h"

namespace qmtest {

// One entry of a layout table: kind G, C, D, B, P or S; size for elementary items.
struct Item {
  Item(int level_, std::string name_, char kind_ = 'G', std::int64_t size_ = 0,
       std::int64_t occurs_ = 0, std::string redefines_ = "")
      : level(level_), name(std::move(name_)), kind(kind_), size(size_), occurs(occurs_),
        redefines(std::move(redefines_)) {}
  int level;
  std::string name;
  char kind;
  std::int64_t size;
  std::int64_t occurs;
  std::string redefines;
};

inline std::unique_ptr<qm::layout::LayoutTable> tableOf(const std::vector<Item>& items) {
  auto t = std::make_unique<qm::layout::LayoutTable>();
  for (const Item& it : items) {
    qm::layout::LayoutItem li;
    li.clear();
    qm::layout::putDigits(li.text + qm::layout::field::Level, 2, it.level);
    qm::putText(li.text + qm::layout::field::DataName, 30, it.name);
    li.text[qm::layout::field::ItemKind] = it.kind;
    li.level = it.level;
    li.size = it.size;
    li.occurs = it.occurs;
    li.hasOccurs = it.occurs > 0;
    li.redefines = !it.redefines.empty();
    li.text[qm::layout::field::RedefinesFlag] = li.redefines ? 'Y' : 'N';
    if (li.redefines) qm::putText(li.text + qm::layout::field::ObjectName, 30, it.redefines);
    t->add(li);
  }
  return t;
}

// Start and size of entry i, 0-based.
struct Placed {
  std::int64_t start, size;
  bool operator==(const Placed&) const = default;
};
inline Placed at(const qm::layout::LayoutTable& t, int i) {
  return {t.entries[i].firstStart, t.entries[i].size};
}

// Words that the vocabulary marks as verbs in these tests.
inline bool isTestVerb(const std::string& w) {
  for (const char* v : {"MOVE", "DISPLAY", "STOP", "PERFORM", "OPEN", "ADD"})
    if (w == v) return true;
  return false;
}

// A run whose hook is PTHOOK, fed batch by batch. send("05 A PIC X(5)") delivers one
// sentence without its full stop as a line of its own arrives: a separator, the level number
// (Type "W", Subtype "L"), then a separator before every further word.
class HookFeed {
 public:
  HookFeed() : files_(&mem_), console_(in_, out_, true) {
    run_ = std::make_unique<qm::Run>(qm::RunOptions{}, console_, files_);
  }

  // Returns false when the hook ended the run (the return code is then in endCode).
  bool send(const std::string& sentence) {
    qm::HookTable& t = table_;
    std::istringstream words(sentence);
    std::string w;
    std::uint32_t n = 0;
    bool first = true;
    while (words >> w) {
      put(t, ++n, " ", ' ', ' ');
      char type = w[0] == '"' ? 'L' : 'W';
      char sub = ' ';
      if (first && w.size() <= 2 && w.find_first_not_of("0123456789") == std::string::npos)
        sub = 'L';
      else if (isTestVerb(w))
        sub = 'V';
      put(t, ++n, w, type, sub);
      first = false;
    }
    t.setEntryCount(n);
    return call();
  }
  // A batch of exactly these entries, each "Type Subtype text".
  bool sendRaw(std::uint32_t count) {
    table_.setEntryCount(count);
    return call();
  }
  // The end of input as the batcher signals it after a full stop.
  bool sendEnd() {
    table_.entry(1)[13] = '$';
    table_.setEntryCount(1);
    return call();
  }

  static void put(qm::HookTable& t, std::uint32_t i, const std::string& text, char type,
                  char subtype) {
    unsigned char* e = t.entry(i);
    qm::putBigEndian(e, static_cast<std::uint32_t>(text.size()), 3);
    e[13] = static_cast<unsigned char>(type);
    e[14] = static_cast<unsigned char>(subtype);
    qm::putText(reinterpret_cast<char*>(e + 15), 80, text);
  }

  qm::HookTable& table() { return table_; }
  qm::Run& run() { return *run_; }
  std::string console() const { return out_.str(); }
  std::string file(const std::string& name) const {
    auto it = mem_.files.find(name);
    return it == mem_.files.end() ? std::string("<none>") : it->second;
  }
  bool hasFile(const std::string& name) const { return mem_.files.count(name) != 0; }
  int endCode = -1;

 private:
  bool call() {
    try {
      run_->returnCode = run_->modules.call("PTHOOK", {table_.bytes});
    } catch (const qm::RunEnd& end) {
      endCode = end.code;
      run_->pthook.reset();  // as the run's end does: the report file is closed
      return false;
    }
    return true;
  }

  qm::MemoryFiles mem_;
  qm::FileSystem files_;
  std::istringstream in_;
  std::ostringstream out_;
  qm::Console console_;
  std::unique_ptr<qm::Run> run_;
  qm::HookTable table_;
};

// A report line as RECTABLE.DAT holds it, from its columns.
inline std::string reportLine(const std::string& level, const std::string& name,
                              const std::string& type, const std::string& start,
                              const std::string& size, const std::string& occurs = "") {
  std::string l(79, ' ');
  auto right = [&](std::size_t last, const std::string& v) {
    l.replace(last - v.size(), v.size(), v);
  };
  l.replace(2, level.size(), level);
  l.replace(6, name.size(), name);
  l.replace(39, type.size(), type);
  right(55, start);
  right(65, size);
  if (!occurs.empty()) right(75, occurs);
  while (!l.empty() && l.back() == ' ') l.pop_back();
  return l;
}

// The whole report file: the heading block, then the lines (each LF, text, CR).
inline std::string headingBlock() {
  return "\f    RECORD LAYOUT PRINT\r\n\r\n"
         "LEVEL NAME                             TYPE      START     SIZE      OCCURS\r\n\r";
}
inline std::string reportOf(const std::vector<std::string>& lines) {
  std::string out = headingBlock();
  for (const std::string& l : lines) out += "\n" + l + "\r";
  return out;
}

}  // namespace qmtest
