// What the layout builder uses of the run, each collaborator by name: set up by the run with
// the builder's storage, and handed to the parts of the builder that need it.
#pragma once

#include <string>
#include <string_view>

#include "output/sentence_place.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/modules.h"
#include "runtime/run_notes.h"
#include "scan/sentence_state.h"

namespace qm::layout {

class RecordSink;

// The values of the run's options that the builder reads.
struct LayoutSettings {
  std::string rules = "classic";  // --rules
  std::string jsonFile;           // --json
  std::string csvFile;            // --csv
  std::string listingFile;        // --listing ("-": standard output)
  std::string htmlFile;           // --html
  bool copyPathGiven = false;     // -I: COPY expansion is on
  bool fastPath = true;           // the picture cache
  RecordSink* recordSink = nullptr;
};

struct LayoutContext {
  Console& console;
  FileSystem& files;
  RunNotes& notes;                 // the warnings and the closing counts
  Modules& modules;                // COBPIC, called by name
  int& returnCode;                 // the run's, which a call by name sets
  const SentenceState& sentence;   // the division the sentence is in
  const SentencePlace& place;      // where the sentence received stands
  std::string_view sourceFileName; // the name field the source was opened under
  LayoutSettings settings;

  SourcePosition sentencePosition() const { return place.now(); }
};

}  // namespace qm::layout
