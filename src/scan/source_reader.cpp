#include "scan/source_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline bool SourceReader::readSourceRecord() {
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

// Positions 7-72 of the line buffer := columns 7-72 of the record, a record whose columns
// are all spaces becoming the comment line *BLANK (such a record has no "-" in column 7 and
// so never continues a line: the rewrite only matters here). The result tells whether the
// positions may hold a listing-control word, i.e. hold a J or a K.
inline bool SourceReader::startLine() {
  constexpr unsigned kFirst = kIndicator - 1;
  constexpr unsigned kWidth = kLastColumn - kIndicator + 1;  // 66
  char* out = lineBuffer + kFirst;
  const std::size_t size = recordSize_;
  // How many of columns 7-72 the record's text covers.
  const auto present = [size] {
    return size >= kLastColumn ? kWidth : size <= kFirst ? 0u : static_cast<unsigned>(size - kFirst);
  };
  bool blank = true, mayHoldWord = false;
#if defined(__SSE2__)
  using V = __m128i;
  // 66 positions: blocks at 0, 16, 32 and 48 and one at 50 that overlaps the fourth. The
  // J-or-K test looks at the blocks as they are copied; J (0x4A) and K (0x4B) are the two
  // characters that give K with the low bit set.
  constexpr unsigned kBlocks[] = {0, 16, 32, 48, kWidth - 16};
  const V spaces = _mm_set1_epi8(' '), k = _mm_set1_epi8('K'), low = _mm_set1_epi8(1);
  auto block = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); };
  auto jOrK = [&](V x) { return _mm_cmpeq_epi8(_mm_or_si128(x, low), k); };
  const char* in = recordText_ + kFirst;
  V jk = _mm_setzero_si128();
  for (unsigned b : kBlocks) {
    const V x = block(in + b);
    _mm_storeu_si128(reinterpret_cast<V*>(out + b), x);
    jk = _mm_or_si128(jk, jOrK(x));
  }
  if (size < kLastColumn) {
    // The record text may be loaded to column 80: what lies past its end is overwritten by
    // spaces (with stores that may run past position 72, where the buffer holds spaces
    // already) and the blocks are looked at again.
    for (unsigned q = present(); q < kWidth; q += 16) _mm_storeu_si128(reinterpret_cast<V*>(out + q), spaces);
    jk = _mm_setzero_si128();
    for (unsigned b : kBlocks) jk = _mm_or_si128(jk, jOrK(block(out + b)));
  }
  mayHoldWord = _mm_movemask_epi8(jk) != 0;
  // Nearly every record that is not blank has a character in columns 7-22.
  blank = _mm_movemask_epi8(_mm_cmpeq_epi8(block(out), spaces)) == 0xFFFF;
  for (unsigned i = 1; blank && i < std::size(kBlocks); ++i)
    blank = _mm_movemask_epi8(_mm_cmpeq_epi8(block(out + kBlocks[i]), spaces)) == 0xFFFF;
#else
  std::memcpy(out, recordText_ + kFirst, present());
  std::memset(out + present(), ' ', kWidth - present());
  for (unsigned i = 0; i < kWidth; ++i) {
    blank = blank && out[i] == ' ';
    mayHoldWord = mayHoldWord || out[i] == 'J' || out[i] == 'K';
  }
#endif
  if (blank) {
    // "*BLANK" is a field of its own and no listing-control word.
    std::memcpy(out, "*BLANK", 6);
    return false;
  }
  return mayHoldWord;
}

// Appends the continuation records that follow (the look-ahead holds the first of them) and
// returns the append position. mayHoldWord is set when the joined text holds a J or a K.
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
  const char* joined = lineBuffer + kLastColumn;
  const std::size_t n = std::min(append, kLineEndLimit - 1) - kLastColumn;
  if (std::memchr(joined, 'J', n) || std::memchr(joined, 'K', n)) mayHoldWord = true;
  return append;
}

bool SourceReader::readLogicalLine() {
  if (state != ReaderState::RecordPending) {
    if (state == ReaderState::Exhausted) return false;
    readSourceRecord();  // the first record
  }
  if (sourceEnded) {
    state = ReaderState::Exhausted;
    return false;
  }

  // Positions 1-6 and those past 72 that the last line filled go back to spaces (the rest
  // of the buffer is spaces already); positions 7-72 come from the record.
  std::memset(lineBuffer, ' ', kIndicator - 1);
  if (filledTo_ > kLastColumn) std::memset(lineBuffer + kLastColumn, ' ', filledTo_ - kLastColumn);
  bool mayHoldWord = startLine();

  unsigned append = kLastColumn;
  if (readSourceRecord() && column(kIndicator) == '-')  // the look-ahead continues the line
    append = joinContinuations(mayHoldWord);

  lineEnd = append;
  filledTo_ = append < kLineEndLimit ? append : kLineEndLimit - 1;
  state = ReaderState::RecordPending;
  const char indicator = lineBuffer[kIndicator - 1];
  if (mayHoldWord && holdsListingControlWord())
    kind_ = LineKind::ListingControl;
  else if (indicator != ' ' && indicator != '-')
    kind_ = LineKind::Comment;
  else
    kind_ = LineKind::Ordinary;
  return true;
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
