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

// The next record: its first `size` columns are at `text`, the rest of its columns are
// spaces, and all 80 columns from `text` may be loaded. False at the end of the source.
inline bool SourceReader::readSourceRecord(const char*& text, std::size_t& size) {
  bool got;
  if (source_) {
    std::memset(record_, ' ', sizeof record_);
    got = source_->readRecord(record_);
    text = record_;
    size = kRecordSize;
  } else {
    got = file_.readView(record_, kRecordSize, text, size);
  }
  if (!got) {
    sourceEnded = true;
    return false;
  }
  ++lineCount;
  return true;
}

// The next record into the record area.
bool SourceReader::readSourceRecord() {
  const char* text;
  std::size_t size;
  if (!readSourceRecord(text, size)) return false;
  recordText_ = text;
  recordSize_ = size;
  return true;
}

// Positions 7-72 of the line buffer := columns 7-72 of the record (`size` columns of text at
// `text`), a record whose columns are all spaces becoming the comment line *BLANK (such a
// record has no "-" in column 7 and so never continues a line: the rewrite only matters
// here). The result tells whether positions 7-70 may hold a listing-control word, i.e. hold a
// J or a K: without continuation text a line's fields end by position 72, so the J of EJECT
// and the K of SKIP1-3 lie in positions 8-69 (joinContinuations looks from position 71 on).
inline bool SourceReader::startLine(const char* text, std::size_t size) {
  constexpr unsigned kFirst = kIndicator - 1;
  constexpr unsigned kWidth = kLastColumn - kIndicator + 1;  // 66
  char* out = lineBuffer + kFirst;
  // How many of columns 7-72 the record's text covers.
  const auto present = [size] {
    return size >= kLastColumn ? kWidth : size <= kFirst ? 0u : static_cast<unsigned>(size - kFirst);
  };
  bool blank = true, mayHoldWord = false;
#if defined(__SSE2__)
  using V = __m128i;
  // 66 positions: blocks at 0, 16, 32 and 48 and one at 50 that overlaps the fourth. The
  // J-or-K test looks at the first four as they are copied; J (0x4A) and K (0x4B) are the
  // two characters that give K with the low bit set.
  const V spaces = _mm_set1_epi8(' '), k = _mm_set1_epi8('K'), low = _mm_set1_epi8(1);
  const auto load = [](const char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); };
  const auto store = [](char* p, V x) { _mm_storeu_si128(reinterpret_cast<V*>(p), x); };
  const auto jOrK = [&](V x) { return _mm_cmpeq_epi8(_mm_or_si128(x, low), k); };
  const auto allSpaces = [&](V x) { return _mm_movemask_epi8(_mm_cmpeq_epi8(x, spaces)) == 0xFFFF; };
  const char* in = text + kFirst;
  V x0 = load(in), x1 = load(in + 16), x2 = load(in + 32), x3 = load(in + 48);
  const V x4 = load(in + kWidth - 16);
  store(out, x0);
  store(out + 16, x1);
  store(out + 32, x2);
  store(out + 48, x3);
  store(out + kWidth - 16, x4);
  if (size < kLastColumn) {
    // The record text may be loaded to column 80: what lies past its end is overwritten by
    // spaces (with stores that may run past position 72, where the buffer holds spaces
    // already) and the blocks are looked at again.
    for (unsigned q = present(); q < kWidth; q += 16) store(out + q, spaces);
    x0 = load(out);
    x1 = load(out + 16);
    x2 = load(out + 32);
    x3 = load(out + 48);
  }
  mayHoldWord = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(jOrK(x0), jOrK(x1)), _mm_or_si128(jOrK(x2), jOrK(x3)))) != 0;
  // Nearly every record that is not blank has a character in columns 7-22.
  blank = allSpaces(x0) && allSpaces(x1) && allSpaces(x2) && allSpaces(x3) && allSpaces(load(out + kWidth - 16));
#else
  std::memcpy(out, text + kFirst, present());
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
  bool mayHoldWord = startLine(recordText_, recordSize_);

  // The look-ahead, kept in locals while it is tested: the line buffer's stores cannot make
  // them be read again.
  unsigned append = kLastColumn;
  const char* text;
  std::size_t size;
  if (readSourceRecord(text, size)) {
    recordText_ = text;
    recordSize_ = size;
    if (size >= kIndicator && text[kIndicator - 1] == '-')  // it continues the line
      append = joinContinuations(mayHoldWord);
  }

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
