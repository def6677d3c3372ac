#include "format/format_table.h"

#include <bit>
#include <cstring>

#include "driver/run.h"

namespace qm {

namespace {

constexpr std::size_t kKeySize = 30;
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

FormatTable::FormatTable(Run& run) : run_(run) {
  for (FormatEntry& e : entries) std::memset(e.record, ' ', sizeof e.record);
}

void FormatTable::storeFormatEntry(const char* record, unsigned number) {
  if (number > kFormatLimit) {
    run_.diagnostics.report("0101");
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
  e.prefix = prefixOf(e.key());
  const unsigned pair = static_cast<unsigned>(e.prefix >> 48);
  keyPairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
  count = number;
}

void FormatTable::load() {
  InputFile file;
  if (!file.open(run_.files, "STRTABLE.TXT")) missingFileError(run_);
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
  const char* key = run_.item.text;
  const std::uint64_t prefix = prefixOf(key);
  const unsigned pair = static_cast<unsigned>(prefix >> 48);
  if ((keyPairs_[pair / 64] >> (pair % 64) & 1) == 0) return 0;
  const char division = run_.mainLoop.divisionState;
  unsigned e = top;
  while (e != 0) {
    const FormatEntry& entry = entries[e];
    int c = compareKey(prefix, key, entry);
    if (c < 0) {
      e = entry.left;
    } else if (c > 0) {
      e = entry.right;
    } else {
      if (entry.division() == ' ' || entry.division() == division) return e;
      // Only the right subtree can hold the same key in another division.
      e = entry.right;
    }
  }
  return 0;
}

void FormatTable::apply(const FormatEntry& entry) {
  SourceItem& item = run_.item;
  item.outputColumn = twoDigits(entry.column());
  item.subtype = entry.subtype();
  if (item.subtype == 'L' || item.subtype == 'V') item.type = 'W';
}

void FormatTable::lookUpFormat() {
  SourceItem& item = run_.item;
  if (item.size > kKeySize) {
    item.subtype = ' ';
    return;
  }
  if (item.type == 'P') item.subtype = 'P';
  unsigned e = search();
  if (e == 0) {
    item.subtype = ' ';
    return;
  }
  const FormatEntry& entry = entries[e];
  if (hasLength(entry)) {
    item.setText(trimmed(entry.replacement(), kReplacementSize));
    item.size = twoDigits(entry.length());
  }
  apply(entry);
}

void FormatTable::reclassifyItem() {
  SourceItem& item = run_.item;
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
  apply(entries[e]);
}

void FormatTable::addFormatEntry() {
  if (count >= kFormatLimit) {
    run_.diagnostics.report("0101");
    return;
  }
  char record[kTableRecordSize];
  std::memcpy(record, run_.reader.lineBuffer + (kDollarFirst - 1), kStoredColumns);
  std::memset(record + kStoredColumns, ' ', kTableRecordSize - kStoredColumns);
  const unsigned added = count + 1;
  storeFormatEntry(record, added);
  FormatEntry& entry = entries[added];
  const std::uint16_t node = static_cast<std::uint16_t>(added);

  if (top == 0) {
    top = added;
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
      return;
    }
    link = c < 0 ? &at.left : &at.right;
    e = *link;
  }
  *link = node;
}

}  // namespace qm
