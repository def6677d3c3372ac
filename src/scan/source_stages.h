// The record stages that can stand in front of the source reader: COPY expansion (with
// REPLACE and the tab check), case folding and the bare-copybook mode, chained in that order
// when the options ask for them. Without those options the reader reads the source file
// itself.
//
// The stages also keep a bounded record of where the records they hand the reader come
// from (file and line), by the reader's record count, and they tell on the console what the
// input files have to tell (a Ctrl-Z before a file's end, a device that gives no text).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/files.h"
#include "scan/case_folder.h"
#include "scan/copy_expander.h"
#include "scan/copybook_mode.h"
#include "scan/front_options.h"
#include "scan/record_stage.h"

namespace qm {

class Console;
class FileSystem;
class SentenceState;
class SourceReader;
class RunNotes;

// A place in a file as the user sees it: its name and a line of it, from 1.
struct SourcePosition {
  std::string file;
  unsigned line = 0;
};

class SourceStages : public RecordSource, private InputNotices {
 public:
  // Runs of records kept for positions: the newest, enough for any sentence in flight.
  static constexpr std::size_t kMaxSpans = 4096;

  SourceStages(const FrontOptions& options, Console& console, FileSystem& files, RunNotes& notes,
               SourceReader& reader, SentenceState& sentence);
  ~SourceStages();
  SourceStages(const SourceStages&) = delete;
  SourceStages& operator=(const SourceStages&) = delete;

  // Called once the source is open: sets up the stages that the options ask for and hands
  // them to the reader.
  void start();
  bool active() const { return top_ != nullptr; }
  // The stage the reader reads from (through this object), or nullptr when none is in use.
  RecordStage* top() const { return top_; }

  // The reader's records, counted from 1 as its LineCount counts them.
  bool readRecord(char* record) override;
  // Where the reader's record `n` came from; the source and line n when no stage is used.
  SourcePosition position(std::uint32_t n) const;

  // The names of the files that records come from.
  std::uint32_t fileIndex(const std::string& name);
  const std::string& fileName(std::uint32_t index) const { return names_[index]; }

 private:
  struct Span {  // records first .. first+count-1 from lines line .. of one file
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t file;
    std::uint32_t line;
  };
  void strayControlZ(const std::string& file, unsigned long long line) override;
  void noText(const std::string& file, unsigned long long dropped) override;

  const FrontOptions options_;
  Console& console_;
  FileSystem& files_;
  RunNotes& notes_;
  SourceReader& reader_;
  SentenceState& sentence_;
  RecordStage* top_ = nullptr;
  std::uint32_t handed_ = 0;  // records handed to the reader
  std::vector<Span> spans_;   // a ring of kMaxSpans
  std::size_t newest_ = 0;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t> indexOf_;
  std::vector<std::string> strayToldFor_;  // files named for a stray Ctrl-Z: each once a run

 public:
  CopyExpander copy;
  CaseFolder fold;
  CopybookMode copybook;
};

}  // namespace qm
