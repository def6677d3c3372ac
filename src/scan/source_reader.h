// The source reader: records of CR-SOURCE-IN assembled into logical lines (a line and its
// continuation lines), with one record of look-ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/files.h"

namespace qm {

class Run;

inline constexpr unsigned kLineBufferSize = 1000;
inline constexpr unsigned kRecordSize = 80;

enum class LineKind { Ordinary, Comment, ListingControl };
enum class ReaderState { Initial, RecordPending, Exhausted };

// Where the reader's 80-character records come from: the source file itself, or a stage in
// front of it (such as COPY expansion).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Fills `record` (80 characters, padded with spaces); false at the end of the source.
  virtual bool readRecord(char* record) = 0;
};

class SourceReader {
 public:
  explicit SourceReader(Run& run);

  // Opens CR-SOURCE-IN under the typed name; a missing file is run-time error 013.
  void open(std::string_view nameField);
  void close();
  // Reads records from `source` instead of the opened file (tests, COPY expansion).
  void setRecordSource(RecordSource* source) {
    source_ = source;
    quick_ = false;
  }
  InputFile& file() { return file_; }

  // The next logical line into lineBuffer; false when the source is exhausted.
  bool readLogicalLine();
  LineKind lineKind() const { return kind_; }

  // Position p (1-based) of the current logical line.
  char at(unsigned p) const { return lineBuffer[p - 1]; }

  char lineBuffer[kLineBufferSize];
  unsigned lineEnd = 0;
  std::uint32_t lineCount = 0;
  bool sourceEnded = false;
  ReaderState state = ReaderState::Initial;

 private:
  bool readAnyLine();
  bool continueLine(unsigned started);
  bool endLine(bool mayHoldWord, bool gotLookAhead);
  bool readSourceRecord();  // false at the end of the source
  char column(unsigned c) const { return c <= recordSize_ ? recordText_[c - 1] : ' '; }
  static constexpr unsigned kMayHoldWord = 1, kMayBeBlank = 2;
  unsigned startLine(const char* text, std::size_t size);
  bool mayHoldWord(unsigned started);
  bool blankOr(bool mayHoldWord);
  unsigned joinContinuations(bool& mayHoldWord);
  bool holdsListingControlWord() const;

  Run& run_;
  InputFile file_;
  RecordSource* source_ = nullptr;
  char record_[kRecordSize];
  // The record area: the current record's first recordSize_ columns are at recordText_ (in
  // record_, or in the input file's buffer), the rest of its columns are spaces.
  const char* recordText_ = record_;
  std::size_t recordSize_ = 0;
  LineKind kind_ = LineKind::Ordinary;
  // Positions of lineBuffer past this one hold spaces (only the reader writes the buffer).
  unsigned filledTo_ = kLineBufferSize;
  // The next line may take the quick path of readLogicalLine: a record is pending, it came
  // from the file (no record source is set), and the last line ended at position 72.
  bool quick_ = false;
};

}  // namespace qm
