#include "layout/report.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "layout/layout_context.h"
#include "layout/keywords.h"
#include "runtime/bytes.h"
#include "runtime/modules.h"

namespace qm::layout {

namespace {

constexpr char kReportFile[] = "RECTABLE.DAT";

// The heading block as the file holds it: the title after a page advance, a blank line, the
// column headings, a blank line (each line written after advancing one line).
constexpr std::string_view kHeading =
    "\f    RECORD LAYOUT PRINT\r"
    "\n\r"
    "\nLEVEL NAME                             TYPE      START     SIZE      OCCURS\r"
    "\n\r";
constexpr std::string_view kEndOfPage = "\nEND OF PAGE\r";  // "END OF PAGE " without its space

// Columns (from 0) of the item line.
constexpr std::size_t kLevelAt = 2;
constexpr std::size_t kNameAt = 6;
constexpr std::size_t kTypeAt = 39;
constexpr std::size_t kTypeWidth = 10;
constexpr int kStartLast = 55;  // last columns (from 1) of the numbers
constexpr int kSizeLast = 65;
constexpr int kOccursLast = 75;

// Columns 36 to 83 of an item line: three blanks, then the type text in its column's width
// and blanks up to past the occurs column, so that numbers of up to five digits are written
// into blanks already in place.
constexpr std::size_t kColumnsAt = 36;
constexpr std::size_t kColumnsWidth = 48;

// Type texts padded to their column's width, with their lengths, and the columns from
// kColumnsAt that hold them.
struct TypeText {
  char text[kTypeWidth + 1];
  std::size_t length;
  char columns[kColumnsWidth];
  constexpr TypeText(const char (&padded)[kTypeWidth + 1], std::size_t n)
      : text(), length(n), columns() {
    for (std::size_t i = 0; i <= kTypeWidth; ++i) text[i] = padded[i];
    for (std::size_t i = 0; i < kColumnsWidth; ++i) {
      const std::size_t at = kColumnsAt + i;
      columns[i] = at >= kTypeAt && at < kTypeAt + kTypeWidth ? padded[at - kTypeAt] : ' ';
    }
  }
};
constexpr TypeText kNoType = {"          ", 0};
constexpr TypeText kCharacter = {"CHARACTER ", 9};

constexpr TypeText kGroup = {"GROUP     ", 5};
constexpr TypeText kNumeric = {"NUMERIC   ", 7};
constexpr TypeText kBinary = {"BINARY    ", 6};
constexpr TypeText kFloat = {"FLOAT     ", 5};
constexpr TypeText kIndex = {"INDEX     ", 5};
constexpr TypeText kPointer = {"POINTER   ", 7};

// The type text of every kind code, in one look; "F", "I" and "A" are the kinds of the
// compiler rules (--rules mf|ibm).
struct TypeTexts {
  const TypeText* of[256];
  constexpr TypeTexts() : of() {
    for (const TypeText*& t : of) t = &kNoType;
    of[static_cast<unsigned char>('C')] = &kCharacter;
    of[static_cast<unsigned char>('G')] = &kGroup;
    of[static_cast<unsigned char>('D')] = &kNumeric;
    of[static_cast<unsigned char>('B')] = &kBinary;
    of[static_cast<unsigned char>('S')] = &kBinary;
    of[static_cast<unsigned char>('F')] = &kFloat;
    of[static_cast<unsigned char>('I')] = &kIndex;
    of[static_cast<unsigned char>('A')] = &kPointer;
  }
};
constexpr TypeTexts kTypeTexts;

const TypeText& typeText(char kind) { return *kTypeTexts.of[static_cast<unsigned char>(kind)]; }

// Names printed in place of the entry's own, padded to the name's width.
constexpr char kFillerName[kWordWidth + 1] = "FILLER                        ";
constexpr char kSlackName[kWordWidth + 1] = "(slack bytes)                 ";

constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// The number of decimal digits of v (0 has one), from its bit width (1233 / 4096 is just
// above log10 2).
int decimalWidth(std::uint64_t v) {
  v |= 1;
  const int t = (static_cast<int>(std::bit_width(v)) * 1233) >> 12;
  return t + (v >= kPowersOfTen[static_cast<std::size_t>(t)] ? 1 : 0);
}

// v's decimal digits, the last one just before `end`, two at a time.
template <typename U>
void writeDigits(char* end, U v) {
  while (v >= 100) {
    const U q = v / 100;
    end -= 2;
    std::memcpy(end, kDigitPairs.of(static_cast<std::uint32_t>(v - q * 100)), 2);
    v = q;
  }
  if (v >= 10)
    std::memcpy(end - 2, kDigitPairs.of(static_cast<std::uint32_t>(v)), 2);
  else
    end[-1] = static_cast<char>('0' + v);
}

// Inline in the line builder: it runs for three numbers of every report line.
[[gnu::always_inline]] inline void writeDecimal(char* end, std::uint64_t v) {
  if (v <= 0xFFFFFFFF)  // the usual value: cheaper 32-bit steps
    writeDigits(end, static_cast<std::uint32_t>(v));
  else
    writeDigits(end, v);
}

// The same for v < 100,000, the numbers of the usual line, without a loop.
[[gnu::always_inline]] inline void writeShort(char* end, std::uint32_t v) {
  if (v < 10) {
    end[-1] = static_cast<char>('0' + v);
    return;
  }
  if (v < 100) {
    std::memcpy(end - 2, kDigitPairs.of(v), 2);
    return;
  }
  const std::uint32_t high = v / 100;
  std::memcpy(end - 2, kDigitPairs.of(v - high * 100), 2);
  if (high < 10) {
    end[-3] = static_cast<char>('0' + high);
  } else if (high < 100) {
    std::memcpy(end - 4, kDigitPairs.of(high), 2);
  } else {
    const std::uint32_t top = high / 100;
    std::memcpy(end - 4, kDigitPairs.of(high - top * 100), 2);
    end[-5] = static_cast<char>('0' + top);
  }
}

std::uint64_t shown(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Places a number of `width` digits ending at lastColumn in a line whose text so far ends at
// `used`; returns the line's new end.
std::size_t putNumber(char* line, std::size_t used, int lastColumn, std::uint64_t v, int width) {
  std::size_t at = lastColumn > width ? static_cast<std::size_t>(lastColumn - width) : 0;
  // Two numbers never run together; a number may touch a word (a seven-digit start after
  // "CHARACTER").
  if (at < used || (at == used && used > 0 && isDigit(line[used - 1]))) at = used + 1;
  const std::size_t end = at + static_cast<std::size_t>(width);
  if (end > kItemLineRoom) return used;  // not reached: the widest line fits
  writeDecimal(line + end, v);
  return end;
}

// Inline in the report, which builds every line with it.
[[gnu::always_inline]] inline std::size_t itemLine(char* line, const LayoutEntry& e, bool slack) {
  const char* name = e.dataName();
  if (slack)
    name = kSlackName;
  else if ((name[0] & 0xDF) == 'P' &&
           (sameWordAnyCase(name, keyword_detail::kPic) ||
            sameWordAnyCase(name, keyword_detail::kPicture)))  // in any case
    name = kFillerName;
  const TypeText& type = slack ? kCharacter : typeText(e.kind);
  const std::uint64_t start = shown(slack ? e.firstStart - e.slack : e.firstStart);
  const std::uint64_t size = shown(slack ? e.slack : e.size);
  const std::uint64_t occurs = e.hasOccurs ? shown(e.occurs) : 0;
  // The usual line: every number fits its five columns, so each ends at its field's last
  // column and none can meet the text before it. The line is written up to past the occurs
  // column only; nothing after its last digit is part of it.
  if (start < 100000 && size < 100000 && occurs < 100000) {
    std::memcpy(line, kNoType.columns, 16);  // the blanks around the level, in one store
    std::memcpy(line + kLevelAt, e.text + field::Level, 2);
    std::memcpy(line + kNameAt, name, kWordWidth);
    std::memcpy(line + kColumnsAt, type.columns, kColumnsWidth);
    writeShort(line + kStartLast, static_cast<std::uint32_t>(start));
    writeShort(line + kSizeLast, static_cast<std::uint32_t>(size));
    if (!e.hasOccurs) return kSizeLast;
    writeShort(line + kOccursLast, static_cast<std::uint32_t>(occurs));
    return kOccursLast;
  }

  std::memset(line, ' ', kItemLineRoom);
  std::memcpy(line + kLevelAt, e.text + field::Level, 2);
  std::memcpy(line + kNameAt, name, kWordWidth);
  std::memcpy(line + kTypeAt, type.text, kTypeWidth);
  // The type's field counts as text up to where its text ends, an empty one up to the column
  // before it: a wide start never reaches back over the name.
  std::size_t used = kTypeAt + type.length;
  used = putNumber(line, used, kStartLast, start, decimalWidth(start));
  used = putNumber(line, used, kSizeLast, size, decimalWidth(size));
  if (e.hasOccurs) used = putNumber(line, used, kOccursLast, occurs, decimalWidth(occurs));
  return used;
}

}  // namespace

std::size_t buildItemLine(char* line, const LayoutEntry& e, bool slack) { return itemLine(line, e, slack); }

void Report::check(LayoutContext& ctx) {
  if (file_.failed()) fileWriteError(ctx.console, kReportFile);
}

void Report::finish(LayoutContext& ctx) {
  if (!open_) return;
  file_.flush();
  check(ctx);
}

void Report::newPage(LayoutContext& ctx) {
  if (!open_) {
    if (!file_.open(ctx.files, kReportFile)) fileWriteError(ctx.console, kReportFile);
    open_ = true;
  } else {
    file_.writeRaw(kEndOfPage);
  }
  file_.writeRaw(kHeading);
  lineCount = 0;
  check(ctx);
}

void Report::removeStale(LayoutContext& ctx) {
  if (open_ || !ctx.files.exists(kReportFile)) return;
  bool removed;
  if (MemoryFiles* memory = ctx.files.memory())
    removed = memory->files.erase(kReportFile) > 0;
  else
    removed = std::remove(kReportFile) == 0;
  if (removed) {
    ctx.console.display("RECTABLE.DAT OF AN EARLIER RUN REMOVED, NO RECORD LAID OUT");
  } else {
    ctx.console.display("RECTABLE.DAT OF AN EARLIER RUN COULD NOT BE REMOVED, NO RECORD LAID OUT");
    ++ctx.notes.warnings;
  }
}

// The report lines of a structure. `kPadded`: a group has padding at the end of its
// occurrences, shown after its last member.
template <bool kPadded>
void Report::writeLines(LayoutContext& ctx, const LayoutTable& table, int& lineCountOut) {
  // The paging rule (the heading block, the end-of-page line and the line written at the
  // opening are not counted); returns where the next line's text goes. The count is kept in
  // a local, which the stores into the line cannot touch, and stored back at the end (a run
  // ended on the way writes no more lines).
  int lines = lineCountOut;
  const auto startLine = [&]() -> char* {
    if (lines > kLinesPerPage) {
      newPage(ctx);
      lines = 0;
    }
    ++lines;
    return file_.lineText(kItemLineRoom);
  };
  const auto endLine = [&](std::size_t length) {
    file_.endLine(length);
    check(ctx);
  };

  // Level "01" as the two bytes of the level field, compared in one test.
  std::uint16_t level01;
  std::memcpy(&level01, "01", 2);
  // The padded groups open at the entry being written.
  int padded[kPadded ? kMaxItems : 1];
  int open = 0;
  for (int i = 0; i < table.itemCount; ++i) {
    const LayoutEntry& e = table.entries[i];
    std::uint16_t level;
    std::memcpy(&level, e.text + field::Level, 2);
    if (level == level01) {
      startLine();
      endLine(0);
    }
    if (e.slack > 0)  // only kind "S" has slack under the classic rules
      endLine(itemLine(startLine(), e, true));
    endLine(itemLine(startLine(), e, false));
    if constexpr (kPadded) {
      if (table.extra[i].slackAfter > 0 && e.memberEnd > i + 1) padded[open++] = i;
      while (open > 0 && table.entries[padded[open - 1]].memberEnd == i + 1) {
        // The padding as a slack line at the level of the item before it, at the end of the
        // group's first occurrence.
        const int g = padded[--open];
        const LayoutEntry& group = table.entries[g];
        LayoutEntry pad = e;
        pad.slack = table.extra[g].slackAfter;
        pad.firstStart = group.firstStart + group.size;
        pad.hasOccurs = false;
        endLine(itemLine(startLine(), pad, true));
      }
    }
  }
  lineCountOut = lines;
}

void Report::writeStructure(LayoutContext& ctx, const LayoutTable& table, bool exact) {
  if (table.itemCount == 0) return;
  const LayoutEntry& top = table.entries[0];
  // The console line: the size in a field of five that widens for larger sizes.
  const std::uint64_t size = shown(top.size);
  const int n = decimalWidth(size);
  const int width = n > 5 ? n : 5;
  char console[3 + kWordWidth + 25 + 24];
  std::memset(console, ' ', sizeof console);
  std::memcpy(console + 3, top.dataName(), kWordWidth);
  std::memcpy(console + 3 + kWordWidth, " Structure (Max) size is ", 25);
  const std::size_t length = 3 + kWordWidth + 25 + static_cast<std::size_t>(width);
  writeDecimal(console + length, size);
  ctx.console.display(std::string_view(console, length));
  if (!exact)
    ctx.console.display(std::string(trimmed(top.dataName(), kWordWidth)) +
                        " structure too large - sizes shown are not exact");

  // A file not yet open counts as a full page (see writeLines).
  int lines = open_ ? lineCount : kLinesPerPage + 1;
  if (table.slackAfter) [[unlikely]]
    writeLines<true>(ctx, table, lines);
  else
    writeLines<false>(ctx, table, lines);
  lineCount = lines;
}

}  // namespace qm::layout
