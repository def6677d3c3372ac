// What is known to be wrong or missing in one record: whether it is complete and why not.
// The record layout builder fills it while the record is collected; the listing and the page
// show it in the record's header.
#pragma once

#include <string>
#include <vector>

namespace qm::layout {

struct RecordNote {
  std::string file;    // the file that holds the statement concerned
  unsigned line = 0;   // its line in that file, from 1 (0: not known)
  std::string reason;  // as the console says it: "COPYBOOK CUSTREC NOT FOUND"
};

struct RecordNotes {
  bool complete = true;  // false: the record lost text (a copybook not found, an entry cut)
  std::vector<RecordNote> notes;

  void clear() {
    complete = true;
    notes.clear();  // keeps its storage for the next record
  }
};

}  // namespace qm::layout
