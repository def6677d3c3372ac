#include "scan/fixed_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/simd.h"

namespace qm::fixed {

namespace {


// The four-letter starts of the statement words, in lower case (a byte OR 0x20 is its
// lower-case letter when it is a letter).
constexpr char kStarts[3][4] = {{'c', 'o', 'p', 'y'}, {'e', 'x', 'e', 'c'}, {'r', 'e', 'p', 'l'}};

}  // namespace

// The reader's listing-control test: one of the first six fields of the line (fields end at
// a full stop or a run of spaces) is EJECT, SKIP1, SKIP2 or SKIP3.
bool isListingControl(char indicator, std::string_view text) {
  // Both words hold a J or a K; most lines have neither.
  if (indicator != 'J' && indicator != 'K' && !std::memchr(text.data(), 'J', text.size()) &&
      !std::memchr(text.data(), 'K', text.size()))
    return false;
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

namespace {

// Whether a statement word starts in p[0, n) (its last letters may lie up to 3 bytes
// further, all of which must be readable).
bool startsIn(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(p[i] | 0x20);
    if (c != 'c' && c != 'e' && c != 'r') continue;
    for (const auto& w : kStarts)
      if (c == w[0] && (p[i + 1] | 0x20) == w[1] && (p[i + 2] | 0x20) == w[2] && (p[i + 3] | 0x20) == w[3])
        return true;
  }
  return false;
}

// The same for the 16 starts at p (19 bytes are read).
bool startsInBlock(const char* p) {
  using simd::Block;
  const Block lower = simd::splat(0x20);
  const auto at = [&](std::size_t k) { return simd::bitOr(simd::load(p + k), lower); };
  const auto is = [](Block x, char c) { return simd::equal(x, simd::splat(c)); };
  const Block a = at(0), b = at(1), c = at(2), d = at(3);
  Block any = simd::zero();
  for (const auto& w : kStarts)
    any = simd::bitOr(any, simd::bitAnd(simd::bitAnd(is(a, w[0]), is(b, w[1])),
                                        simd::bitAnd(is(c, w[2]), is(d, w[3]))));
  return simd::bits(any) != 0;
}

}  // namespace

bool mayHoldStatement(std::string_view t) {
  if (t.size() < 4) return false;
  const std::size_t starts = t.size() - 3;  // where a word of four letters may start
  std::size_t i = 0;
  for (; i + 19 <= t.size(); i += 16)
    if (startsInBlock(t.data() + i)) return true;
  return i < starts && startsIn(t.data() + i, starts - i);
}

bool mayHoldReplace(std::string_view t) {
  // "REPL" in any case.
  const char* p = t.data();
  const std::size_t n = t.size();
  if (n < 4) return false;
  std::size_t i = 0;
  using V = simd::Block;
  const V lower = simd::splat(0x20);
  const auto at = [&](std::size_t k) {
    return simd::bitOr(simd::load(p + k), lower);
  };
  const auto is = [](V x, char c) { return simd::equal(x, simd::splat(c)); };
  for (; i + 19 <= n; i += 16) {
    const V m = simd::bitAnd(simd::bitAnd(is(at(i), 'r'), is(at(i + 1), 'e')),
                              simd::bitAnd(is(at(i + 2), 'p'), is(at(i + 3), 'l')));
    if (simd::bits(m) != 0) return true;
  }
  for (; i + 4 <= n; ++i)
    if ((p[i] | 0x20) == 'r' && (p[i + 1] | 0x20) == 'e' && (p[i + 2] | 0x20) == 'p' && (p[i + 3] | 0x20) == 'l')
      return true;
  return false;
}

bool recordMayHoldStatement(const char* r) {
  // Starts at columns 8 to 71 in four blocks of 16 (the last loads reach column 74); a start
  // at column 70 or 71 takes its last letters from columns 73-74 (a false alarm at worst).
  // First the middle letters alone (OP of COPY, XE of EXEC, EP of REPL), which few records
  // hold; only those records are looked at in full.
  using V = simd::Block;
  const V lower = simd::splat(0x20);
  const auto at = [&](std::size_t k) {
    return simd::bitOr(simd::load(r + k), lower);
  };
  const auto is = [](V x, char c) { return simd::equal(x, simd::splat(c)); };
  V any = simd::zero();
  for (std::size_t k = kTextColumn - 1; k < kTextColumn - 1 + 64; k += 16) {
    const V b = at(k + 1), c = at(k + 2);
    any = simd::bitOr(any, simd::bitOr(simd::bitAnd(is(b, 'o'), is(c, 'p')),
                                         simd::bitOr(simd::bitAnd(is(b, 'x'), is(c, 'e')),
                                                      simd::bitAnd(is(b, 'e'), is(c, 'p')))));
  }
  if (simd::bits(any) == 0) return false;
  for (std::size_t k = kTextColumn - 1; k < kTextColumn - 1 + 64; k += 16)
    if (startsInBlock(r + k)) return true;
  return false;
}

bool isBlankRecord(const Record& r) {
  return std::all_of(r.begin() + kIndicatorColumn - 1, r.begin() + kLastTextColumn,
                     [](char c) { return c == ' '; });
}

bool isCommentIndicator(char indicator) { return indicator != ' ' && indicator != '-'; }

void appendContinuation(const Record& r, std::string& text) {
  unsigned from = kAreaBColumn - 1;
  while (from < kLastTextColumn && r[from] == ' ') ++from;
  if (from == kLastTextColumn) return;
  if (isQuote(r[from])) ++from;
  const std::size_t room = text.size() < kMaxLogicalText ? kMaxLogicalText - text.size() : 0;
  text.append(r.data() + from, std::min<std::size_t>(kLastTextColumn - from, room));
}

void splitLines(const std::vector<Record>& records, std::vector<LogicalLine>& lines) {
  lines.clear();
  for (unsigned i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (r[kIndicatorColumn - 1] == '-' && !lines.empty()) {
      LogicalLine& line = lines.back();
      ++line.recordCount;
      appendContinuation(r, line.text);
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

namespace {

// What a character may be to the word cutter: 0 ordinary (inside a word), or a character
// that may end a word or start an item of its own.
enum : unsigned char { kPlain = 0, kSpace, kQuote, kParen, kPunct, kEquals };
constexpr std::array<unsigned char, 256> kCutClass = [] {
  std::array<unsigned char, 256> t{};
  t[' '] = kSpace;
  t['"'] = t['\''] = kQuote;
  t['('] = t[')'] = t[':'] = kParen;
  t['.'] = t[','] = t[';'] = kPunct;
  t['='] = kEquals;
  return t;
}();

// Where a line's spaces and other characters that are not ordinary stand, as bits (bit k
// of word w for character 64w + k), made for the whole text at once; past the text every
// position counts as not ordinary and not a space, so that each search stops there.
class CutMasks {
 public:
  static constexpr std::size_t kMaxText = 1024;

  void build(const char* p, std::size_t n) {
    const std::size_t words = (n + 63) / 64 + 1;
    std::size_t i = 0;
    // Whole words of 64 characters from four blocks each.
    using V = simd::Block;
    const auto block = [&](std::size_t at, std::uint64_t& sp, std::uint64_t& sc) {
      const V x = simd::load(p + at);
      const auto is = [&](char c) { return simd::equal(x, simd::splat(c)); };
      const V s = is(' ');
      const V m = simd::bitOr(
          simd::bitOr(simd::bitOr(s, is('"')), simd::bitOr(is('\''), is('('))),
          simd::bitOr(simd::bitOr(simd::bitOr(is(')'), is(':')), simd::bitOr(is('.'), is(','))),
                       simd::bitOr(is(';'), is('='))));
      sp = static_cast<unsigned>(simd::bits(s));
      sc = static_cast<unsigned>(simd::bits(m));
    };
    for (; i + 64 <= n; i += 64) {
      std::uint64_t s0, s1, s2, s3, m0, m1, m2, m3;
      block(i, s0, m0);
      block(i + 16, s1, m1);
      block(i + 32, s2, m2);
      block(i + 48, s3, m3);
      space_[i / 64] = s0 | s1 << 16 | s2 << 32 | s3 << 48;
      special_[i / 64] = m0 | m1 << 16 | m2 << 32 | m3 << 48;
    }
    for (std::size_t w = i / 64; w < words; ++w) space_[w] = 0, special_[w] = 0;
    for (; i < n; ++i) {
      const unsigned char k = kCutClass[static_cast<unsigned char>(p[i])];
      if (k == kSpace) space_[i / 64] |= std::uint64_t{1} << (i % 64);
      if (k != kPlain) special_[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    special_[n / 64] |= ~std::uint64_t{0} << (n % 64);
    for (std::size_t w = n / 64 + 1; w < words; ++w) special_[w] = ~std::uint64_t{0};
  }
  // The first position from i on that is no space / not ordinary (at most the text's end).
  std::size_t nextNonSpace(std::size_t i) const { return next(space_, i, true); }
  std::size_t nextSpecial(std::size_t i) const { return next(special_, i, false); }

 private:
  static std::size_t next(const std::uint64_t* bits, std::size_t i, bool invert) {
    std::size_t w = i / 64;
    std::uint64_t x = (invert ? ~bits[w] : bits[w]) >> (i % 64);
    if (x) return i + static_cast<std::size_t>(__builtin_ctzll(x));
    for (++w;; ++w) {
      x = invert ? ~bits[w] : bits[w];
      if (x) return w * 64 + static_cast<std::size_t>(__builtin_ctzll(x));
    }
  }

  std::uint64_t space_[kMaxText / 64 + 1];
  std::uint64_t special_[kMaxText / 64 + 1];
};

// A full stop, comma or semicolon at i is a separator when a space, the end of the text or
// a pseudo-text delimiter follows it (==PIC X.== ends in the word X and a full stop, as
// compilers read it).
inline bool separatorAt(const char* p, std::size_t i, std::size_t n) {
  return i + 1 == n || p[i + 1] == ' ' || (p[i + 1] == '=' && i + 2 < n && p[i + 2] == '=');
}

}  // namespace

void cutLineWords(std::string_view t, unsigned line, std::vector<TextWord>& words) {
  const std::size_t n = t.size();
  const char* const p = t.data();
  // The searches run on masks for usual lines, character by character for a long text.
  CutMasks masks;
  const bool masked = n <= CutMasks::kMaxText;
  if (masked) masks.build(p, n);
  auto nextNonSpace = [&](std::size_t i) {
    if (masked) return masks.nextNonSpace(i);
    while (i < n && p[i] == ' ') ++i;
    return i;
  };
  auto nextSpecial = [&](std::size_t i) {
    if (masked) return masks.nextSpecial(i);
    while (i < n && kCutClass[static_cast<unsigned char>(p[i])] == kPlain) ++i;
    return i;
  };
  // Words gather in a local block and join the vector a block at a time.
  constexpr std::size_t kBlock = 64;
  TextWord block[kBlock];
  std::size_t count = 0;
  auto add = [&](std::size_t start, std::size_t end, WordKind kind) {
    if (count == kBlock) {
      words.insert(words.end(), block, block + kBlock);
      count = 0;
    }
    block[count++] = {line, static_cast<unsigned>(start), static_cast<unsigned>(end), kind};
  };
  std::size_t i = 0;
  while (i < n) {
    const char c = p[i];
    const unsigned char k = kCutClass[static_cast<unsigned char>(c)];
    // Spaces and words come first: they are nearly every item, and a branch each is told
    // apart better than a jump table.
    if (k == kSpace) {
      i = nextNonSpace(i + 1);
      continue;
    }
    switch (k) {
      case kPlain:
        break;
      case kQuote: {
        std::size_t j = i + 1;
        while (j < n) {
          if (p[j] == c) {
            if (j + 1 < n && p[j + 1] == c) {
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
        continue;
      }
      case kParen:
        add(i, i + 1, WordKind::Punct);
        ++i;
        continue;
      case kPunct:
        if (separatorAt(p, i, n)) {
          if (c == '.') add(i, i + 1, WordKind::Period);  // a comma or semicolon separates
          ++i;
          continue;
        }
        break;  // inside a word
      case kEquals:
        if (i + 1 < n && p[i + 1] == '=') {
          add(i, i + 2, WordKind::PseudoDelim);
          i += 2;
          continue;
        }
        break;
      default:
        break;
    }
    // A word: ordinary characters, and full stops, commas, semicolons and single equal signs
    // inside it.
    std::size_t j = i + 1;
    for (; (j = nextSpecial(j)) < n; ++j) {
      const unsigned char kj = kCutClass[static_cast<unsigned char>(p[j])];
      if (kj == kSpace || kj == kQuote || kj == kParen) break;
      if (kj == kPunct && separatorAt(p, j, n)) break;
      if (kj == kEquals && j + 1 < n && p[j + 1] == '=') break;
    }
    add(i, j, WordKind::Word);
    i = j;
  }
  words.insert(words.end(), block, block + count);
}

void cutWords(const std::vector<LogicalLine>& lines, std::vector<TextWord>& words) {
  words.clear();
  for (unsigned l = 0; l < lines.size(); ++l)
    if (!lines[l].comment) cutLineWords(lines[l].text, l, words);
}

namespace {

// The text without its trailing spaces (taken eight at a time where they can be).
std::string_view trimmedText(std::string_view text) {
  std::size_t n = text.size();
  while (n >= 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + n - 8, 8);
    if (x != 0x2020202020202020ull) break;
    n -= 8;
  }
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

void writeOne(std::string_view text, const Record& model, char* r) {
  std::memcpy(r, model.data(), kRecordSize);
  std::memset(r + kIndicatorColumn - 1, ' ', kLastTextColumn - kIndicatorColumn + 1);
  std::memcpy(r + kTextColumn - 1, text.data(), text.size());
}

}  // namespace

bool layOutOne(std::string_view text, const Record& model, char* out) {
  text = trimmedText(text);
  if (text.empty() || text.size() > kTextWidth) return false;
  writeOne(text, model, out);
  return true;
}

void layOut(std::string_view text, const Record& model, std::vector<Record>& out) {
  text = trimmedText(text);
  const std::size_t n = text.size();
  if (n == 0) return;
  if (n <= kTextWidth) {
    // The usual line: it fits by column 72.
    writeOne(text, model, out.emplace_back().data());
    return;
  }

  // open[k]: the quote of the literal that character k lies in (after its opening quote), or 0.
  // Usual lines fit the local table; only a long replacement text needs one from the heap.
  char local[1024];
  std::vector<char> heap;
  char* open = local;
  if (n + 1 > sizeof local) {
    heap.resize(n + 1);
    open = heap.data();
  }
  std::memset(open, 0, n + 1);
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

}  // namespace qm::fixed
