#include "scan/source_reader.h"

#include <cstring>

#include "driver/run.h"
#include "scan/fixed_text.h"

namespace qm {

namespace {

// Record columns (1-based) and line buffer positions.
constexpr unsigned kIndicator = 7;
constexpr unsigned kContinuationStart = 12;
constexpr unsigned kLastColumn = 72;
// Continuation text goes to positions 73..969; position 970 onwards stays spaces.
constexpr unsigned kLineEndLimit = 970;

constexpr unsigned kFieldCount = 6;
constexpr unsigned kFieldWidth = 24;

// The words that make a listing-control line. Only these exact fields count: a data name
// such as SKIP-COUNT or a word inside a literal must not make a line vanish from the program.
bool isListingControlWord(std::string_view field) {
  return field == "EJECT" || field == "SKIP1" || field == "SKIP2" || field == "SKIP3";
}

}  // namespace

SourceReader::SourceReader(Run& run) : run_(run) {
  std::memset(lineBuffer, ' ', sizeof lineBuffer);
  std::memset(record_, ' ', sizeof record_);
}

void SourceReader::open(std::string_view nameField) {
  if (!file_.open(run_.files, nameField)) missingFileError(run_);
}

void SourceReader::close() { file_.close(); }

void SourceReader::readSourceRecord() {
  std::memset(record_, ' ', sizeof record_);
  bool got = source_ ? source_->readRecord(record_) : file_.read(record_, kRecordSize);
  if (!got) {
    sourceEnded = true;
    return;
  }
  ++lineCount;
  // A record whose columns 7-72 are blank becomes the comment line *BLANK.
  const char* text = record_ + kIndicator - 1;
  const unsigned width = kLastColumn - kIndicator + 1;
  for (unsigned i = 0; i < width; ++i)
    if (text[i] != ' ') return;
  std::memcpy(record_ + kIndicator - 1, "*BLANK", 6);
}

bool SourceReader::readLogicalLine() {
  if (state == ReaderState::Exhausted) return false;
  if (state == ReaderState::Initial) readSourceRecord();
  if (sourceEnded) {
    state = ReaderState::Exhausted;
    return false;
  }

  // Positions 1-6 and those past 72 that the last line filled go back to spaces (the rest
  // of the buffer is spaces already); positions 7-72 are copied.
  std::memset(lineBuffer, ' ', kIndicator - 1);
  std::memcpy(lineBuffer + kIndicator - 1, record_ + kIndicator - 1,
              kLastColumn - kIndicator + 1);
  if (filledTo_ > kLastColumn) std::memset(lineBuffer + kLastColumn, ' ', filledTo_ - kLastColumn);
  unsigned append = kLastColumn;  // the last position filled so far

  readSourceRecord();
  while (!sourceEnded && record_[kIndicator - 1] == '-') {
    unsigned start = kContinuationStart;
    while (start <= kLastColumn && record_[start - 1] == ' ') ++start;
    if (start <= kLastColumn && fixed::isQuote(record_[start - 1])) ++start;
    for (unsigned col = start; col <= kLastColumn; ++col) {
      if (append >= kLineEndLimit) break;  // the rest of the text is dropped
      ++append;
      if (append < kLineEndLimit) lineBuffer[append - 1] = record_[col - 1];
    }
    readSourceRecord();
  }

  lineEnd = append;
  filledTo_ = append < kLineEndLimit ? append : kLineEndLimit - 1;
  state = ReaderState::RecordPending;
  kind_ = classify();
  return true;
}

// A listing-control line has EJECT, SKIP1, SKIP2 or SKIP3 among the first six fields of the
// line, where a field ends at a full stop (consumed) or at a run of spaces (all consumed).
// Position 1 is a space, so the first field is always empty.
LineKind SourceReader::classify() const {
  // A field can only be one of the words where the line holds a J (EJECT) or a K (SKIP1-3),
  // letters that few lines have: most lines are decided by two character searches.
  const bool mayHoldWord = std::memchr(lineBuffer, 'J', lineEnd) != nullptr ||
                           std::memchr(lineBuffer, 'K', lineEnd) != nullptr;
  unsigned p = 0;
  for (unsigned field = 0; mayHoldWord && field < kFieldCount; ++field) {
    unsigned begin = p;
    while (p < kLineBufferSize && lineBuffer[p] != ' ' && lineBuffer[p] != '.') ++p;
    unsigned length = p - begin;
    if (length > kFieldWidth) length = kFieldWidth;
    if (isListingControlWord(std::string_view(lineBuffer + begin, length)))
      return LineKind::ListingControl;
    if (p >= kLineBufferSize) break;  // the remaining fields are empty
    if (lineBuffer[p] == '.') {
      ++p;
    } else {
      // Past lineEnd the buffer is all spaces: every remaining field is empty.
      while (p < lineEnd && lineBuffer[p] == ' ') ++p;
      if (p >= lineEnd) break;
    }
  }
  char indicator = lineBuffer[kIndicator - 1];
  if (indicator != ' ' && indicator != '-') return LineKind::Comment;
  return LineKind::Ordinary;
}

}  // namespace qm
