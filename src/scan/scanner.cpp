#include "scan/scanner.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/run.h"
#include "scan/fixed_text.h"

namespace qm {

namespace {

// The scanner never looks past this position of the line buffer.
constexpr unsigned kScanLimit = 970;
// A comment item carries positions 7-74 of its line; its Size is fixed at 66.
constexpr unsigned kCommentFirst = 7;
constexpr unsigned kCommentLast = 74;
constexpr std::uint32_t kCommentSize = 66;
constexpr unsigned kCommentColumn = 7;

bool isPunctuation(char c) { return c == '.' || c == ',' || c == ';'; }
using fixed::isQuote;
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that may end a word: always (space, quotation marks), in the PROCEDURE DIVISION
// (parentheses), or when a space follows (punctuation). One table look-up per character
// keeps the word loop short.
enum : unsigned char { kEndsAlways = 1, kEndsInProcedure = 2, kEndsBeforeSpace = 4 };
constexpr auto kWordEnd = [] {
  struct Table {
    unsigned char at[256] = {};
  } t;
  t.at[static_cast<unsigned char>(' ')] = kEndsAlways;
  t.at[static_cast<unsigned char>('"')] = kEndsAlways;
  t.at[static_cast<unsigned char>('\'')] = kEndsAlways;
  t.at[static_cast<unsigned char>('(')] = kEndsInProcedure;
  t.at[static_cast<unsigned char>(')')] = kEndsInProcedure;
  t.at[static_cast<unsigned char>('.')] = kEndsBeforeSpace;
  t.at[static_cast<unsigned char>(',')] = kEndsBeforeSpace;
  t.at[static_cast<unsigned char>(';')] = kEndsBeforeSpace;
  return t;
}();

// The first position from p on (at most limit + 1) whose character may end a word: the
// characters before it are word characters whatever follows them. Sixteen at a time where
// the machine has SSE2; the word loop then decides on the character found.
unsigned skipWordCharacters(const char* line, unsigned p, unsigned limit, bool procedure) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' '), quote = _mm_set1_epi8('"'),
                apostrophe = _mm_set1_epi8('\''), stop = _mm_set1_epi8('.'),
                comma = _mm_set1_epi8(','), semicolon = _mm_set1_epi8(';'),
                open = _mm_set1_epi8('('), close = _mm_set1_epi8(')');
  while (p + 15 <= limit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + (p - 1)));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, quote)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, apostrophe), _mm_cmpeq_epi8(v, stop)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, semicolon)));
    if (procedure) m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(m));
    if (mask != 0) return p + static_cast<unsigned>(__builtin_ctz(mask));
    p += 16;
  }
#else
  (void)line;
  (void)limit;
  (void)procedure;
#endif
  return p;
}

}  // namespace

Scanner::Scanner(Run& run) : run_(run) { std::memset(pendingLabel, ' ', sizeof pendingLabel); }

void Scanner::fetchItem() {
  SourceItem& item = run_.item;
  for (;;) {
    item.subtype = ' ';
    scanItem();
    // Inside a procedure, a word beginning with a colon is a label for the structured commands:
    // it is kept aside and never returned. Line breaks and the end of input keep the previous item's text, so
    // they are never taken for labels; nor is a comment line, which must reach the output.
    if (inProcedure && item.text[0] == ':' && item.type != 'X' && item.type != '$' &&
        item.type != '*') {
      std::memcpy(pendingLabel, item.text, sizeof pendingLabel);
      continue;
    }
    break;
  }

  // Level-number rule: a one- or two-digit number opening a sentence.
  if ((item.type == 'P' || item.type == 'W') && (item.size == 1 || item.size == 2) &&
      sentenceWordCount == 0 && isDigit(item.text[0]) && (item.size == 1 || isDigit(item.text[1]))) {
    item.type = 'W';
    item.subtype = 'L';
  }
  // Data-name rule: the word after a level number.
  if (item.type == 'W' && run_.batcher.lastItemSubtype == 'L') item.subtype = 'D';

  classifyItem();
}

bool Scanner::nextIsSpace(unsigned position, unsigned limit) const {
  return position + 1 > limit || run_.reader.at(position + 1) == ' ';
}

void Scanner::scanItem() {
  SourceItem& item = run_.item;
  SourceReader& reader = run_.reader;
  for (;;) {
    switch (state) {
      case ScannerState::Ended:
        item.type = '$';
        endOfInputFlag = '1';
        return;

      case ScannerState::NewLine:
        if (!reader.readLogicalLine()) {
          item.type = '$';
          state = ScannerState::Ended;
          return;
        }
        if (reader.lineKind() != LineKind::Ordinary) {
          item.type = 'X';
          state = ScannerState::CommentPending;
          return;
        }
        scanPosition = 1;
        state = ScannerState::InLine;
        break;

      case ScannerState::CommentPending:
        item.type = '*';
        item.outputColumn = kCommentColumn;
        item.size = kCommentSize;
        item.setText(std::string_view(reader.lineBuffer + (kCommentFirst - 1),
                                      kCommentLast - kCommentFirst + 1));
        state = ScannerState::InLine;
        scanPosition = reader.lineEnd + 1;
        return;

      case ScannerState::InLine:
        if (scanLine()) return;
        state = ScannerState::NewLine;
        break;
    }
  }
}

// One item from the current line; false when the line holds no further item (then nothing
// of the item has been changed).
bool Scanner::scanLine() {
  SourceItem& item = run_.item;
  const SourceReader& reader = run_.reader;
  const char* line = reader.lineBuffer;  // line[p - 1] is position p
  const unsigned limit = reader.lineEnd < kScanLimit ? reader.lineEnd : kScanLimit;
  unsigned p = scanPosition;
  if (p > limit) return false;

  const char c = line[p - 1];
  if (c == ' ') {
    unsigned q = p;
    // Runs of spaces are long (column alignment, the rest of the line): eight at a time.
    static constexpr std::uint64_t kEightSpaces = 0x2020202020202020ull;
    for (std::uint64_t eight; q + 7 <= limit; q += 8) {
      std::memcpy(&eight, line + (q - 1), 8);
      if (eight != kEightSpaces) {
        // The first other character: its byte is the lowest that differs from a space.
        if constexpr (std::endian::native == std::endian::little)
          q += static_cast<unsigned>(__builtin_ctzll(eight ^ kEightSpaces)) / 8;
        break;
      }
    }
    while (q <= limit && line[q - 1] == ' ') ++q;
    if (q > limit) {
      scanPosition = q;
      return false;  // trailing spaces make no item
    }
    startItem(p);
    item.type = ' ';
    item.size = 1;
    scanPosition = q;
    return true;
  }

  startItem(p);
  if ((isPunctuation(c) && nextIsSpace(p, limit)) || c == '(' || c == ')' || c == '=') {
    item.type = c;
    item.putChar(0, c);
    item.size = 1;
    scanPosition = p + 1;
    return true;
  }

  if (isQuote(c)) {
    // Nonnumeric literal: closed by the opening quotation mark alone; a doubled one stays
    // doubled in the text; the end of the line closes it.
    char* text = item.text;
    std::size_t n = 0;
    text[n++] = c;
    ++p;
    for (;;) {
      if (p > limit) {
        text[n++] = c;
        ++p;
        break;
      }
      const char d = line[p - 1];
      if (d == c) {
        if (p + 1 <= limit && line[p] == c) {
          text[n++] = c;
          text[n++] = c;
          p += 2;
          continue;
        }
        text[n++] = c;
        ++p;
        break;
      }
      text[n++] = d;
      ++p;
    }
    item.dirty = n;
    item.type = 'L';
    item.size = static_cast<std::uint32_t>(n);
    scanPosition = p;
    return true;
  }

  // A word. Area A is positions 8-11, but position 11 counts as area B in the DATA DIVISION.
  const char division = run_.mainLoop.divisionState;
  item.type = (p >= 8 && p <= 10) || (p == 11 && division != 'D') ? 'P' : 'W';
  const unsigned char ends =
      kEndsAlways | kEndsBeforeSpace | (division == 'P' ? kEndsInProcedure : 0);
  const unsigned start = p;
  p = skipWordCharacters(line, p, limit, division == 'P');
  while (p <= limit) {
    const unsigned char cls = kWordEnd.at[static_cast<unsigned char>(line[p - 1])] & ends;
    if (cls != 0 && (cls != kEndsBeforeSpace || nextIsSpace(p, limit))) break;
    ++p;
  }
  const std::size_t n = p - start;
  std::memcpy(item.text, line + (start - 1), n);
  item.dirty = n;
  item.size = static_cast<std::uint32_t>(n);
  scanPosition = p;
  return true;
}

// Fields every item cut from a line starts with.
void Scanner::startItem(unsigned position) {
  SourceItem& item = run_.item;
  item.inputColumn = position;
  item.outputColumn = 0;
  item.indent = 0;
  item.clearText();
  item.size = 0;
}

void Scanner::classifyItem() {
  SourceItem& item = run_.item;
  if (item.isUnclassified()) return;
  run_.format.lookUpFormat();
  if (item.type == 'P') return;
  if (item.subtype == 'J') {
    item.type = 'W';
    return;
  }
  ++sentenceWordCount;
  if (item.subtype == 'V') item.type = 'W';
}

}  // namespace qm
