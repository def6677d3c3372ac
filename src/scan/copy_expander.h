// COPY expansion: a record stage in front of the source reader. Every COPY statement of the
// source (COPY name [OF|IN library] [SUPPRESS] [REPLACING ...] ., on one line or several, in
// any division) and every EXEC SQL INCLUDE name END-EXEC is replaced by the copybook's
// records, nested copybooks included, and REPLACE statements are applied to the result, so
// that the reader and everything after it see an ordinary fixed-format source.
//
// Records stream through: the source and each open copybook is read a line at a time, and
// only an unfinished statement (at most kMaxStatementRecords records) or a REPLACING match
// being decided is held, whatever the size of the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scan/copybook_library.h"
#include "scan/record_stage.h"
#include "scan/replacing.h"
#include "scan/tab_check.h"
#include "scan/text_lines.h"

namespace qm {

class Console;
class FileSystem;
class SourceReader;
struct FrontOptions;
class RunNotes;
class SourceStages;

namespace fixed {

struct CopyStatement {
  std::string name;  // the text-name, a literal's contents without its quotes
  bool literalName = false;
  std::string library;  // after OF or IN; empty without
  bool suppress = false;
  bool include = false;  // EXEC SQL INCLUDE name END-EXEC
  ReplacingRules replacing;
  std::size_t endWord = 0;  // index of the statement's last word

  void clear();
};

// Parses the COPY statement whose word COPY is words[first].
ParseResult parseCopyStatement(const WindowWords& words, std::size_t first, CopyStatement& statement);
// Parses EXEC SQL INCLUDE name END-EXEC [.] from words[first] (EXEC). `atEnd`: no words
// follow the given ones (a full stop after END-EXEC then cannot come).
ParseResult parseIncludeStatement(const WindowWords& words, std::size_t first, bool atEnd,
                                  CopyStatement& statement);

// The first line (1-based) of a file's bytes where expanding tabs to multiples of 8 puts text
// past column 72, or 0 when there is none.
unsigned firstTabOverflowLine(std::string_view bytes);

}  // namespace fixed

class CopyExpander : public RecordStage, private fixed::LineSink, private fixed::ReplaceStatements {
 public:
  static constexpr unsigned kMaxDepth = 16;  // copybooks open at one time
  static constexpr std::size_t kMaxStatementRecords = 1000;
  // Records that COPY and INCLUDE may bring in over a whole run; a COPY met past it is not
  // expanded. Large real programs copy in a few tens of thousands; a library whose
  // copybooks copy each other over and over would otherwise expand without end.
  static constexpr std::uint64_t kMaxExpandedRecords = 2000000;

  CopyExpander(const FrontOptions& options, Console& console, FileSystem& files, RunNotes& notes,
               SourceReader& reader, SourceStages& stages);
  ~CopyExpander();

  // Takes over reading the opened source; `expand` turns COPY and INCLUDE expansion on
  // (otherwise only REPLACE statements and the tab check apply).
  void start(bool expand);
  bool readRecord(char* record) override;
  Origin origin() const override { return origin_; }

  // Records held by the stage at this moment (its memory follows from them).
  std::size_t heldRecords() const;
  std::uint64_t expandedRecords() const { return expanded_; }

  using Record = fixed::Record;

 private:
  struct Frame;

  void step();
  void stepFrame(Frame& f);
  bool lane(Frame& f, char* into);
  enum class Replayed { End, Into, Queued };
  Replayed replayLine(Frame& f, char* into);
  fixed::TextLine* readLine(Frame& f);
  bool passes(fixed::TextLine& line) const;
  bool findStatement(Frame& f, std::size_t& word, bool& include);
  bool gather(Frame& f, std::size_t first, bool include);
  void expand(Frame& f, std::size_t first, unsigned line);
  void passOverStatement(Frame& f, std::size_t last);
  bool open(Frame& child, const std::string& path, const std::string& key);
  std::shared_ptr<const PreparedBook> load(InputFile& file, const std::string& path);
  void endFrame();
  Frame& pushFrame();
  void unexpanded(const Frame& f, const fixed::CopyStatement& st, unsigned line,
                  const std::string& reason);
  void put(fixed::TextLine* line) override;
  void notUnderstood(const Origin& at) override;
  void tellTabs(const std::string& file, unsigned long long line);
  void say(const std::string& text);

  const FrontOptions& options_;
  Console& console_;
  FileSystem& files_;
  RunNotes& notes_;
  SourceReader& reader_;
  SourceStages& stages_;
  std::unique_ptr<CopybookLibrary> library_;
  bool expand_ = false;
  bool started_ = false;
  bool ended_ = false;
  std::string sourceName_;
  fixed::LinePool pool_;
  std::vector<std::unique_ptr<Frame>> frames_;  // frames_[0, depth_) are open, the source first
  std::size_t depth_ = 0;
  fixed::Replacer replace_;  // REPLACE statements, over the expanded text
  std::uint64_t expanded_ = 0;
  std::vector<std::string> tabsChecked_;  // copybook files whose tabs have been checked
  fixed::WindowWords ww_;
  std::string laneText_;
  std::vector<std::pair<std::size_t, std::size_t>> laneInserted_;  // replacements put in laneText_
  fixed::CopyStatement statement_;
  std::shared_ptr<const PreparedBook> sqlca_;
  // Records ready for the reader, with their origins.
  std::vector<Record> queue_;
  std::vector<Origin> origins_;
  std::size_t next_ = 0;
  Origin origin_;
};

}  // namespace qm
