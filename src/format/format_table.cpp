#include "format/format_table.h"

#include <bit>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "runtime/files.h"
#include "runtime/modules.h"
#include "scan/sentence_state.h"
#include "scan/source_reader.h"

namespace qm {

namespace {

constexpr std::size_t kKeySize = kFormatKeySize;
constexpr std::size_t kReplacementSize = 30;
constexpr std::size_t kStoredColumns = 66;
constexpr std::size_t kTableRecordSize = 80;
// A "$" comment line supplies positions 9-74 of its logical line as columns 1-66.
constexpr unsigned kDollarFirst = 9;

// A two-digit field: ten times the first digit plus the second; a space counts as 0 (and so
// does any other character that is not a digit).
unsigned twoDigits(const char* field) {
  auto digit = [](char c) -> unsigned { return c >= '0' && c <= '9' ? unsigned(c - '0') : 0u; };
  return 10 * digit(field[0]) + digit(field[1]);
}

bool hasLength(const FormatEntry& e) { return !(e.length()[0] == ' ' && e.length()[1] == ' '); }

// The first 8 characters of a key as a number whose order is their character-code order.
std::uint64_t prefixOf(const char* key) {
  std::uint64_t v;
  std::memcpy(&v, key, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// Character-code order of two 30-character keys; most keys differ in their first 8.
int compareKey(std::uint64_t aPrefix, const char* a, const FormatEntry& b) {
  if (aPrefix != b.prefix) return aPrefix < b.prefix ? -1 : 1;
  return std::memcmp(a + 8, b.key() + 8, kKeySize - 8);
}

}  // namespace

FormatTable::FormatTable(Console& console, FileSystem& files, const std::string& vocabularyFile,
                         Diagnostics& diagnostics, SourceItem& item, const SourceReader& reader,
                         const SentenceState& sentence)
    : console_(console),
      files_(files),
      vocabularyFile_(vocabularyFile),
      diagnostics_(diagnostics),
      item_(item),
      reader_(reader),
      sentence_(sentence) {
  for (FormatEntry& e : entries) std::memset(e.record, ' ', sizeof e.record);
}

void FormatTable::storeFormatEntry(const char* record, unsigned number) {
  if (number > kFormatLimit) {
    diagnostics_.report("0101");
    return;
  }
  FormatEntry& e = entries[number];
  std::memcpy(e.record, record, kStoredColumns);
  // A replacement without its Length gets the length of its first word.
  if (!hasLength(e)) {
    const char* replacement = e.replacement();
    if (!trimmed(replacement, kReplacementSize).empty()) {
      std::size_t n = lengthToSpace(replacement, kReplacementSize);
      e.record[34] = static_cast<char>('0' + n / 10);
      e.record[35] = static_cast<char>('0' + n % 10);
    }
  }
  e.left = 0;
  e.right = 0;
  e.sameKeyNext = 0;
  e.prefix = prefixOf(e.key());
  e.columnValue = static_cast<std::uint8_t>(twoDigits(e.column()));
  e.lengthValue = static_cast<std::uint8_t>(twoDigits(e.length()));
  e.replaces = hasLength(e);
  e.replacementSize = static_cast<std::uint8_t>(trimmed(e.replacement(), kReplacementSize).size());
  count = number;
}

void FormatTable::load() {
  InputFile file;
  if (!file.openPath(files_, vocabularyFile_)) missingFileError(console_, files_);
  char record[kTableRecordSize];
  unsigned number = 0;
  while (file.read(record, sizeof record)) storeFormatEntry(record, ++number);
  file.close();
  buildTree();
}

// The stored entries in stable key order (insertion sort keeps equal keys in file order),
// then the balanced tree over that order.
void FormatTable::buildTree() {
  std::uint16_t order[kFormatLimit + 1];
  for (unsigned i = 1; i <= count; ++i) {
    std::uint16_t entry = static_cast<std::uint16_t>(i);
    unsigned j = i;
    while (j > 1 && compareKey(entries[order[j - 1]].prefix, entries[order[j - 1]].key(),
                               entries[entry]) > 0) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = entry;
  }
  top = subtree(order, 1, count);
  std::memset(index_, 0, sizeof index_);
  for (unsigned i = 1; i <= count; ++i)
    if (*indexSlot(entries[i].key()) == 0) indexKey(i);
}

// The index slot that holds `key`, or the empty slot where it belongs.
std::uint16_t* FormatTable::indexSlot(const char* key) {
  unsigned i = homeSlot(key);
  while (index_[i] != 0 && !sameKey(entries[index_[i]].key(), key)) i = (i + 1) & (kIndexSize - 1);
  return &index_[i];
}

// (Re)makes the index chain of the key of `entry`: the entries of that key in the order a
// search walks past them. Only the chain of that key can change when an entry joins the
// tree: the new entry compares with every other key as the entry whose place or link it
// takes did.
void FormatTable::indexKey(unsigned entry) {
  const FormatEntry& k = entries[entry];
  std::uint16_t head = 0;
  std::uint16_t* link = &head;
  for (unsigned e = top; e != 0;) {
    FormatEntry& at = entries[e];
    const int c = compareKey(k.prefix, k.key(), at);
    if (c < 0) {
      e = at.left;
    } else if (c > 0) {
      e = at.right;
    } else {
      *link = static_cast<std::uint16_t>(e);
      link = &at.sameKeyNext;
      e = at.right;
    }
  }
  *link = 0;
  if (head != 0) {
    *indexSlot(k.key()) = head;
    const auto first = static_cast<unsigned char>(k.key()[0]);
    const std::uint32_t shape = 1u << trimmed(k.key(), kKeySize).size();
    keyShapes_[first] |= shape;
    // A word that holds a lower-case letter is looked up in upper case as well: the shape
    // holds for the lower-case form of the key's first letter too.
    if (first >= 'A' && first <= 'Z') keyShapes_[first + ('a' - 'A')] |= shape;
    notePlainVerdicts(head);
  }
}

// The plain-word verdicts of the key whose chain starts at `head`: for each division slot,
// from the first entry of the chain whose Division fits, as findEntry finds it.
void FormatTable::notePlainVerdicts(unsigned head) {
  static constexpr char kDivisions[kDivisionSlots - 1] = {' ', 'I', 'E', 'D', 'P'};
  PlainKey& plain = plainKeys_[head];
  std::memcpy(plain.key, entries[head].key(), kKeySize);
  std::memset(plain.key + kKeySize, ' ', sizeof plain.key - kKeySize);
  for (unsigned slot = 0; slot < kDivisionSlots - 1; ++slot) {
    std::uint64_t verdict = kNotFound;  // no entry for this division
    for (unsigned e = head; e != 0; e = entries[e].sameKeyNext) {
      const FormatEntry& entry = entries[e];
      if (entry.division() != ' ' && entry.division() != kDivisions[slot]) continue;
      const char subtype = entry.subtype();
      verdict = entry.replaces || subtype == 'J' || subtype == 'V'
                    ? kNotPlain
                    : (std::uint64_t{static_cast<unsigned char>(subtype)} << kSubtypeShift) |
                          (std::uint64_t{entry.columnValue} << kColumnShift);
      break;
    }
    plain.verdict[slot] = verdict;
  }
  plain.verdict[kDivisionSlots - 1] = kNotPlain;
}

// The tree over places lo..hi of the ordered list: its middle entry, with the two halves as
// its children. Returns that entry's number, 0 for an empty range.
std::uint16_t FormatTable::subtree(const std::uint16_t* order, unsigned lo, unsigned hi) {
  if (lo > hi) return 0;
  unsigned m = (lo + hi) / 2;
  std::uint16_t node = order[m];
  entries[node].left = m > lo ? subtree(order, lo, m - 1) : 0;
  entries[node].right = subtree(order, m + 1, hi);
  return node;
}

unsigned FormatTable::search() const {
  const FormatEntry* entry = findWord(item_.text, sentence_.division());
  return entry ? static_cast<unsigned>(entry - entries) : 0;
}

void FormatTable::lookUpFormat() { lookUp(item_, sentence_.division()); }

void FormatTable::reclassifyItem() {
  SourceItem& item = item_;
  if (item.isUnclassified()) return;
  if (item.size > kKeySize) {
    item.subtype = ' ';
    item.outputColumn = 0;
    return;
  }
  unsigned e = search();
  if (e == 0) {
    item.subtype = ' ';
    item.outputColumn = 0;
    return;
  }
  apply(entries[e], item);
}

void FormatTable::addFormatEntry() {
  if (count >= kFormatLimit) {
    diagnostics_.report("0101");
    return;
  }
  char record[kTableRecordSize];
  std::memcpy(record, reader_.lineBuffer + (kDollarFirst - 1), kStoredColumns);
  std::memset(record + kStoredColumns, ' ', kTableRecordSize - kStoredColumns);
  const unsigned added = count + 1;
  storeFormatEntry(record, added);
  FormatEntry& entry = entries[added];
  const std::uint16_t node = static_cast<std::uint16_t>(added);

  if (top == 0) {
    top = added;
    indexKey(added);
    return;
  }
  // Walk down with the new key; `link` is the link that leads to the entry being looked at.
  std::uint16_t* link = nullptr;
  unsigned e = top;
  while (e != 0) {
    FormatEntry& at = entries[e];
    int c = compareKey(entry.prefix, entry.key(), at);
    if (c == 0 && (entry.division() == at.division() || entry.division() == ' ')) {
      // The new entry takes this one's place; the old one hangs on its right.
      entry.left = at.left;
      entry.right = static_cast<std::uint16_t>(e);
      at.left = 0;
      if (link)
        *link = node;
      else
        top = added;
      indexKey(added);
      return;
    }
    link = c < 0 ? &at.left : &at.right;
    e = *link;
  }
  *link = node;
  indexKey(added);
}

}  // namespace qm
