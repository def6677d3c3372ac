#include "scan/source_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/modules.h"
#include "scan/fixed_text.h"

namespace qm {

using namespace sourceline;

namespace {

constexpr unsigned kContinuationStart = 12;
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

SourceReader::SourceReader(FileSystem& files, Console& console) : files_(files), console_(console) {
  std::memset(lineBuffer, ' ', sizeof lineBuffer);
  std::memset(record_, ' ', sizeof record_);
}

void SourceReader::open(std::string_view nameField) {
  if (!file_.open(files_, nameField)) missingFileError(console_, files_);
}

void SourceReader::close() {
  file_.close();
  quick_ = false;
}

// The next record into the record area: its first recordSize_ columns are at recordText_,
// the rest of its columns are spaces, and all 80 columns from recordText_ may be loaded.
// False at the end of the source.
bool SourceReader::readSourceRecord() {
  bool got;
  if (source_) {
    std::memset(record_, ' ', sizeof record_);
    got = source_->readRecord(record_);
    recordText_ = record_;
    recordSize_ = kRecordSize;
  } else {
    got = file_.readView(record_, kRecordSize, recordText_, recordSize_);
  }
  if (!got) {
    sourceEnded = true;
    return false;
  }
  ++lineCount;
  return true;
}

// startLine's result as whether the line may hold a listing-control word.
bool SourceReader::mayHoldWord(unsigned started) {
  const bool word = (started & kMayHoldWord) != 0;
  return started & kMayBeBlank ? blankOr(word) : word;
}

// A record whose columns 7-72 are all spaces becomes the comment line *BLANK (such a record
// has no "-" in column 7 and so never continues a line: the rewrite only matters here);
// "*BLANK" is a field of its own and no listing-control word. Any other keeps mayHoldWord.
bool SourceReader::blankOr(bool mayHoldWord) {
  char* out = lineBuffer + kIndicator - 1;
  for (unsigned i = 0; i <= kLastColumn - kIndicator; ++i)
    if (out[i] != ' ') return mayHoldWord;
  std::memcpy(out, "*BLANK", 6);
  return false;
}

// Appends the continuation records that follow (the look-ahead holds the first of them) and
// returns the append position. mayHoldWord is set when the joined text, or positions 71-72
// before it, hold a J or a K.
unsigned SourceReader::joinContinuations(bool& mayHoldWord) {
  unsigned append = kLastColumn;  // the last position filled so far
  while (!sourceEnded && column(kIndicator) == '-') {
    unsigned start = kContinuationStart;
    while (start <= kLastColumn && column(start) == ' ') ++start;
    if (start <= kLastColumn && fixed::isQuote(column(start))) ++start;
    for (unsigned col = start; col <= kLastColumn; ++col) {
      if (append >= kLineEndLimit) break;  // the rest of the text is dropped
      ++append;
      if (append < kLineEndLimit) lineBuffer[append - 1] = column(col);
    }
    readSourceRecord();
  }
  constexpr unsigned kFrom = kLastColumn - 2;  // positions 71 on
  const char* joined = lineBuffer + kFrom;
  const std::size_t n = std::min(append, kLineEndLimit - 1) - kFrom;
  if (std::memchr(joined, 'J', n) || std::memchr(joined, 'K', n)) mayHoldWord = true;
  return append;
}

// The rest of the line that readLine() left: all of it, when it did not take the quick path.
[[gnu::noinline]] LineRead SourceReader::finishLine() {
  if (!quick_) return readAnyLine();
  if (unfinished_ == kJoin) return endLine(false, true);
  return continueLine(unfinished_);
}

// Any line: from the first record on, after the end of the source, and after a line that
// was joined or whose look-ahead was no plain line.
[[gnu::noinline]] LineRead SourceReader::readAnyLine() {
  if (state != ReaderState::RecordPending) {
    if (state == ReaderState::Exhausted) return LineRead::None;
    readSourceRecord();  // the first record
  }
  if (sourceEnded) {
    state = ReaderState::Exhausted;
    quick_ = false;
    return LineRead::None;
  }

  // Positions 1-6 and those past 72 that the last line filled go back to spaces (the rest
  // of the buffer is spaces already); positions 7-72 come from the record.
  lineRecord_ = lineCount;  // the record read or pending is the line's first
  std::memset(lineBuffer, ' ', kIndicator - 1);
  if (filledTo_ > kLastColumn) std::memset(lineBuffer + kLastColumn, ' ', filledTo_ - kLastColumn);
  return continueLine(startLine(recordText_, recordSize_));
}

// The line's positions 7-72 are in place (`started` as startLine gave it): the look-ahead is
// read, and the rest follows.
[[gnu::noinline]] LineRead SourceReader::continueLine(unsigned started) {
  const bool word = mayHoldWord(started);
  return endLine(word, readSourceRecord());
}

// The look-ahead is read (when gotLookAhead): continuation records are joined, and the line
// is classified.
[[gnu::noinline]] LineRead SourceReader::endLine(bool mayHoldWord, bool gotLookAhead) {
  unsigned append = kLastColumn;
  if (gotLookAhead && column(kIndicator) == '-')  // the look-ahead continues the line
    append = joinContinuations(mayHoldWord);

  lineEnd = append;
  filledTo_ = append < kLineEndLimit ? append : kLineEndLimit - 1;
  state = ReaderState::RecordPending;
  quick_ = !sourceEnded && !source_ && !file_.dataEnded() && append == kLastColumn;
  kind_ = mayHoldWord && holdsListingControlWord() ? LineKind::ListingControl
                                                    : kindByIndicator(lineBuffer[kIndicator - 1]);
  return LineRead::Other;
}

// A listing-control line has EJECT, SKIP1, SKIP2 or SKIP3 among the first six fields of the
// line, where a field ends at a full stop (consumed) or at a run of spaces (all consumed).
// Position 1 is a space, so the first field is always empty. A field can only be one of the
// words where the line holds a J (EJECT) or a K (SKIP1-3), letters that few lines have: the
// fields of the others are not looked at.
bool SourceReader::holdsListingControlWord() const {
  unsigned p = 0;
  for (unsigned field = 0; field < kFieldCount; ++field) {
    unsigned begin = p;
    while (p < kLineBufferSize && lineBuffer[p] != ' ' && lineBuffer[p] != '.') ++p;
    unsigned length = p - begin;
    if (length > kFieldWidth) length = kFieldWidth;
    if (isListingControlWord(std::string_view(lineBuffer + begin, length))) return true;
    if (p >= kLineBufferSize) break;  // the remaining fields are empty
    if (lineBuffer[p] == '.') {
      ++p;
    } else {
      // Past lineEnd the buffer is all spaces: every remaining field is empty.
      while (p < lineEnd && lineBuffer[p] == ' ') ++p;
      if (p >= lineEnd) break;
    }
  }
  return false;
}

}  // namespace qm
