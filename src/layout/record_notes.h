// What makes a record incomplete: text it lost (a copybook not expanded, an EXEC SQL INCLUDE,
// a REPLACE not applied, items past the 500-item table) or an entry the rules could only
// guess at. The record layout builder keeps the notes of the structure it is collecting; the
// console names the record after its size line, and JSON and CSV carry the notes.
#pragma once

#include <string>
#include <string_view>

namespace qm {
struct SourcePosition;
}

namespace qm::layout {

struct LayoutContext;

struct RecordNote {
  std::string file;
  unsigned line = 0;
  std::string reason;  // upper case, as the console says it
};

class RecordNotes {
 public:
  // Notes kept for one record; further ones are only counted.
  static constexpr int kMaxNotes = 64;

  void clear() {
    count_ = 0;
    more_ = 0;
  }
  void add(std::string_view file, unsigned line, std::string_view reason);
  bool complete() const { return count_ == 0; }
  int count() const { return count_; }
  int more() const { return more_; }  // notes past kMaxNotes
  const RecordNote& note(int i) const { return notes_[i]; }
  // Moves every note of `other` here and clears it.
  void take(RecordNotes& other);

 private:
  RecordNote notes_[kMaxNotes];
  int count_ = 0;
  int more_ = 0;
};

// One console line for an entry the rules cannot take as written:
// "<what> - <item> AT LINE <n> OF <file>", counted as a warning of the run; `notes` (when
// given) gets "<item>: <what>" at that place.
void warnEntry(LayoutContext& ctx, RecordNotes* notes, std::string_view item, std::string_view what,
               const SourcePosition& where);
// The same at the place of the sentence the hook now receives.
void warnEntry(LayoutContext& ctx, RecordNotes* notes, std::string_view item, std::string_view what);

}  // namespace qm::layout
