// Fixed-format source text as the record stages in front of the source reader see it:
// 80-column records grouped into logical lines (a line and its continuation lines, joined
// exactly as the source reader joins them), cut into COBOL text words, and written back as
// records whose text never passes column 72.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scan/source_reader.h"

namespace qm::fixed {

using Record = std::array<char, kRecordSize>;

// Columns of a record, 1-based, as the reader counts them.
inline constexpr unsigned kIndicatorColumn = 7;
inline constexpr unsigned kTextColumn = 8;    // first column of area A
inline constexpr unsigned kAreaBColumn = 12;  // where continuation and wrapped text starts
inline constexpr unsigned kLastTextColumn = 72;
inline constexpr unsigned kTextWidth = kLastTextColumn - kTextColumn + 1;  // 65
// Logical line positions 8 to 969 hold text (the reader keeps nothing beyond 969).
inline constexpr std::size_t kMaxLogicalText = 969 - kTextColumn + 1;

inline bool isQuote(char c) { return c == '"' || c == '\''; }

// Letters in upper case, every other byte as it is: COBOL words compare without regard to
// case, by this table rather than a library call per character.
inline constexpr std::array<unsigned char, 256> kUpper = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  return t;
}();
inline char upper(char c) { return static_cast<char>(kUpper[static_cast<unsigned char>(c)]); }

// Case-insensitive comparison of COBOL words.
inline bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (kUpper[static_cast<unsigned char>(a[i])] != kUpper[static_cast<unsigned char>(b[i])]) return false;
  return true;
}

// A line the reader hands on as a comment (blank, comment or listing-control line); its
// records pass every stage untouched.
bool isBlankRecord(const Record& r);
bool isCommentIndicator(char indicator);
// The reader's listing-control test on a logical line's indicator and text (from column 8).
bool isListingControl(char indicator, std::string_view text);

// Whether text may hold a word that starts a statement of the front stages (COPY, EXEC of
// EXEC SQL INCLUDE, REPLACE), in any case: true for every text that holds one, and for a few
// that do not. A line for which it is false passes the stages as it stands.
bool mayHoldStatement(std::string_view text);
// The same for columns 8-72 of one record (all 80 columns are loaded).
bool recordMayHoldStatement(const char* record);
// Whether text may hold the word REPLACE, in any case (true for every text that does).
bool mayHoldReplace(std::string_view text);

// Whether text[at, at + size), put into a text that held no REPLACE, may have made one: a
// REPLACE that reaches into it starts at most three characters before it.
inline bool mayHoldReplaceAround(std::string_view text, std::size_t at, std::size_t size) {
  const std::size_t end = std::min(at + size, text.size() >= 3 ? text.size() - 3 : 0);
  for (std::size_t s = at >= 3 ? at - 3 : 0; s < end; ++s)
    if ((text[s] | 0x20) == 'r' && (text[s + 1] | 0x20) == 'e' && (text[s + 2] | 0x20) == 'p' &&
        (text[s + 3] | 0x20) == 'l')
      return true;
  return false;
}

inline bool isBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

struct LogicalLine {
  unsigned firstRecord = 0;  // index of its first record
  unsigned recordCount = 0;
  bool comment = false;
  // Logical line positions 8 and beyond (text[0] is column 8): columns 8-72 of the first
  // record, then the text of each continuation record.
  std::string text;
};

// Groups records into logical lines as the reader does (continuation text joined right
// after column 72, the opening quote of a continued literal dropped).
void splitLines(const std::vector<Record>& records, std::vector<LogicalLine>& lines);
// Appends the text that continuation record `r` adds to a logical line's text.
void appendContinuation(const Record& r, std::string& text);

enum class WordKind : char { Word, Literal, Period, Punct, PseudoDelim };

// One COBOL text word: [start, end) in the text of logical line `line`.
struct TextWord {
  unsigned line;
  unsigned start;
  unsigned end;
  WordKind kind;
};

// Cuts the text of every non-comment line into text words. Spaces, and commas and
// semicolons followed by a space, separate words and are not words themselves; "(", ")" and
// ":" are words of their own; "==" delimits pseudo-text; a full stop followed by a space, the
// end of the line or "==" is a word.
void cutWords(const std::vector<LogicalLine>& lines, std::vector<TextWord>& words);
void cutLineWords(std::string_view text, unsigned line, std::vector<TextWord>& words);

// Writes `text` (its first character belongs in column 8) as records: the first one keeps
// columns 1-6 and 73-80 of `model`; text that does not fit by column 72 goes on in column 12
// of a new record, broken at a space outside literals where there is one, otherwise
// continued with "-" in column 7 (a literal by the COBOL rule: a quote in column 12). A
// text of spaces only writes no record.
void layOut(std::string_view text, const Record& model, std::vector<Record>& out);
// The same for a text that fits one record (false, nothing written, for any other): the
// record is written at `out`.
bool layOutOne(std::string_view text, const Record& model, char* out);

}  // namespace qm::fixed
