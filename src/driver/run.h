// One run of QUILLMAP: every module's storage, owned together, set up at the start of the
// run and kept until its end. Nothing is global, so many runs can share one process.
#pragma once

#include <memory>
#include <string>

#include "diagnostics/diagnostics.h"
#include "driver/options.h"
#include "driver/run_modules.h"
#include "format/format_table.h"
#include "layout/layout_context.h"
#include "layout/pthook.h"
#include "output/batcher.h"
#include "output/formatter.h"
#include "hooks/hookdump.h"
#include "output/sentence_place.h"
#include "hooks/srchook.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/modules.h"
#include "runtime/run_notes.h"
#include "scan/scanner.h"
#include "scan/sentence_state.h"
#include "scan/source_item.h"
#include "scan/source_reader.h"
#include "scan/source_stages.h"
#include "structure/emitter.h"
#include "structure/main_loop.h"
#include "structure/procedures.h"
#include "structure/structures.h"

namespace qm {

class Run {
 public:
  Run(const RunOptions& options, Console& console, FileSystem& files);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
  ~Run();

  // Carries the run from the banner to its end; returns the exit status.
  int execute();
  // Ends the run from anywhere: unwinds to execute(), which closes every file and puts every
  // output in place.
  [[noreturn]] void end(int code) { throw RunEnd{code}; }
  // Ends the run after an error: every output file is left as it was before the run.
  [[noreturn]] void fail(int code) { throw RunEnd{code, true}; }

  // Where the sentence that the hook now receives stands in the source, for the console lines
  // of the hooks that name a file and a line: the line on which its first item was scanned, in
  // the copybook it comes from when it comes from one.
  SourcePosition sentencePosition() const { return place.now(); }
  // The place of the record that the reader counted as `record` (SourceReader::lineCount).
  SourcePosition recordPosition(std::uint32_t record) const { return place.of(record); }

  RunOptions options;
  Console& console;
  FileSystem& files;
  RunModules modules;  // call by name, the system's modules bound to this run's objects
  int returnCode = 0;
  RunNotes notes;  // what the front stages left unexpanded; the closing counts
  char sourceFileName[40];
  std::string vocabularyFile = "STRTABLE.TXT";  // the file the format table is loaded from

  // The main module. Each stage is given the others it uses when it is constructed, in the
  // order of these members (a stage may be given one constructed after it: it is not used
  // before the run starts).
  SourceItem item;
  SentenceState sentence;  // what the stages share about the sentence under way
  SourceReader reader;
  SourceStages sourceStages;  // COPY expansion and the like, in front of the reader
  Scanner scanner;
  FormatTable format;
  Diagnostics diagnostics;
  MainLoop mainLoop;
  Emitter emitter;
  Procedures procedures;
  Structures structures;
  Formatter formatter;
  Batcher batcher;
  SentencePlace place;  // where the sentence the hook receives stands

  // Modules called by name, and what the layout builder uses of the run.
  layout::LayoutContext layoutContext;
  std::unique_ptr<PtHookState, PtHookStateDeleter> pthook;
  HookDumpState hookdump;
  std::unique_ptr<SrcHookState, SrcHookStateDeleter> srchook;

 private:
  std::string findVocabulary() const;
  void checkOutputs();
  int commitOutputs(int code);
  void closeFiles();
};

}  // namespace qm
