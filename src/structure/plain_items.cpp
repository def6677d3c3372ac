// The plain-item loop of the main processing: the pass-through phase's commonest items, cut
// from the line and written straight into the hook table.
#include "structure/plain_items.h"

#include <cstring>

#include "output/hook_entry.h"
#include "runtime/simd.h"
#include "scan/line_scan.h"

namespace qm {

namespace {

// The n characters (at most 32) at `from`, padded with spaces to 32 characters, kept in
// two blocks (registers, where the machine has them), so that a word that needs no search
// goes from the line to its entry directly. 16 characters from `from` on are readable, and
// for n over 16 also from `from + 16` on.
class WordBlocks {
 public:
  // The first n characters (at most 16) of the block v.
  WordBlocks(simd::Block v, std::size_t n) : lo_(simd::keepFirst(v, n)), hi_(simd::splat(' ')) {}
  WordBlocks(const char* from, std::size_t n) {
    if (n <= 16) {
      lo_ = simd::firstOf16(from, n);
      hi_ = simd::splat(' ');
    } else {
      lo_ = simd::load(from);
      hi_ = simd::firstOf16(from + 16, n - 16);
    }
  }
  static constexpr std::size_t kSize = 32;
  // The look-up's verdict for the word (of at most 30 characters), as written.
  std::uint64_t verdictIn(const FormatTable::PlainLookup& format, unsigned slot) const {
    return format.verdict(lo_, hi_, slot);
  }
  // False when the word holds no lower-case letter (true may also mean another byte above
  // "`"), so that finding nothing as written means finding nothing at all.
  bool mayHoldLowerCase() const {
    using namespace simd;
    return !allSet(equal(minusSaturated(larger(lo_, hi_), splat('`')), zero()));
  }
  void storeTo(void* out) const {
    simd::store(out, lo_);
    simd::store(static_cast<char*>(out) + 16, hi_);
  }

 private:
  simd::Block lo_;
  simd::Block hi_;
};

// The loop writes an entry in pieces: its front (Size, InputColumn and the first two bytes of
// OutputColumn), its middle (OutputColumn's last byte, Indent, Mark, Type, Subtype and the first
// text character), each of 8 bytes, and the text. The look-up's verdict is made for the
// middle: the Column in the byte of OutputColumn's last byte, the Subtype in the byte of the
// Subtype.
constexpr std::size_t kPiece = 8;
constexpr std::size_t kMiddle = hookentry::kOutputColumn + hookentry::kNumberWidth - 1;
static_assert(kMiddle == kPiece && hookentry::kText + 1 == kMiddle + kPiece);
// The verdict's mark for nothing found falls on the first text byte, written over afterwards.
static_assert(hookentry::kText == kMiddle + kPiece - 1 &&
              FormatTable::PlainLookup::kNotFoundMark >> (8 * (kPiece - 1)) != 0);
constexpr std::size_t kHead = hookentry::kText + 1;  // front, middle: up to the first text character
static_assert(FormatTable::PlainLookup::kColumnShift ==
                  8 * (hookentry::kOutputColumn + hookentry::kNumberWidth - 1 - kMiddle) &&
              FormatTable::PlainLookup::kSubtypeShift == 8 * (hookentry::kSubtype - kMiddle));
constexpr unsigned kSubtypeShift = FormatTable::PlainLookup::kSubtypeShift;

// The front of an entry at each position of a line, for an item of Size 0: Size, InputColumn
// (the position) and OutputColumn's first two bytes, all big-endian. An item's entry takes
// them with one copy, and its Size (below 256) in Size's last byte.
inline constexpr auto kEntryFront = [] {
  struct Table {
    unsigned char at[linescan::kScanLimit + 2][kPiece] = {};
  } t;
  for (unsigned p = 0; p <= linescan::kScanLimit + 1; ++p) {
    t.at[p][hookentry::kInputColumn + 0] = static_cast<unsigned char>(p >> 16);
    t.at[p][hookentry::kInputColumn + 1] = static_cast<unsigned char>(p >> 8);
    t.at[p][hookentry::kInputColumn + 2] = static_cast<unsigned char>(p);
  }
  return t;
}();

// Size and InputColumn into the front of an entry, and zeros into the high bytes of
// OutputColumn (zero for every column). Position p is at most kScanLimit + 1.
inline void putSizeAndColumn(unsigned char* entry, std::uint8_t size, unsigned p) {
  std::memcpy(entry, kEntryFront.at[p], kPiece);
  entry[hookentry::kSize + hookentry::kNumberWidth - 1] = size;
}

// The middle of a word's entry: `middle` (see passIn) with the look-up's verdict, OutputColumn's
// last byte and the Subtype, merged in.
inline void putWordMiddle(unsigned char* entry, const unsigned char* middle, std::uint64_t verdict) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint64_t bytes;
  std::memcpy(&bytes, middle, kPiece);
  bytes |= verdict;
  std::memcpy(entry + kMiddle, &bytes, kPiece);
#else
  std::memcpy(entry + kMiddle, middle, kPiece);
  entry[kMiddle] = static_cast<unsigned char>(verdict);
  entry[hookentry::kSubtype] = static_cast<unsigned char>(verdict >> kSubtypeShift);
#endif
}

// Characters that begin a word that the plain-item loop passes: those that begin a word at
// all, but for a colon (a label, or a word that may be taken for one).
inline constexpr auto kPlainWordStart = [] {
  struct Table {
    bool at[256] = {};
  } t;
  for (unsigned c = 0; c < 256; ++c) t.at[c] = linescan::kItemStart.at[c] == linescan::kStartsWord;
  t.at[static_cast<unsigned char>(':')] = false;
  return t;
}();

// The last position of area A (see linescan::inAreaA).
constexpr unsigned kAreaAEnd = 11;

// The number of entries in `bytes`, a whole number of entries: a multiple of an odd entry
// size divides exactly by a multiplication with the size's inverse modulo 2^32.
constexpr std::uint32_t kEntrySizeInverse = [] {
  std::uint32_t x = 1;  // Newton's iteration, each step doubling the correct low bits
  for (int i = 0; i < 5; ++i) x *= 2u - static_cast<std::uint32_t>(kHookEntrySize) * x;
  return x;
}();
static_assert(static_cast<std::uint32_t>(kHookEntrySize) * kEntrySizeInverse == 1u);
inline std::uint32_t entriesIn(std::uint32_t bytes) { return bytes * kEntrySizeInverse; }

}  // namespace

PlainItems::PlainItems(Scanner& scanner, Batcher& batcher, Formatter& formatter,
                       const FormatTable& format, const SourceReader& reader, SourceItem& item,
                       SentenceState& sentence)
    : scanner_(scanner),
      batcher_(batcher),
      formatter_(formatter, batcher),
      passItem_(formatter),
      format_(format),
      reader_(reader),
      item_(item),
      sentence_(sentence) {}

// The pass-through phase's commonest items, fetched and passed (formatter at Normal) straight
// from the line into the hook table: separators, and words in area B that cannot be keywords
// of the word rules and that the format table does not find, or finds with no replacement
// and a Subtype other than "J" and "V". Each goes out exactly as fetchItem and passItem would
// send it, and the lines they fill are read on as fetchItem reads them. Stops at the first
// item of any other kind, or one that finds no room in an open batch, with nothing of it done,
// and returns false: the general path goes on with it, and its fetch sets every field of the
// item anew (but the Mark, which no plain item changes), so the item is left as it is. Returns
// true when the item has been fetched: a line break or the end of input, at the start of a
// line, carrying what the general path would leave in the item there.
//
// Why the general rules give the same answers here:
// - In area B a word's Type is "W" before classification. The level-number rule then sets
//   only its Subtype, and so does the data-name rule; the look-up overwrites the Subtype
//   whatever it finds (a space when nothing). So the look-up alone classifies: a found
//   entry's Subtype and Column, no replacement; the sentence's word count grows by one.
// - The formatter gives every item the Indent of the current level; a separator or a word
//   that cannot be a keyword goes to the batcher unchanged, the word counted as output word.
// - The batcher appends such an item to an open batch with room, or opens a batch for it
//   when none is open; a word sets LastItemSubtype (and LastVerb only for Subtype "V").
bool PlainItems::pass() { return sentence_.division() == 'P' ? passIn<true>() : passIn<false>(); }

template <bool kProcedure>
bool PlainItems::passIn() {
  // The collaborators the loop reaches for every item are bound here; those it needs only at
  // the end of a round or a line (the item, the sentence state, the general path) are reached
  // through this object where they are used, so that fewer values live through the loop.
  Scanner::LineCursor& scanner = scanner_;
  Batcher::DirectEntries batcher = batcher_;
  const FormatTable::PlainLookup& format = format_;
  Formatter::PlainItemRules& formatter = formatter_;
  const char* const line = reader_.lineBuffer;  // line[p - 1] is position p
  const char division = sentence_.division();
  const unsigned divisionSlot = FormatTable::PlainLookup::divisionSlot(division);

  // The front and middle of a separator's entry, but for Size and InputColumn, and the middle
  // of a word's entry, but for OutputColumn's last byte and the Subtype (zeros, for the
  // look-up's verdict to go over them), for the Indent and Mark they were made for.
  unsigned char separatorHead[kHead];
  unsigned char wordMiddle[kPiece];
  std::uint32_t headIndent = 0;
  char headMark = 0;
  const auto makeHeads = [&](std::uint32_t indent, char mark) {
    hookentry::putNumbers(separatorHead, 1, 0, 0, indent);
    separatorHead[hookentry::kMark] = static_cast<unsigned char>(mark);
    std::memset(separatorHead + hookentry::kType, ' ', kHead - hookentry::kType);
    std::memcpy(wordMiddle, separatorHead + kMiddle, sizeof wordMiddle);
    wordMiddle[hookentry::kType - kMiddle] = 'W';
    wordMiddle[hookentry::kSubtype - kMiddle] = 0;
    headIndent = indent;
    headMark = mark;
  };
  makeHeads(formatter.itemIndent(), item_.mark);

  // The first entry not yet taken by the batcher: its own next entry, read where it is needed
  // rather than kept in a register of the loop.
  const auto first = [&batcher] { return batcher.nextEntry(); };
  unsigned char* entry;
  unsigned char* roomEnd;
  std::uint32_t words = 0;
  std::uint64_t lastVerdict;  // of the last word written, its Subtype at kSubtypeShift
  unsigned p = scanner.position();
  unsigned trailingFrom = 0;  // where the spaces that end the line begin, once met
  unsigned limit = scanner.lineLimit();
  // Lines with a space just past their last scanned position are passed here (the reader
  // leaves spaces past a line's end, and cuts a line at position kScanLimit); any other line is
  // left to the general path. On these a word ends at the first character that can end a word
  // wherever it stands, at limit + 1 at the latest: the blocks of 16 characters read from the
  // word on need no test for the end of the line.
  const auto spaceAfterLine = [&] { return line[limit] == ' '; };
  if (!spaceAfterLine()) return false;

  // The entries written since `first` handed on to the batcher, the words among them counted.
  const auto handOn = [&] {
    batcher.appendedEntries(entriesIn(static_cast<std::uint32_t>(entry - first())),
                            static_cast<char>(lastVerdict >> kSubtypeShift));
    sentence_.countPassedWords(words);
    words = 0;
  };
  // The item becomes the one passed in entry `last`, as the entry shows it.
  const auto takeItem = [&](const unsigned char* last) {
    hookentry::toItemFields(last, item_);
    if (item_.type == ' ')
      item_.clearText();
    else
      item_.setTextFrom(reinterpret_cast<const char*>(last + hookentry::kText), item_.size);
  };

  // Room for one more entry where the batch is full or none is open: a batch opened for the
  // item when nothing has been written since `first` and the batcher would open one for it.
  const auto openRoom = [&] {
    if (entry != first() || !batcher.openBatchForItem(sentence_.inputEnded())) return false;
    roomEnd = first() + batcher.entryRoom() * kHookEntrySize;
    return true;
  };

  // A round of entries after a full stop, comma or semicolon (and at the start).
  const auto startRound = [&] {
    entry = first();
    roomEnd = entry + batcher.entryRoom() * kHookEntrySize;
  };
  startRound();
  lastVerdict = std::uint64_t{static_cast<unsigned char>(sentence_.lastItemSubtype())} << kSubtypeShift;

  for (;;) {
    for (;;) {
      if (p > limit) [[unlikely]] {
        // The line is used up: the next one, begun as fetchItem begins it. The entries
        // written stay in the round while the lines go on (nothing reads the batch or the
        // counts in between): every line the loop begins writes its leading separator first,
        // so the last entry written is this line's whenever the round holds one. (The scan
        // position is not kept: the next line sets it, or a comment line or the end of input
        // makes it of no use.)
        const unsigned trailing = trailingFrom;
        trailingFrom = 0;
        if (!scanner.nextLine()) {
          // A line break or the end of input: it carries the item that the line's end left
          // current, the blank one begun at its trailing spaces or its last item. (Before an
          // ordinary line nothing of the item is needed: its first item is cut over it.)
          const char type = item_.type;
          if (entry != first()) {
            if (trailing == 0) takeItem(entry - kHookEntrySize);
            handOn();
          }
          if (trailing != 0) Scanner::startTrailingSpaces(item_, trailing);
          item_.type = type;
          item_.subtype = ' ';
          return true;
        }
        p = scanner.position();
        limit = scanner.lineLimit();
        if (!spaceAfterLine()) [[unlikely]] {
          if (entry != first()) handOn();
          return false;
        }
        continue;
      }
      if (line[p - 1] == ' ') {
        // Most runs are a single space, and then the item after it lies within the line (the
        // position after the line is a space).
        unsigned q = p + 1;
        if (line[p] == ' ') {
          q = linescan::skipSpaces(line, p + 1, limit);
          if (q > limit) {  // trailing spaces make no item (but see the end of the line)
            trailingFrom = p;
            p = q;
            continue;
          }
        }
        if (entry == roomEnd) [[unlikely]] {
          if (!openRoom()) break;
        }
        std::memcpy(entry, separatorHead, sizeof separatorHead);
        // InputColumn, and the zero of OutputColumn after it (Size 1 is in the head).
        std::memcpy(entry + hookentry::kInputColumn, kEntryFront.at[p] + hookentry::kInputColumn,
                    hookentry::kNumberWidth + 1);
        std::memset(entry + kHead, ' ', kHookEntrySize - kHead);
        entry += kHookEntrySize;
        p = q;  // spaces end at an item within the line: straight on to it
      }

      // Labels (a colon first) and words that begin with punctuation are not plain.
      const char c = line[p - 1];
      if (!kPlainWordStart.at[static_cast<unsigned char>(c)]) [[unlikely]]
        break;
      if (p <= kAreaAEnd && linescan::inAreaA(p, division)) [[unlikely]]
        break;
      const simd::Block v = linescan::block(line, p);
      const unsigned stops = linescan::wordStops(v, kProcedure);
      unsigned e;
      if (stops != 0) [[likely]] {
        e = p + static_cast<unsigned>(__builtin_ctz(stops));
      } else {
        const unsigned more = linescan::wordStops(linescan::block(line, p + 16), kProcedure);
        if (more == 0) break;  // 32 characters or more: the general path's
        e = p + 16 + static_cast<unsigned>(__builtin_ctz(more));
      }
      // (Position e is a space when it is limit + 1.)
      if (linescan::endsBeforeSpace(line[e - 2]) && line[e - 1] == ' ') --e;
      const std::size_t n = e - p;
      if (Formatter::PlainItemRules::mayBeKeyword(c, n)) break;
      const WordBlocks word = n < 16 ? WordBlocks(v, n) : WordBlocks(line + (p - 1), n);
      std::uint64_t verdict = std::uint64_t{' '} << kSubtypeShift;  // nothing found
      if (n <= kFormatKeySize && format.mayHold(c, n)) {
        verdict = word.verdictIn(format, divisionSlot);
        // Not plain; or nothing found as written, and a word with a lower-case letter is
        // looked up in upper case as well, on the general path.
        if (verdict & (FormatTable::PlainLookup::kNotPlain | FormatTable::PlainLookup::kNotFoundMark))
          if (verdict & FormatTable::PlainLookup::kNotPlain || word.mayHoldLowerCase()) break;
      }
      if (entry == roomEnd) [[unlikely]] {
        if (!openRoom()) break;
      }
      putSizeAndColumn(entry, static_cast<std::uint8_t>(n), p);
      putWordMiddle(entry, wordMiddle, verdict);
      word.storeTo(entry + hookentry::kText);
      std::memset(entry + hookentry::kText + WordBlocks::kSize, ' ',
                  kHookEntrySize - hookentry::kText - WordBlocks::kSize);
      ++words;
      lastVerdict = verdict;
      p = e;
      entry += kHookEntrySize;
    }

    // The item at p is not plain. A full stop, comma or semicolon is fetched here (its cut sets
    // every field of the item that the last entry would give it) and passed the general way
    // (it may end the sentence and the batch); the items after it come here again.
    if (line[p - 1] == '.' && (p == limit || line[p] == ' ')) {
      // The commonest of them, a full stop, cut as cutPunctuation cuts it and passed as the
      // formatter passes it: the sentence and its batch end. (The word counts that handOn
      // would add to are cleared by the full stop.)
      scanner.cutFullStop(item_, p++);
      words = 0;
      if (entry != first())
        formatter.formatFullStopAfter(entriesIn(static_cast<std::uint32_t>(entry - first())),
                                      static_cast<char>(lastVerdict >> kSubtypeShift));
      else
        formatter.formatFullStop();
      if (!formatter.atNormal() || !scanner.inLine()) return false;
      // The Indent is cleared; the Mark and LastItemSubtype are as they were.
      if (headIndent != 0) makeHeads(0, headMark);
      startRound();
      continue;
    }
    scanner.setPosition(p);
    if (!scanner.cutPunctuation(item_, line, p, limit)) {
      // The general path fetches the item at p, over every field the last one would give
      // the item (but the Mark, which no plain item changes).
      if (entry != first()) handOn();
      return false;
    }
    if (entry != first()) handOn();
    passItem_.formatOutputItem();  // a comma or semicolon (a full stop was taken above)
    if (!formatter.atNormal() || !scanner.inLine()) return false;
    if (formatter.itemIndent() != headIndent || item_.mark != headMark)
      makeHeads(formatter.itemIndent(), item_.mark);
    startRound();
    lastVerdict = std::uint64_t{static_cast<unsigned char>(sentence_.lastItemSubtype())} << kSubtypeShift;
    p = scanner.position();
  }
}

}  // namespace qm
