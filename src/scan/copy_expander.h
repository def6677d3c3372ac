// COPY expansion: a record stage in front of the source reader. Every COPY statement of the
// source (COPY name [OF|IN library] [SUPPRESS] [REPLACING ...] ., on one line or several, in
// any division) is replaced by the copybook's records, nested copybooks included, so that the
// reader and everything after it see an ordinary fixed-format source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/fixed_text.h"
#include "scan/source_reader.h"

namespace qm {

class Run;

namespace fixed {

// One operand pair of a REPLACING phrase.
struct Replacement {
  enum class Kind : char { Text, Leading, Trailing };
  struct Word {
    WordKind kind;
    std::string text;
  };
  Kind kind = Kind::Text;
  std::vector<Word> from;  // the text words to find
  std::string to;          // the text put in their place
};

struct CopyStatement {
  std::string name;     // the text-name, a literal's contents without its quotes
  bool literalName = false;
  std::string library;  // after OF or IN; empty without
  bool suppress = false;
  std::vector<Replacement> replacing;
  std::size_t endWord = 0;  // index of the statement's full stop
};

enum class ParseResult { Complete, Incomplete, Invalid };

// Parses the COPY statement whose word COPY is words[first].
ParseResult parseCopyStatement(const std::vector<TextWord>& words,
                               const std::vector<LogicalLine>& lines, std::size_t first,
                               CopyStatement& statement);

// Applies a REPLACING phrase to library text by the COBOL rules: text words compared one by
// one (separators and comment lines ignored, words regardless of case), the first matching
// operand wins, matching resumes after the replaced text; LEADING and TRAILING replace part
// of a word. Replacement text that makes a line longer goes on in new records.
void applyReplacing(const std::vector<Record>& in, const std::vector<Replacement>& replacing,
                    std::vector<Record>& out);

// The first line (1-based) of a file's bytes where expanding tabs to multiples of 8 puts text
// past column 72, or 0 when there is none.
unsigned firstTabOverflowLine(std::string_view bytes);

}  // namespace fixed

class CopyExpander : public RecordSource {
 public:
  static constexpr unsigned kMaxDepth = 16;  // copybooks open at one time
  static constexpr std::size_t kMaxStatementRecords = 1000;

  explicit CopyExpander(Run& run) : run_(run) {}

  // Takes over reading the opened source; `expand` turns COPY expansion on (otherwise the
  // records pass as they are, with the tab check only).
  void start(bool expand);
  bool readRecord(char* record) override;

  using Record = fixed::Record;

 private:
  bool refill();
  bool readSourceLine();
  bool needsMoreLines();
  // Expands the COPY statements of `in`, the records of the file `fileName` (whose first
  // record is that file's record `firstRecord` + 1), into `out`.
  void expandIn(const std::vector<Record>& in, const std::string& fileName,
                unsigned firstRecord, std::vector<Record>& out);
  bool expandOne(const fixed::CopyStatement& statement, const std::string& fileName, unsigned line,
                 std::vector<Record>& out);
  std::string resolve(const fixed::CopyStatement& statement, const std::string& fromFile) const;
  bool isFile(const std::string& path) const;
  std::string keyOf(const std::string& path) const;
  bool readBytes(const std::string& path, std::string& bytes) const;
  bool load(const std::string& path, std::vector<Record>& records);
  void checkTabs(const std::string& name, std::string_view bytes);
  void say(const std::string& text);

  Run& run_;
  bool expand_ = false;
  std::string sourceName_;
  std::vector<std::string> chain_;     // the files being expanded, the source first
  std::vector<std::string> tabsTold_;  // files already named for tab overflow
  std::uint32_t sourceRecords_ = 0;    // records read from the source so far
  Record lookAhead_{};
  bool haveLookAhead_ = false;
  std::vector<Record> chunk_;    // source records being looked at
  unsigned chunkFirst_ = 0;      // source record number of chunk_[0], from 0
  std::vector<Record> pending_;  // records ready for the reader
  std::size_t next_ = 0;
  // chunk_ as lines and words, kept up to date as the chunk grows: its first splitRecords_
  // records are in lines_, and the words before resumeWord_ hold no unfinished statement.
  std::vector<fixed::LogicalLine> lines_;
  std::vector<fixed::TextWord> words_;
  std::size_t splitRecords_ = 0;
  std::size_t resumeWord_ = 0;
  std::vector<Record> freshRecords_;
  std::vector<fixed::LogicalLine> freshLines_;
};

}  // namespace qm
