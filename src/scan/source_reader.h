// The source reader: records of CR-SOURCE-IN assembled into logical lines (a line and its
// continuation lines), with one record of look-ahead.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>


#include "runtime/files.h"
#include "runtime/simd.h"

namespace qm {

class Console;

inline constexpr unsigned kLineBufferSize = 1000;
inline constexpr unsigned kRecordSize = 80;

enum class LineKind { Ordinary, Comment, ListingControl };
enum class ReaderState { Initial, RecordPending, Exhausted };
// What reading the next logical line gave: an ordinary line that ends at position 72 (the
// usual one), any other line (see lineEnd and lineKind), nothing (the source is exhausted),
// or a line that finishLine() must complete.
enum class LineRead { None, Plain, Other, Unfinished };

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
  SourceReader(FileSystem& files, Console& console);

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
  bool readLogicalLine() {
    const LineRead got = readLine();
    return (got == LineRead::Unfinished ? finishLine() : got) != LineRead::None;
  }
  // The same in two steps, for the scanner's line change: readLine() (inline) reads the usual
  // line and tells it apart; a line it gives as Unfinished is read on by finishLine() (which
  // gives any value but Unfinished). Nothing else may come in between.
  LineRead readLine();
  LineRead finishLine();
  LineKind lineKind() const { return kind_; }

  // The record number (as lineCount counts records) of the current logical line's first
  // record: the line on which its items were scanned.
  std::uint32_t lineRecord() const { return lineRecord_; }

  // Position p (1-based) of the current logical line.
  char at(unsigned p) const { return lineBuffer[p - 1]; }

  char lineBuffer[kLineBufferSize];
  unsigned lineEnd = 0;
  std::uint32_t lineCount = 0;
  bool sourceEnded = false;
  ReaderState state = ReaderState::Initial;

 private:
  LineRead readAnyLine();
  LineRead continueLine(unsigned started);
  LineRead endLine(bool mayHoldWord, bool gotLookAhead);
  bool readSourceRecord();  // false at the end of the source
  char column(unsigned c) const { return c <= recordSize_ ? recordText_[c - 1] : ' '; }
  static constexpr unsigned kMayHoldWord = 1, kMayBeBlank = 2;
  unsigned startLine(const char* text, std::size_t size);
  bool mayHoldWord(unsigned started);
  bool blankOr(bool mayHoldWord);
  unsigned joinContinuations(bool& mayHoldWord);
  bool holdsListingControlWord() const;

  FileSystem& files_;
  Console& console_;
  InputFile file_;
  RecordSource* source_ = nullptr;
  char record_[kRecordSize];
  // The record area: the current record's first recordSize_ columns are at recordText_ (in
  // record_, or in the input file's buffer), the rest of its columns are spaces.
  const char* recordText_ = record_;
  std::size_t recordSize_ = 0;
  LineKind kind_ = LineKind::Ordinary;
  std::uint32_t lineRecord_ = 0;  // see lineRecord()
  // Positions of lineBuffer past this one hold spaces (only the reader writes the buffer).
  unsigned filledTo_ = kLineBufferSize;
  // For finishLine() after the quick path: startLine's result, or kJoin when the look-ahead
  // is read and continues the line.
  static constexpr unsigned kJoin = 4;
  unsigned unfinished_ = 0;
  // The next line may take the quick path of readLine: a record is pending, it came
  // from the file (no record source is set), the file's data has not ended, and the last
  // line ended at position 72.
  bool quick_ = false;
};

// What the inline line path needs.
namespace sourceline {

// Record columns (1-based) and line buffer positions.
inline constexpr unsigned kIndicator = 7;
inline constexpr unsigned kLastColumn = 72;

// The kind of a line that is no listing-control line, by its indicator: a comment line
// unless the indicator is a space or "-".
inline constexpr std::array<LineKind, 256> kKindByIndicator = [] {
  std::array<LineKind, 256> kinds{};
  kinds.fill(LineKind::Comment);
  kinds[' '] = kinds['-'] = LineKind::Ordinary;
  return kinds;
}();
inline LineKind kindByIndicator(char c) { return kKindByIndicator[static_cast<unsigned char>(c)]; }

using V = simd::Block;
inline V load(const char* p) { return simd::load(p); }
inline void store(char* p, V x) { simd::store(p, x); }
// J (0x4A) and K (0x4B) are the two characters whose distance above J is at most 1.
inline V aboveJ(V x) { return simd::minus(x, simd::splat('J')); }
inline bool allSpaces(V x) { return simd::same(x, simd::splat(' ')); }

}  // namespace sourceline

// Positions 7-72 of the line buffer := columns 7-72 of the record (`size` columns of text at
// `text`, all 80 of which may be loaded). The result holds kMayHoldWord when positions 7-70
// may hold a listing-control word, i.e. hold a J or a K: without continuation text a line's
// fields end by position 72, so the J of EJECT and the K of SKIP1-3 lie in positions 8-69
// (joinContinuations looks from position 71 on). It holds kMayBeBlank when the record may be
// blank, for blankOr to decide; most lines give 0.
inline unsigned SourceReader::startLine(const char* text, std::size_t size) {
  using namespace sourceline;
  constexpr unsigned kFirst = kIndicator - 1;
  constexpr unsigned kWidth = kLastColumn - kIndicator + 1;  // 66
  char* out = lineBuffer + kFirst;
  // How many of columns 7-72 the record's text covers.
  const unsigned present =
      size >= kLastColumn ? kWidth : size <= kFirst ? 0u : static_cast<unsigned>(size - kFirst);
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
    for (unsigned q = present; q < kWidth; q += 16) store(out + q, simd::splat(' '));
    x0 = load(out);
    x1 = load(out + 16);
    x2 = load(out + 32);
    x3 = load(out + 48);
  }
  // The smallest distance above J of the four blocks (an unsigned byte): a J or a K gives
  // 0 or 1, which saturate to 0.
  const V nearest = simd::smaller(simd::smaller(aboveJ(x0), aboveJ(x1)), simd::smaller(aboveJ(x2), aboveJ(x3)));
  const bool mayHoldWord =
      simd::bits(simd::equal(simd::minusSaturated(nearest, simd::splat(1)), simd::zero())) != 0;
  // Nearly every record that is not blank has a character in columns 7-22.
  return (mayHoldWord ? kMayHoldWord : 0u) | (allSpaces(x0) ? kMayBeBlank : 0u);
}

// The usual line: a record pending from the file, and its look-ahead a plain line of the
// file that does not continue it. Nothing here calls out, so the scanner's path needs no
// registers saved; whatever else the line needs is left to finishLine(), which redoes
// nothing that was done. lineEnd is 72 already: the last line ended there, so nothing past
// it needs clearing either.
inline LineRead SourceReader::readLine() {
  using namespace sourceline;
  if (!quick_) return LineRead::Unfinished;
  lineRecord_ = lineCount;  // the pending record, the line's first
  const unsigned started = startLine(recordText_, recordSize_);
  const char* text;
  std::size_t size;
  if (started != 0 || !file_.readPlainViewOn(kRecordSize, text, size)) {
    unfinished_ = started;
    return LineRead::Unfinished;
  }
  ++lineCount;
  recordText_ = text;
  recordSize_ = size;
  if (size >= kIndicator && text[kIndicator - 1] == '-') {
    unfinished_ = kJoin;
    return LineRead::Unfinished;
  }
  const char indicator = lineBuffer[kIndicator - 1];
  if (indicator == ' ') {  // nearly every line
    kind_ = LineKind::Ordinary;
    return LineRead::Plain;
  }
  kind_ = kindByIndicator(indicator);
  return kind_ == LineKind::Ordinary ? LineRead::Plain : LineRead::Other;
}

}  // namespace qm
