// The format table: the vocabulary loaded from STRTABLE.TXT, searched as a balanced tree,
// growing through "$" comment lines during the run.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/simd.h"
#include "scan/source_item.h"

namespace qm {

class Console;
class Diagnostics;
class FileSystem;
class SentenceState;
class SourceReader;

inline constexpr unsigned kFormatLimit = 600;
inline constexpr std::size_t kFormatKeySize = 30;  // longer items are never looked up

struct FormatEntry {
  char record[66];  // columns 1-66: Division, Key (30), Subtype, Column (2), Length (2), Replacement (30)
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  std::uint64_t prefix = 0;  // the key's first 8 characters as one number, for fast comparing
  // The next entry of the same key that a search meets after this one (0: none); see
  // FormatTable::index_.
  std::uint16_t sameKeyNext = 0;
  // Column and Length as numbers, and the replacement's length without trailing spaces.
  std::uint8_t columnValue = 0;
  std::uint8_t lengthValue = 0;
  std::uint8_t replacementSize = 0;
  bool replaces = false;  // Length is present

  char division() const { return record[0]; }
  const char* key() const { return record + 1; }
  char subtype() const { return record[31]; }
  const char* column() const { return record + 32; }
  const char* length() const { return record + 34; }
  const char* replacement() const { return record + 36; }
};

class FormatTable {
 public:
  // `item` is the item the scanner fills (looked up in place); `vocabularyFile` the file
  // load() reads.
  FormatTable(Console& console, FileSystem& files, const std::string& vocabularyFile,
              Diagnostics& diagnostics, SourceItem& item, const SourceReader& reader,
              const SentenceState& sentence);

  void load();             // the vocabulary file (STRTABLE.TXT); missing: run-time error 013
  void lookUpFormat();     // classification of the item (with text replacement)
  void reclassifyItem();   // for generated words (never replaces the text)
  void addFormatEntry();   // from the "$" comment line in the reader's line buffer
  void storeFormatEntry(const char* record80, unsigned number);

  // lookUpFormat on `item` with `division` as the DivisionState, for the scanner, which has
  // both at hand; returns the entry found (null: none, and the Subtype is a space).
  const FormatEntry* lookUp(SourceItem& item, char division) const;

  // Entry number found for run.item's first 30 characters in the current division; 0: none.
  unsigned search() const;
  // Entry number found for the 30 characters at `key` in `division`; 0: none.
  unsigned find(const char* key, char division) const;
  const FormatEntry* findEntry(const char* key, char division) const;  // the same; null: none
  // findEntry for a word as the look-ups take it: as written, then in upper case.
  const FormatEntry* findWord(const char* text, char division) const;
  class PlainLookup;

  FormatEntry entries[kFormatLimit + 1];  // 1-based; entries[0] unused
  unsigned count = 0;
  unsigned top = 0;

 private:
  friend class PlainLookup;
  // False when no key of the tree is `n` characters (1-30) beginning with `first` (or, for a
  // lower-case letter, with its upper case) and then no space: a word of that shape then
  // finds nothing, as written or in upper case, and needs no search.
  bool mayHold(char first, std::size_t n) const {
    return (keyShapes_[static_cast<unsigned char>(first)] >> n) & 1u;
  }

  // What the look-up makes of a word that goes on unchanged when it is found (no replacement,
  // a Subtype other than "J" and "V"), for the main loop, which writes such words straight
  // into the hook table: the found entry's Column at kColumnShift and its Subtype at kSubtypeShift
  // (kNotFound when nothing is found), so that one OR merges both into
  // bytes 8-15 of the word's entry; kNotPlain when the word needs the general path.
  // `key32` is the word's text padded with spaces to 32 characters (the word has at most 30);
  // `slot` is divisionSlot() of the DivisionState.
  static constexpr std::uint64_t kNotPlain = std::uint64_t{1} << 63;
  static constexpr unsigned kColumnShift = 0;
  static constexpr unsigned kSubtypeShift = 48;
  // Nothing found for the text as written: a space Subtype and Column 0, and a mark in bit 62
  // (which falls on a byte the word's text is written over) that tells it from an entry with
  // those values, so that a word holding a lower-case letter is looked up in upper case.
  static constexpr std::uint64_t kNotFoundMark = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kNotFound = std::uint64_t{' '} << kSubtypeShift | kNotFoundMark;
  static unsigned divisionSlot(char division) {
    switch (division) {
      case ' ': return 0;
      case 'I': return 1;
      case 'E': return 2;
      case 'D': return 3;
      case 'P': return 4;
      default: return kDivisionSlots - 1;  // no state of the main loop: always kNotPlain
    }
  }
  std::uint64_t plainVerdict(const char* key32, unsigned slot) const {
    return plainVerdict(simd::load(key32), simd::load(key32 + 16), slot);
  }
  // The same for the padded text in two blocks.
  std::uint64_t plainVerdict(simd::Block lo, simd::Block hi, unsigned slot) const;

  void buildTree();
  std::uint16_t subtree(const std::uint16_t* order, unsigned lo, unsigned hi);
  static void apply(const FormatEntry& entry, SourceItem& item);
  void indexKey(unsigned entry);
  std::uint16_t* indexSlot(const char* key);

  static bool sameKey(const char* a, const char* b) { return sameField30(a, b); }
  // The home slot of a key in the index, from its first 16 characters (keys that share them
  // only share a probe sequence; equality is always decided on all 30).
  static unsigned homeSlot(const char* key) { return homeSlotOf(load8(key), load8(key + 8)); }
  static unsigned homeSlotOf(std::uint64_t first8, std::uint64_t next8) {
    const std::uint64_t h = first8 * 0x9E3779B97F4A7C15ull + next8 * 0xC2B2AE3D27D4EB4Full;
    return static_cast<unsigned>(h >> (64 - kIndexBits));
  }
  void notePlainVerdicts(unsigned head);

  Console& console_;
  FileSystem& files_;
  const std::string& vocabularyFile_;
  Diagnostics& diagnostics_;
  SourceItem& item_;
  const SourceReader& reader_;
  const SentenceState& sentence_;
  // A hash index over the distinct keys of the tree, so that a search costs one probe
  // instead of a walk of about ten comparisons, and most words (data names) are rejected at
  // an empty slot. The slot of a key holds the first entry of that key that the tree walk
  // meets; the entries' sameKeyNext links go on with the further entries of that key the
  // walk meets (it goes right after every match), in walk order. So the first entry of a
  // key's chain whose Division fits is exactly the entry the walk finds. Linear probing;
  // 0 marks an empty slot. Slots are never removed: a key, once in the tree, stays on its
  // walk.
  static constexpr unsigned kIndexBits = 11;
  static constexpr unsigned kIndexSize = 1u << kIndexBits;  // well above kFormatLimit
  std::uint16_t index_[kIndexSize] = {};
  // Bit n of the entry for a character: some key of the tree has that first character and
  // n characters before its trailing spaces (see mayHold). Bits are never cleared, as slots.
  std::uint32_t keyShapes_[256] = {};
  // For plainVerdict: the key of each chain head of the index, padded to 32 characters, with
  // the verdict for every division slot, remade with the chain (indexKey).
  static constexpr unsigned kDivisionSlots = 6;
  struct PlainKey {
    alignas(16) char key[32];
    std::uint64_t verdict[kDivisionSlots];
  };
  PlainKey plainKeys_[kFormatLimit + 1];
};

// What the main loop's plain-item loop asks of the vocabulary: whether a word may need a search
// at all, and what the search makes of a word that goes on unchanged, as bytes of its entry.
class FormatTable::PlainLookup {
 public:
  explicit PlainLookup(const FormatTable& format) : t_(format) {}
  static constexpr std::uint64_t kNotPlain = FormatTable::kNotPlain;
  static constexpr std::uint64_t kNotFoundMark = FormatTable::kNotFoundMark;
  // Where a verdict holds the found entry's Column and Subtype: they fall on OutputColumn's
  // last byte and on the Subtype of the 8 entry bytes from that one on (the plain-item loop
  // checks this against the entry layout).
  static constexpr unsigned kColumnShift = FormatTable::kColumnShift;
  static constexpr unsigned kSubtypeShift = FormatTable::kSubtypeShift;
  static unsigned divisionSlot(char division) { return FormatTable::divisionSlot(division); }
  bool mayHold(char first, std::size_t n) const { return t_.mayHold(first, n); }
  std::uint64_t verdict(const char* key32, unsigned slot) const { return t_.plainVerdict(key32, slot); }
  std::uint64_t verdict(simd::Block lo, simd::Block hi, unsigned slot) const {
    return t_.plainVerdict(lo, hi, slot);
  }

 private:
  const FormatTable& t_;
};

inline std::uint64_t FormatTable::plainVerdict(simd::Block lo, simd::Block hi, unsigned slot) const {
  unsigned i = homeSlotOf(simd::first8(lo), simd::next8(lo));
  for (unsigned e; (e = index_[i]) != 0; i = (i + 1) & (kIndexSize - 1)) {
    const PlainKey& k = plainKeys_[e];
    if (simd::allSet(simd::bitAnd(simd::equal(lo, simd::loadAligned(k.key)),
                                  simd::equal(hi, simd::loadAligned(k.key + 16)))))
      return k.verdict[slot];
  }
  return kNotFound;
}

inline const FormatEntry* FormatTable::findEntry(const char* key, char division) const {
  unsigned i = homeSlot(key);
  unsigned e;
  while ((e = index_[i]) != 0 && !sameKey(entries[e].key(), key)) i = (i + 1) & (kIndexSize - 1);
  while (e != 0) {
    const FormatEntry& entry = entries[e];
    if (entry.division() == ' ' || entry.division() == division) return &entry;
    e = entry.sameKeyNext;
  }
  return nullptr;
}

inline unsigned FormatTable::find(const char* key, char division) const {
  const FormatEntry* entry = findEntry(key, division);
  return entry ? static_cast<unsigned>(entry - entries) : 0;
}

inline void FormatTable::apply(const FormatEntry& entry, SourceItem& item) {
  item.outputColumn = entry.columnValue;
  item.subtype = entry.subtype();
  if (item.subtype == 'L' || item.subtype == 'V') item.type = 'W';
}

// The entry for a word's text (its first 30 characters) in `division`: as written, or, when
// that finds none and the text holds a lower-case letter, in upper case (COBOL words are
// case-insensitive; a vocabulary's own lower-case keys still match as written).
inline const FormatEntry* FormatTable::findWord(const char* text, char division) const {
  if (const FormatEntry* entry = findEntry(text, division)) return entry;
  if (!holdsLowerCase30(text)) return nullptr;
  char upper[32];
  upperCase30(text, upper);
  return findEntry(upper, division);
}

// (An area-A word's Subtype "P" is not set first: a found entry and a miss both overwrite
// the Subtype.)
inline const FormatEntry* FormatTable::lookUp(SourceItem& item, char division) const {
  const FormatEntry* entry = item.size > kFormatKeySize ? nullptr : findWord(item.text, division);
  if (!entry) {
    item.subtype = ' ';
    return nullptr;
  }
  if (entry->replaces) {
    item.setText(std::string_view(entry->replacement(), entry->replacementSize));
    item.size = entry->lengthValue;
  }
  apply(*entry, item);
  return entry;
}

}  // namespace qm
