// The format table: the vocabulary loaded from STRTABLE.TXT, searched as a balanced tree,
// growing through "$" comment lines during the run.
#pragma once

#include <cstdint>

namespace qm {

class Run;

inline constexpr unsigned kFormatLimit = 600;

struct FormatEntry {
  char record[66];  // columns 1-66: Division, Key (30), Subtype, Column (2), Length (2), Replacement (30)
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  std::uint64_t prefix = 0;  // the key's first 8 characters as one number, for fast comparing

  char division() const { return record[0]; }
  const char* key() const { return record + 1; }
  char subtype() const { return record[31]; }
  const char* column() const { return record + 32; }
  const char* length() const { return record + 34; }
  const char* replacement() const { return record + 36; }
};

class FormatTable {
 public:
  explicit FormatTable(Run& run);

  void load();             // STRTABLE.TXT; a missing file is run-time error 013
  void lookUpFormat();     // classification of run.item (with text replacement)
  void reclassifyItem();   // for generated words (never replaces the text)
  void addFormatEntry();   // from the "$" comment line in the reader's line buffer
  void storeFormatEntry(const char* record80, unsigned number);

  // Entry number found for run.item's first 30 characters in the current division; 0: none.
  unsigned search() const;

  FormatEntry entries[kFormatLimit + 1];  // 1-based; entries[0] unused
  unsigned count = 0;
  unsigned top = 0;

 private:
  void buildTree();
  std::uint16_t subtree(const std::uint16_t* order, unsigned lo, unsigned hi);
  void apply(const FormatEntry& entry);

  Run& run_;
  // One bit for every pair of first two key characters that some stored entry has: a word
  // whose pair has no bit cannot be in the table, and most words are not.
  std::uint64_t keyPairs_[65536 / 64] = {};
};

}  // namespace qm
