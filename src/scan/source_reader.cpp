#include "scan/source_reader.h"

#include <algorithm>
#include <array>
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

// The kind of a line that is no listing-control line, by its indicator: a comment line
// unless the indicator is a space or "-".
constexpr std::array<LineKind, 256> kKindByIndicator = [] {
  std::array<LineKind, 256> kinds{};
  kinds.fill(LineKind::Comment);
  kinds[' '] = kinds['-'] = LineKind::Ordinary;
  return kinds;
}();
LineKind kindByIndicator(char c) { return kKindByIndicator[static_cast<unsigned char>(c)]; }

}  // namespace

SourceReader::SourceReader(Run& run) : run_(run) {
  std::memset(lineBuffer, ' ', sizeof lineBuffer);
  std::memset(record_, ' ', sizeof record_);
}

void SourceReader::open(std::string_view nameField) {
  if (!file_.open(run_.files, nameField)) missingFileError(run_);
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

namespace {

#if defined(__SSE2__)
using V = __m128i;
V load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
void store(char* p, V x) { _mm_storeu_si128(reinterpret_cast<V*>(p), x); }
// J (0x4A) and K (0x4B) are the two characters that give K with the low bit set.
V jOrK(V x) { return _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(1)), _mm_set1_epi8('K')); }
bool allSpaces(V x) { return _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))) == 0xFFFF; }
#endif

}  // namespace

// Positions 7-72 of the line buffer := columns 7-72 of the record (`size` columns of text at
// `text`, all 80 of which may be loaded). The result holds kMayHoldWord when positions 7-70
// may hold a listing-control word, i.e. hold a J or a K: without continuation text a line's
// fields end by position 72, so the J of EJECT and the K of SKIP1-3 lie in positions 8-69
// (joinContinuations looks from position 71 on). It holds kMayBeBlank when the record may be
// blank, for blankOr to decide; most lines give 0.
inline unsigned SourceReader::startLine(const char* text, std::size_t size) {
  constexpr unsigned kFirst = kIndicator - 1;
  constexpr unsigned kWidth = kLastColumn - kIndicator + 1;  // 66
  char* out = lineBuffer + kFirst;
  // How many of columns 7-72 the record's text covers.
  const unsigned present =
      size >= kLastColumn ? kWidth : size <= kFirst ? 0u : static_cast<unsigned>(size - kFirst);
#if defined(__SSE2__)
  // 66 positions: blocks at 0, 16, 32 and 48 and one at 50 that overlaps the fourth.
  const char* in = text + kFirst;
  V x0 = load(in), x1 = load(in + 16), x2 = load(in + 32), x3 = load(in + 48);
  store(out, x0);
  store(out + 16, x1);
  store(out + 32, x2);
  store(out + 48, x3);
  store(out + kWidth - 16, load(in + kWidth - 16));
  if (present < kWidth) {
    // What lies past the record's text is overwritten by spaces (with stores that may run
    // past position 72, where the buffer holds spaces already) and the blocks are looked
    // at again.
    for (unsigned q = present; q < kWidth; q += 16) store(out + q, _mm_set1_epi8(' '));
    x0 = load(out);
    x1 = load(out + 16);
    x2 = load(out + 32);
    x3 = load(out + 48);
  }
  const bool mayHoldWord = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(jOrK(x0), jOrK(x1)),
                                                          _mm_or_si128(jOrK(x2), jOrK(x3)))) != 0;
  // Nearly every record that is not blank has a character in columns 7-22.
  return (mayHoldWord ? kMayHoldWord : 0u) | (allSpaces(x0) ? kMayBeBlank : 0u);
#else
  std::memcpy(out, text + kFirst, present);
  std::memset(out + present, ' ', kWidth - present);
  bool mayHoldWord = false;
  for (unsigned i = 0; i < 64; ++i) mayHoldWord = mayHoldWord || out[i] == 'J' || out[i] == 'K';
  return (mayHoldWord ? kMayHoldWord : 0u) | kMayBeBlank;
#endif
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

// The usual line: a record pending from the file, and its look-ahead a plain line of the
// file that does not continue it. Nothing here calls out but in a tail position, so the
// path needs no registers saved; whatever else the line needs goes to the general steps
// below, which redo nothing that was done.
bool SourceReader::readLogicalLine() {
  if (!quick_) return readAnyLine();
  lineEnd = kLastColumn;  // the last line ended at position 72: nothing else to clear
  const unsigned started = startLine(recordText_, recordSize_);
  const char* text;
  std::size_t size;
  if (started != 0 || !file_.readPlainView(kRecordSize, text, size)) return continueLine(started);
  ++lineCount;
  recordText_ = text;
  recordSize_ = size;
  if (size >= kIndicator && text[kIndicator - 1] == '-') return endLine(false, true);
  kind_ = kindByIndicator(lineBuffer[kIndicator - 1]);
  return true;
}

// Any line: from the first record on, after the end of the source, and after a line that
// was joined or whose look-ahead was no plain line.
[[gnu::noinline]] bool SourceReader::readAnyLine() {
  if (state != ReaderState::RecordPending) {
    if (state == ReaderState::Exhausted) return false;
    readSourceRecord();  // the first record
  }
  if (sourceEnded) {
    state = ReaderState::Exhausted;
    quick_ = false;
    return false;
  }

  // Positions 1-6 and those past 72 that the last line filled go back to spaces (the rest
  // of the buffer is spaces already); positions 7-72 come from the record.
  std::memset(lineBuffer, ' ', kIndicator - 1);
  if (filledTo_ > kLastColumn) std::memset(lineBuffer + kLastColumn, ' ', filledTo_ - kLastColumn);
  return continueLine(startLine(recordText_, recordSize_));
}

// The line's positions 7-72 are in place (`started` as startLine gave it): the look-ahead is
// read, and the rest follows.
[[gnu::noinline]] bool SourceReader::continueLine(unsigned started) {
  const bool word = mayHoldWord(started);
  return endLine(word, readSourceRecord());
}

// The look-ahead is read (when gotLookAhead): continuation records are joined, and the line
// is classified.
[[gnu::noinline]] bool SourceReader::endLine(bool mayHoldWord, bool gotLookAhead) {
  unsigned append = kLastColumn;
  if (gotLookAhead && column(kIndicator) == '-')  // the look-ahead continues the line
    append = joinContinuations(mayHoldWord);

  lineEnd = append;
  filledTo_ = append < kLineEndLimit ? append : kLineEndLimit - 1;
  state = ReaderState::RecordPending;
  quick_ = !sourceEnded && !source_ && append == kLastColumn;
  kind_ = mayHoldWord && holdsListingControlWord() ? LineKind::ListingControl
                                                    : kindByIndicator(lineBuffer[kIndicator - 1]);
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
