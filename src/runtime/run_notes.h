// What a run could not take in as written, kept so that no loss goes unsaid.
//
// A front stage that leaves a statement unexpanded (a copybook or SQL member not found, a COPY
// statement not understood, an expansion past its limit) notes it here when it meets it; the
// statement itself stays in the source. The record layout builder, when that statement reaches
// it, takes the note and marks the record concerned as incomplete. The counts sum the run up
// in its closing console line.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace qm {

struct SourceNote {
  std::string copybook;  // the text-name the statement names (as written)
  std::string file;      // the file that holds the statement
  unsigned line = 0;     // the statement's first line in that file, from 1
  std::string reason;    // as the console says it: "COPYBOOK CUSTREC NOT FOUND"
};

class RunNotes {
 public:
  // Notes kept at one time; a hook that takes none (HOOKDUMP, SRCHOOK) leaves them to pile
  // up, so the oldest go first.
  static constexpr std::size_t kMaxPending = 1000;

  // A statement left unexpanded in the source.
  void unexpanded(SourceNote note) {
    if (pending_.size() == kMaxPending) pending_.pop_front();
    pending_.push_back(std::move(note));
  }
  // Takes the oldest note of an unexpanded statement that names `copybook` (compared without
  // regard to case); false when there is none.
  bool take(std::string_view copybook, SourceNote& out) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (!sameName(it->copybook, copybook)) continue;
      out = std::move(*it);
      pending_.erase(it);
      return true;
    }
    return false;
  }
  std::size_t pending() const { return pending_.size(); }

  // For the closing line.
  unsigned copybooksExpanded = 0;  // COPY and EXEC SQL INCLUDE statements expanded
  unsigned copybooksMissing = 0;   // ... left unexpanded, whatever the reason
  unsigned warnings = 0;           // console lines that tell of an assumption or a loss
  unsigned recordsLaidOut = 0;
  unsigned recordsIncomplete = 0;

 private:
  static bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
      if (x != y) return false;
    }
    return true;
  }
  std::deque<SourceNote> pending_;
};

}  // namespace qm
