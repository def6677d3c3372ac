// Fixed-format source text as the record stages in front of the source reader see it:
// 80-column records grouped into logical lines (a line and its continuation lines, joined
// exactly as the source reader joins them), cut into COBOL text words, and written back as
// records whose text never passes column 72.
#pragma once

#include <array>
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

inline bool isQuote(char c) { return c == '"' || c == '\''; }

// A line the reader hands on as a comment (blank, comment or listing-control line); its
// records pass every stage untouched.
bool isBlankRecord(const Record& r);
bool isCommentIndicator(char indicator);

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
// ":" are words of their own; "==" delimits pseudo-text; a full stop followed by a space (or
// the end of the line) is a word.
void cutWords(const std::vector<LogicalLine>& lines, std::vector<TextWord>& words);
void cutLineWords(std::string_view text, unsigned line, std::vector<TextWord>& words);

// Writes `text` (its first character belongs in column 8) as records: the first one keeps
// columns 1-6 and 73-80 of `model`; text that does not fit by column 72 goes on in column 12
// of a new record, broken at a space outside literals where there is one, otherwise
// continued with "-" in column 7 (a literal by the COBOL rule: a quote in column 12).
void layOut(std::string_view text, const Record& model, std::vector<Record>& out);

// Case-insensitive comparison of COBOL words.
bool sameWord(std::string_view a, std::string_view b);

}  // namespace qm::fixed
