#include "scan/fixed_text.h"

#include <algorithm>
#include <cctype>

namespace qm::fixed {

namespace {

// Logical line positions 8 to 969 hold text (the reader keeps nothing beyond 969).
constexpr std::size_t kMaxLogicalText = 969 - kTextColumn + 1;
constexpr std::size_t kTextWidth = kLastTextColumn - kTextColumn + 1;  // 65

// The reader's listing-control test: one of the first six fields of the line (fields end at
// a full stop or a run of spaces) is EJECT, SKIP1, SKIP2 or SKIP3.
bool isListingControl(char indicator, const std::string& text) {
  std::string s(6, ' ');
  s += indicator;
  s += text;
  std::size_t i = 0;
  const std::size_t n = s.size();
  for (int field = 0; field < 6; ++field) {
    std::size_t start = i;
    while (i < n && s[i] != '.' && s[i] != ' ') ++i;
    std::string_view f(s.data() + start, std::min<std::size_t>(i - start, 24));
    if (f == "EJECT" || f == "SKIP1" || f == "SKIP2" || f == "SKIP3") return true;
    if (i >= n) break;
    if (s[i] == '.') {
      ++i;
    } else {
      while (i < n && s[i] == ' ') ++i;
    }
  }
  return false;
}

bool endsWordHere(std::string_view t, std::size_t i) {
  char c = t[i];
  if (c == ' ' || isQuote(c) || c == '(' || c == ')' || c == ':') return true;
  if ((c == '.' || c == ',' || c == ';') && (i + 1 == t.size() || t[i + 1] == ' ')) return true;
  return c == '=' && i + 1 < t.size() && t[i + 1] == '=';
}

}  // namespace

bool isBlankRecord(const Record& r) {
  return std::all_of(r.begin() + kIndicatorColumn - 1, r.begin() + kLastTextColumn,
                     [](char c) { return c == ' '; });
}

bool isCommentIndicator(char indicator) { return indicator != ' ' && indicator != '-'; }

void splitLines(const std::vector<Record>& records, std::vector<LogicalLine>& lines) {
  lines.clear();
  for (unsigned i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (r[kIndicatorColumn - 1] == '-' && !lines.empty()) {
      LogicalLine& line = lines.back();
      ++line.recordCount;
      unsigned from = kAreaBColumn - 1;
      while (from < kLastTextColumn && r[from] == ' ') ++from;
      if (from == kLastTextColumn) continue;
      if (isQuote(r[from])) ++from;
      for (unsigned c = from; c < kLastTextColumn && line.text.size() < kMaxLogicalText; ++c)
        line.text.push_back(r[c]);
      continue;
    }
    LogicalLine line;
    line.firstRecord = i;
    line.recordCount = 1;
    line.comment = isBlankRecord(r) || isCommentIndicator(r[kIndicatorColumn - 1]);
    line.text.assign(r.data() + kTextColumn - 1, kTextWidth);
    lines.push_back(std::move(line));
  }
  for (LogicalLine& line : lines)
    if (!line.comment &&
        isListingControl(records[line.firstRecord][kIndicatorColumn - 1], line.text))
      line.comment = true;
}

void cutLineWords(std::string_view t, unsigned line, std::vector<TextWord>& words) {
  const std::size_t n = t.size();
  std::size_t i = 0;
  auto add = [&](std::size_t start, std::size_t end, WordKind kind) {
    words.push_back({line, static_cast<unsigned>(start), static_cast<unsigned>(end), kind});
  };
  while (i < n) {
    char c = t[i];
    bool spaceAfter = i + 1 == n || t[i + 1] == ' ';
    if (c == ' ' || ((c == ',' || c == ';') && spaceAfter)) {
      ++i;
    } else if (c == '.' && spaceAfter) {
      add(i, i + 1, WordKind::Period);
      ++i;
    } else if (isQuote(c)) {
      std::size_t j = i + 1;
      while (j < n) {
        if (t[j] == c) {
          if (j + 1 < n && t[j + 1] == c) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      add(i, j, WordKind::Literal);
      i = j;
    } else if (c == '=' && i + 1 < n && t[i + 1] == '=') {
      add(i, i + 2, WordKind::PseudoDelim);
      i += 2;
    } else if (c == '(' || c == ')' || c == ':') {
      add(i, i + 1, WordKind::Punct);
      ++i;
    } else {
      std::size_t j = i + 1;
      while (j < n && !endsWordHere(t, j)) ++j;
      add(i, j, WordKind::Word);
      i = j;
    }
  }
}

void cutWords(const std::vector<LogicalLine>& lines, std::vector<TextWord>& words) {
  words.clear();
  for (unsigned l = 0; l < lines.size(); ++l)
    if (!lines[l].comment) cutLineWords(lines[l].text, l, words);
}

void layOut(std::string_view text, const Record& model, std::vector<Record>& out) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  text = text.substr(0, n);

  // open[k]: the quote of the literal that character k lies in (after its opening quote), or 0.
  std::vector<char> open(n + 1, 0);
  char q = 0;
  for (std::size_t k = 0; k < n;) {
    open[k] = q;
    char c = text[k];
    if (!q) {
      if (isQuote(c)) q = c;
      ++k;
    } else if (c == q) {
      if (k + 1 < n && text[k + 1] == q) {
        open[k + 1] = q;
        k += 2;
      } else {
        q = 0;
        ++k;
      }
    } else {
      ++k;
    }
  }
  open[n] = q;

  Record r = model;
  std::fill(r.begin() + kIndicatorColumn - 1, r.begin() + kLastTextColumn, ' ');
  std::size_t pos = 0;
  unsigned column = kTextColumn;
  char lead = 0;  // a quote written before the text of a continuation record
  for (;;) {
    if (lead) r[column - 1] = lead;
    const unsigned from = column + (lead ? 1 : 0);
    const std::size_t cap = kLastTextColumn + 1 - from;
    if (n - pos <= cap) {
      std::copy(text.begin() + pos, text.end(), r.begin() + from - 1);
      out.push_back(r);
      return;
    }
    // The last run of spaces outside literals that starts within the room left.
    std::size_t brk = 0;
    for (std::size_t k = pos + cap; k > pos; --k)
      if (text[k] == ' ' && text[k - 1] != ' ' && !open[k]) {
        brk = k;
        break;
      }
    char nextIndicator = ' ';
    if (brk) {
      std::copy(text.begin() + pos, text.begin() + brk, r.begin() + from - 1);
      pos = brk;
      while (pos < n && text[pos] == ' ') ++pos;
      lead = 0;
    } else {
      // No room to break: fill up to column 72 and continue the word or literal.
      std::copy(text.begin() + pos, text.begin() + pos + cap, r.begin() + from - 1);
      pos += cap;
      nextIndicator = '-';
      // The reader drops the first quote of a continuation record: inside a literal that
      // is its opening quote; a literal that starts right here gets its own quote doubled.
      lead = open[pos] ? open[pos] : (isQuote(text[pos]) ? text[pos] : 0);
    }
    out.push_back(r);
    r.fill(' ');
    r[kIndicatorColumn - 1] = nextIndicator;
    column = kAreaBColumn;
  }
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace qm::fixed
