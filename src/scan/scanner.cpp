#include "scan/scanner.h"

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
// (parentheses), or when a space follows (punctuation).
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

// How an item begins, by its first character: a word, a run of spaces, or anything else
// (punctuation, a parenthesis, "=", a quotation mark; some of these begin words too).
enum : unsigned char { kStartsWord = 0, kStartsSpaces = 1, kStartsOther = 2 };
constexpr auto kItemStart = [] {
  struct Table {
    unsigned char at[256] = {};
  } t;
  for (unsigned c = 0; c < 256; ++c)
    if (kWordEnd.at[c] != 0) t.at[c] = kStartsOther;
  t.at[static_cast<unsigned char>(' ')] = kStartsSpaces;
  t.at[static_cast<unsigned char>('=')] = kStartsOther;
  return t;
}();

// Every scanned position is at most kScanLimit + 1, so the 16 characters from any of them
// lie inside the line buffer: the block reads below need no bounds check of their own.
static_assert(kScanLimit + 16 <= kLineBufferSize);

#if defined(__SSE2__)
__m128i block(const char* line, unsigned p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + (p - 1)));
}
unsigned bits(__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); }
#endif

// The first position from p (at most limit) on that holds no space; some position beyond
// limit when p..limit are all spaces.
unsigned skipSpaces(const char* line, unsigned p, unsigned limit) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  for (;;) {
    const unsigned others = ~bits(_mm_cmpeq_epi8(block(line, p), space)) & 0xFFFFu;
    if (others != 0) return p + static_cast<unsigned>(__builtin_ctz(others));
    p += 16;
    if (p > limit) return p;
  }
#else
  while (p <= limit && line[p - 1] == ' ') ++p;
  return p;
#endif
}

// The position just after the word that starts at p (at most limit): the first position
// beyond limit, or holding a space or a quotation mark, or "(" or ")" in the PROCEDURE
// DIVISION, or ".", "," or ";" when a space or the end of the line follows it. So
// punctuation can end a word only just before a space or the end of the line: the word
// runs to the first space, quotation mark or parenthesis (or the end of the line), less a
// punctuation character in front of a space or the end.
unsigned wordEnd(const char* line, unsigned p, unsigned limit, bool procedure) {
  const unsigned start = p;
  unsigned e;
#if defined(__SSE2__)
  for (;;) {
    const __m128i v = block(line, p);
    // A space and '"' differ only in bit 1, "(" and ")" only in bit 0.
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('"')),
                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
    if (procedure)
      m = _mm_or_si128(m, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(')')));
    unsigned stops = bits(m);
    const unsigned left = limit + 1 - p;  // positions p..limit
    if (left < 16) stops |= 0xFFFFu << left;
    if (stops != 0) {
      e = p + static_cast<unsigned>(__builtin_ctz(stops));
      break;
    }
    p += 16;
  }
#else
  const unsigned char ends = kEndsAlways | (procedure ? kEndsInProcedure : 0);
  for (e = p; e <= limit && (kWordEnd.at[static_cast<unsigned char>(line[e - 1])] & ends) == 0;) ++e;
#endif
  if ((e > limit || line[e - 1] == ' ') && e - 1 > start && isPunctuation(line[e - 2])) --e;
  return e;
}

// kFirstOf16.at[n]: 16 bytes of which the first n are all ones, the others zero.
constexpr auto kFirstOf16 = [] {
  struct Table {
    alignas(16) unsigned char at[17][16] = {};
  } t;
  for (unsigned n = 0; n <= 16; ++n)
    for (unsigned i = 0; i < n; ++i) t.at[n][i] = 0xFF;
  return t;
}();

// The general case of putItemText below: any length, any old text.
[[gnu::noinline]] void putLongText(SourceItem& item, const char* from, std::size_t n) {
  const std::size_t old = item.dirty;
  item.dirty = n;
  std::memcpy(item.text, from, n);
  if (old > n) std::memset(item.text + n, ' ', old - n);
}

// The item's text becomes the n characters at `from` followed by spaces; at least 16
// characters from `from` on are readable. Only the part that may hold other than spaces
// (up to the old `dirty`) is written.
[[gnu::always_inline]] inline void putItemText(SourceItem& item, const char* from, std::size_t n) {
#if defined(__SSE2__)
  // Most items are short, and so was the item before: one or two blocks of 16 characters.
  char* text = item.text;
  const std::size_t old = item.dirty;
  const __m128i spaces = _mm_set1_epi8(' ');
  if (n <= 16 && old <= 32) {
    // The first block with spaces after its n-th character, and spaces over the second.
    const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(kFirstOf16.at[n]));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text),
                     _mm_xor_si128(_mm_and_si128(_mm_xor_si128(v, spaces), keep), spaces));
    if (old > 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(text + 16), spaces);
    item.dirty = n;
    return;
  }
  if (n > 16 && n <= 32 && old <= n + 16) {
    // Two blocks that overlap (the first 16 characters and the last 16), then spaces.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + (n - 16)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + (n - 16))));
    if (old > n) _mm_storeu_si128(reinterpret_cast<__m128i*>(text + n), spaces);
    item.dirty = n;
    return;
  }
#endif
  putLongText(item, from, n);
}

}  // namespace

Scanner::Scanner(Run& run) : run_(run) { std::memset(pendingLabel, ' ', sizeof pendingLabel); }

void Scanner::fetchItem() {
  Run& run = run_;  // a local: stores into the item's text cannot make it be read again
  SourceItem& item = run.item;
  if (state == ScannerState::InLine && fetchShort(run, item)) return;
  fetchAny(run, item);
}

// Most fetches find a separator or a word in the current line: those are made here, and
// true returned. The separator needs nothing of the classification.
inline bool Scanner::fetchShort(Run& run, SourceItem& item) {
  const unsigned p = scanPosition;
  const unsigned limit = limit_;
  if (p > limit) return false;
  const char* line = run.reader.lineBuffer;  // line[p - 1] is position p
  const char c = line[p - 1];
  const unsigned char starts = kItemStart.at[static_cast<unsigned char>(c)];
  if (starts == kStartsWord && !(c == ':' && inProcedure)) {
    fetchWord(run, item, line, p, limit);
    return true;
  }
  // Separators, and full stops, commas and semicolons in front of a space, are not
  // classified. (After an item of more than 32 characters they are left to fetchAny, so
  // that this path calls nothing.)
  if (item.dirty > 32) return false;
  if (starts == kStartsSpaces) {
    const unsigned q = skipSpaces(line, p, limit);
    scanPosition = q;
    if (q > limit) return false;
    startItem(item, p);
    item.type = ' ';
    item.subtype = ' ';
    item.size = 1;
    item.clearText();
    return true;
  }
  if (!isPunctuation(c) || !(p + 1 > limit || line[p] == ' ')) return false;
  cutCharacter(item, line, p);
  item.subtype = ' ';
  return true;
}

// The word that starts at position p of the current line, cut and classified.
// The word that starts at position p of the current line, cut and classified. Kept out of
// line so that a separator is fetched without saving any register.
[[gnu::noinline]] void Scanner::fetchWord(Run& run, SourceItem& item, const char* line, unsigned p, unsigned limit) {
  const char division = run.mainLoop.divisionState;
  item.subtype = ' ';
  startItem(item, p);
  cutWord(item, line, p, limit, division);
  classifyWord(run, item, division);
}

// Every other fetch: line changes, comment lines, the end of input, punctuation, literals
// and labels.
void Scanner::fetchAny(Run& run, SourceItem& item) {
  for (;;) {
    item.subtype = ' ';
    if (state == ScannerState::InLine) {
      const Cut cut = cutItem(run);
      if (cut == Cut::Separator) return;
      if (cut == Cut::LineUsedUp) {
        // The next line; its first item (mostly the separator in front of its text) is
        // fetched as in the current line.
        if (!startLine(run, item)) return;  // a line break or the end of input
        if (fetchShort(run, item)) return;
        continue;
      }
    } else {
      scanItem();
    }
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

  if (item.type == 'P' || item.type == 'W')
    classifyWord(run, item, run.mainLoop.divisionState);
  else
    classifyItem();
}

// ClassifyItem for a word, with the level-number and data-name rules in front of it.
inline void Scanner::classifyWord(Run& run, SourceItem& item, char division) {
  const std::uint32_t n = item.size;
  // Level-number rule: a one- or two-digit number opening a sentence.
  if (n <= 2 && sentenceWordCount == 0 && isDigit(item.text[0]) &&
      (n == 1 || isDigit(item.text[1]))) {
    item.type = 'W';
    item.subtype = 'L';
  }
  // Data-name rule: the word after a level number.
  if (item.type == 'W' && run.batcher.lastItemSubtype == 'L') item.subtype = 'D';

  classify(run, item, division);
}

// The format table look-up and what follows from it.
inline void Scanner::classify(Run& run, SourceItem& item, char division) {
  const char type = item.type;
  if (!run.format.lookUp(item, division)) {
    // Not found: the Subtype is a space and the Type unchanged.
    if (type != 'P') ++sentenceWordCount;
    return;
  }
  if (item.type == 'P') return;
  if (item.subtype == 'J') {
    item.type = 'W';
    return;
  }
  ++sentenceWordCount;
  if (item.subtype == 'V') item.type = 'W';
}

// The next logical line: true when it is an ordinary line, whose items follow (state InLine);
// otherwise the item is the line break of a comment line ("X") or the end of input ("$").
bool Scanner::startLine(Run& run, SourceItem& item) {
  SourceReader& reader = run.reader;
  if (!reader.readLogicalLine()) {
    item.type = '$';
    state = ScannerState::Ended;
    return false;
  }
  limit_ = reader.lineEnd < kScanLimit ? reader.lineEnd : kScanLimit;
  if (reader.lineKind() != LineKind::Ordinary) {
    item.type = 'X';
    state = ScannerState::CommentPending;
    return false;
  }
  scanPosition = 1;
  state = ScannerState::InLine;
  return true;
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
        if (!startLine(run_, item)) return;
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
        if (cutItem(run_) != Cut::LineUsedUp) return;
        state = ScannerState::NewLine;
        break;
    }
  }
}

// One item from the current line. LineUsedUp when the line holds no further item: then
// nothing of the item has been changed.
inline Scanner::Cut Scanner::cutItem(Run& run) {
  const char* line = run.reader.lineBuffer;
  const unsigned limit = limit_;
  const unsigned p = scanPosition;
  if (p > limit) return Cut::LineUsedUp;
  SourceItem& item = run.item;
  const char c = line[p - 1];
  switch (kItemStart.at[static_cast<unsigned char>(c)]) {
    case kStartsSpaces: {
      const unsigned q = skipSpaces(line, p, limit);
      scanPosition = q;
      if (q > limit) return Cut::LineUsedUp;  // trailing spaces make no item
      startItem(item, p);
      item.type = ' ';
      item.size = 1;
      item.clearText();
      return Cut::Separator;
    }
    case kStartsOther:
      cutOther(run, line, p, limit);
      return Cut::Other;
    default:
      startItem(item, p);
      cutWord(item, line, p, limit, run.mainLoop.divisionState);
      return Cut::Other;
  }
}

// The item that starts at position p with a character that may end a word, or with "=":
// punctuation, a parenthesis, "=", a literal, or a word that begins with ".", "," or ";".
void Scanner::cutOther(Run& run, const char* line, unsigned p, unsigned limit) {
  SourceItem& item = run.item;
  const char c = line[p - 1];
  if ((isPunctuation(c) && (p + 1 > limit || line[p] == ' ')) || c == '(' || c == ')' || c == '=') {
    cutCharacter(item, line, p);
    return;
  }

  startItem(item, p);
  if (isQuote(c)) {
    // Nonnumeric literal: closed by the opening quotation mark alone; a doubled one stays
    // doubled in the text; the end of the line closes it. The text is the line's text up to
    // the closing mark, so a doubled mark is simply passed over.
    unsigned q = p + 1;
    bool closed = false;
    while (q <= limit) {
      if (line[q - 1] == c) {
        if (q + 1 <= limit && line[q] == c) {
          q += 2;
          continue;
        }
        ++q;
        closed = true;
        break;
      }
      ++q;
    }
    std::size_t n = q - p;
    putItemText(item, line + (p - 1), n);
    if (!closed) {
      item.putChar(n++, c);
      ++q;
    }
    item.type = 'L';
    item.size = static_cast<std::uint32_t>(n);
    scanPosition = q;
    return;
  }

  // A word that begins with punctuation not followed by a space.
  cutWord(item, line, p, limit, run.mainLoop.divisionState);
}

// The word that starts at position p.
inline void Scanner::cutWord(SourceItem& item, const char* line, unsigned p, unsigned limit,
                             char division) {
  // Area A is positions 8-11, but position 11 counts as area B in the DATA DIVISION.
  item.type = (p >= 8 && p <= 10) || (p == 11 && division != 'D') ? 'P' : 'W';
  const unsigned end = wordEnd(line, p, limit, division == 'P');
  const std::size_t n = end - p;
  putItemText(item, line + (p - 1), n);
  item.size = static_cast<std::uint32_t>(n);
  scanPosition = end;
}

// The item of the one character at position p (punctuation, a parenthesis, "=").
inline void Scanner::cutCharacter(SourceItem& item, const char* line, unsigned p) {
  startItem(item, p);
  item.type = line[p - 1];
  item.size = 1;
  putItemText(item, line + (p - 1), 1);
  scanPosition = p + 1;
}

// Fields every item cut from a line starts with (the text is set by the caller).
void Scanner::startItem(SourceItem& item, unsigned position) {
  item.inputColumn = position;
  item.outputColumn = 0;
  item.indent = 0;
}

void Scanner::classifyItem() {
  if (run_.item.isUnclassified()) return;
  classify(run_, run_.item, run_.mainLoop.divisionState);
}

}  // namespace qm
