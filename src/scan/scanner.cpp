#include "scan/scanner.h"

#include <cstring>

#include "format/format_table.h"
#include "scan/fixed_text.h"
#include "scan/line_scan.h"

namespace qm {

namespace {

using linescan::isPunctuation;
using linescan::kScanLimit;
using linescan::kStartsOther;
using linescan::kStartsSpaces;
using linescan::kStartsWord;
using linescan::skipSpaces;
using linescan::wordEnd;

// A comment item carries positions 7-74 of its line; its Size is fixed at 66.
constexpr unsigned kCommentFirst = 7;
constexpr unsigned kCommentLast = 74;
constexpr std::uint32_t kCommentSize = 66;
constexpr unsigned kCommentColumn = 7;

using fixed::isQuote;
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Scanner::Scanner(SourceItem& item, SourceReader& reader, FormatTable& format, SentenceState& sentence)
    : item_(item), reader_(reader), format_(format), sentence_(sentence) {}

void Scanner::fetchItem() {
  SourceItem& item = item_;  // a local: stores into the item's text cannot make it be read again
  if (state == ScannerState::InLine && fetchShort(item)) return;
  fetchAny(item);
}

// Most fetches find a separator or a word in the current line: those are made here, and
// true returned. The separator needs nothing of the classification.
inline bool Scanner::fetchShort(SourceItem& item) {
  const unsigned p = scanPosition;
  const unsigned limit = limit_;
  if (p > limit) return false;
  const char* line = reader_.lineBuffer;  // line[p - 1] is position p
  const char c = line[p - 1];
  const unsigned char starts = linescan::itemStart(c);
  if (starts == kStartsWord && !(c == ':' && inProcedure)) {
    fetchWord(item, line, p, limit);
    return true;
  }
  // Separators, and full stops, commas and semicolons in front of a space, are not
  // classified. (After an item of more than 32 characters they are left to fetchAny, so
  // that this path calls nothing.)
  if (item.dirty > 32) return false;
  if (starts == kStartsSpaces) {
    const unsigned q = skipSpaces(line, p, limit);
    scanPosition = q;
    if (q > limit) {
      startTrailingSpaces(item, p);
      return false;
    }
    startItem(item, p);
    item.type = ' ';
    item.subtype = ' ';
    item.size = 1;
    item.clearText();
    return true;
  }
  return cutPunctuation(item, line, p, limit);
}

// The word that starts at position p of the current line, cut and classified. Kept out of
// line so that a separator is fetched without saving any register.
[[gnu::noinline]] void Scanner::fetchWord(SourceItem& item, const char* line, unsigned p, unsigned limit) {
  const char division = sentence_.division();
  item.subtype = ' ';
  startItem(item, p);
  cutWord(item, line, p, limit, division);
  classifyWord(item, division);
}

// Every other fetch: line changes, comment lines, the end of input, punctuation, literals
// and labels.
void Scanner::fetchAny(SourceItem& item) {
  for (;;) {
    item.subtype = ' ';
    if (state == ScannerState::InLine) {
      const Cut cut = cutItem();
      if (cut == Cut::Separator) return;
      if (cut == Cut::LineUsedUp) {
        // The next line; its first item (mostly the separator in front of its text) is
        // fetched as in the current line.
        if (!startLine(item)) return;  // a line break or the end of input
        if (fetchShort(item)) return;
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
      sentence_.takeLabel(item.text);
      continue;
    }
    break;
  }

  if (item.type == 'P' || item.type == 'W')
    classifyWord(item, sentence_.division());
  else
    classifyItem();
}

// ClassifyItem for a word, with the level-number and data-name rules in front of it.
inline void Scanner::classifyWord(SourceItem& item, char division) {
  const std::uint32_t n = item.size;
  // Level-number rule: a one- or two-digit number opening a sentence.
  if (n <= 2 && sentence_.sentenceWords() == 0 && isDigit(item.text[0]) &&
      (n == 1 || isDigit(item.text[1]))) {
    item.type = 'W';
    item.subtype = 'L';
  }
  // Data-name rule: the word after a level number.
  if (item.type == 'W' && sentence_.lastItemSubtype() == 'L') item.subtype = 'D';

  classify(item, division);
}

// The format table look-up and what follows from it.
inline void Scanner::classify(SourceItem& item, char division) {
  const char type = item.type;
  if (!format_.lookUp(item, division)) {
    // Not found: the Subtype is a space and the Type unchanged.
    if (type != 'P') sentence_.countSentenceWord();
    return;
  }
  if (item.type == 'P') return;
  if (item.subtype == 'J') {
    item.type = 'W';
    return;
  }
  sentence_.countSentenceWord();
  if (item.subtype == 'V') item.type = 'W';
}

// The next logical line: true when it is an ordinary line, whose items follow (state InLine);
// otherwise the item is the line break of a comment line ("X") or the end of input ("$").
bool Scanner::startLine(SourceItem& item) { return beginLine(item, reader_.readLine()); }

// startLine once the reader has begun the line (`got` as readLine gave it). Out of line, so
// that nextLine keeps no registers across a call.
[[gnu::noinline]] bool Scanner::beginLine(SourceItem& item, LineRead got) {
  SourceReader& reader = reader_;
  if (got == LineRead::Unfinished) got = reader.finishLine();
  if (got == LineRead::None) {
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

bool Scanner::nextLine() {
  const LineRead got = reader_.readLine();
  if (got == LineRead::Plain) [[likely]] {
    // An ordinary line that ends at position 72, as beginLine begins it.
    static_assert(sourceline::kLastColumn < kScanLimit);
    limit_ = sourceline::kLastColumn;
    scanPosition = 1;
    state = ScannerState::InLine;
    return true;
  }
  return beginLine(item_, got);
}

void Scanner::scanItem() {
  SourceItem& item = item_;
  SourceReader& reader = reader_;
  for (;;) {
    switch (state) {
      case ScannerState::Ended:
        item.type = '$';
        sentence_.markInputEnded();
        return;

      case ScannerState::NewLine:
        if (!startLine(item)) return;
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
        if (cutItem() != Cut::LineUsedUp) return;
        state = ScannerState::NewLine;
        break;
    }
  }
}

// One item from the current line. LineUsedUp when the line holds no further item: then
// nothing of the item has been changed, unless the line ends in spaces (see
// startTrailingSpaces).
inline Scanner::Cut Scanner::cutItem() {
  const char* line = reader_.lineBuffer;
  const unsigned limit = limit_;
  const unsigned p = scanPosition;
  if (p > limit) return Cut::LineUsedUp;
  SourceItem& item = item_;
  const char c = line[p - 1];
  switch (linescan::itemStart(c)) {
    case kStartsSpaces: {
      const unsigned q = skipSpaces(line, p, limit);
      scanPosition = q;
      if (q > limit) {  // trailing spaces make no item, but the item was begun at them
        startTrailingSpaces(item, p);
        return Cut::LineUsedUp;
      }
      startItem(item, p);
      item.type = ' ';
      item.size = 1;
      item.clearText();
      return Cut::Separator;
    }
    case kStartsOther:
      cutOther(line, p, limit);
      return Cut::Other;
    default:
      startItem(item, p);
      cutWord(item, line, p, limit, sentence_.division());
      return Cut::Other;
  }
}

// The item that starts at position p with a character that may end a word, or with "=":
// punctuation, a parenthesis, "=", a literal, or a word that begins with ".", "," or ";".
void Scanner::cutOther(const char* line, unsigned p, unsigned limit) {
  SourceItem& item = item_;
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
    item.setTextFrom(line + (p - 1), n);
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
  cutWord(item, line, p, limit, sentence_.division());
}

// The word that starts at position p.
inline void Scanner::cutWord(SourceItem& item, const char* line, unsigned p, unsigned limit,
                             char division) {
  item.type = linescan::inAreaA(p, division) ? 'P' : 'W';
  const unsigned end = wordEnd(line, p, limit, division == 'P');
  const std::size_t n = end - p;
  item.setTextFrom(line + (p - 1), n);
  item.size = static_cast<std::uint32_t>(n);
  scanPosition = end;
}

void Scanner::classifyItem() {
  if (item_.isUnclassified()) return;
  classify(item_, sentence_.division());
}

}  // namespace qm
