// Compiler layout rules: the sizes, positions and alignment that a compiler gives the items of
// a record, for the dialects that `--rules` offers besides the builder's own classic rules.
//
// The engine works on a neutral description of each data description entry (level, name,
// picture, usage, sign, SYNC, OCCURS, DEPENDING ON, REDEFINES, RENAMES), read from the entry's
// words by describeEntry(). A RecordLayout holds the entries of one 01-level structure in
// fixed storage (no allocation per item), resolves their nesting, and lays them out.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qm {

enum class LayoutRules : unsigned char { Classic, Mf, Ibm };

// "classic", "mf" or "ibm"; false for any other name.
bool layoutRulesByName(std::string_view name, LayoutRules& rules);
std::string_view layoutRulesName(LayoutRules rules);

// USAGE as written on an entry (Unset: none written).
enum class Usage : unsigned char {
  Unset,
  Display,
  Binary,   // BINARY, COMP, COMPUTATIONAL, COMP-4, COMPUTATIONAL-4
  Comp5,    // COMP-5, COMPUTATIONAL-5
  CompX,    // COMP-X, COMPUTATIONAL-X, COMP-N, COMPUTATIONAL-N
  Packed,   // PACKED-DECIMAL, COMP-3, COMPUTATIONAL-3
  Float,    // COMP-1, COMPUTATIONAL-1
  Double,   // COMP-2, COMPUTATIONAL-2
  Index,
  Pointer,
  National,
};

// The usage as JSON and CSV show it ("DISPLAY", "BINARY", "COMP-5", ...; "" for Unset).
std::string_view usageName(Usage usage);

// What a laid-out item is.
enum class ItemClass : unsigned char {
  Group,
  Character,  // alphanumeric, alphanumeric-edited, numeric-edited, national, boolean
  Numeric,    // display numeric
  Binary,     // BINARY, COMP-5, COMP-X
  Packed,
  Float,      // COMP-1 and COMP-2
  Index,
  Pointer,
};

// The report's TYPE text: "GROUP", "CHARACTER", "NUMERIC", "BINARY", "" (packed), "FLOAT",
// "INDEX", "POINTER".
std::string_view typeText(ItemClass cls);
// The JSON/CSV kind word: "group", "character", "numeric", "binary", "packed", "float",
// "index", "pointer".
std::string_view kindName(ItemClass cls);

enum class SignPosition : unsigned char { Unset, Leading, Trailing };

// A name field of an entry (data names are at most 30 characters).
struct EntryName {
  char text[30];
  unsigned char length = 0;
  std::string_view view() const { return std::string_view(text, length); }
  void set(std::string_view word);
  bool empty() const { return length == 0; }
};

// One data description entry, as the compiler rules need it.
struct ItemDescription {
  int level = 0;  // 1 to 49, 66, 77
  EntryName name;  // "FILLER" when the entry names none
  EntryName picture;
  bool hasPicture = false;
  Usage usage = Usage::Unset;
  bool sync = false;
  SignPosition sign = SignPosition::Unset;
  bool signSeparate = false;
  std::int64_t occursMax = 0;  // 0: no OCCURS
  std::int64_t occursMin = 0;
  EntryName dependingOn;       // empty: no DEPENDING ON
  EntryName redefines;         // empty: no REDEFINES
  EntryName renamesFrom;       // level 66 only
  EntryName renamesFromQualifier;
  EntryName renamesThru;       // empty: no THRU
  EntryName renamesThruQualifier;
};

// Reads one entry from its words in order (the level number first, the full stop left out).
// Words it does not know (VALUE and its operands, JUSTIFIED, BLANK WHEN ZERO, INDEXED BY ...)
// are passed over.
void describeEntry(std::span<const std::string_view> words, ItemDescription& out);

// The facts of a PICTURE string that sizing needs; repeat factors are applied.
struct PictureFacts {
  std::int64_t nines = 0;      // digit positions (9)
  std::int64_t scaling = 0;    // P positions (no storage)
  std::int64_t national = 0;   // N positions
  std::int64_t alphabetic = 0; // X and A positions and unknown symbols
  std::int64_t editing = 0;    // editing symbols: Z * + - B 0 / , . $ C R D E
  std::int64_t booleans = 0;   // 1 positions
  std::int64_t positions = 0;  // every position that takes storage (all but S, V and P)
  bool sign = false;
  bool numeric() const {
    return national == 0 && alphabetic == 0 && editing == 0 && booleans == 0;
  }
};
PictureFacts pictureFacts(std::string_view picture);

// Where one item went.
struct ItemPlacement {
  ItemClass cls = ItemClass::Group;
  Usage usage = Usage::Display;  // the usage in force (written or inherited)
  std::int64_t offset = 0;       // from the start of the record, 0-based
  std::int64_t size = 0;         // one occurrence
  std::int64_t slack = 0;        // padding bytes placed just before the item
  int parent = -1;               // index of the enclosing item, -1 for the record
};

// The entries of one 01-level structure and their layout under the mf or ibm rules.
class RecordLayout {
 public:
  static constexpr int kMaxItems = 500;

  void clear() { count_ = 0; }
  // Adds an entry; false (and nothing stored) when the table is full.
  bool add(const ItemDescription& item);
  int count() const { return count_; }
  const ItemDescription& item(int i) const { return items_[i]; }
  const ItemPlacement& placement(int i) const { return places_[i]; }
  ItemDescription& item(int i) { return items_[i]; }

  // Nesting and inherited usage only (enough for qualified names and usage texts).
  void resolve();
  // resolve() and then every position and size by the given rules (Mf or Ibm).
  void layOut(LayoutRules rules);

  // False when a position or size reached kValueLimit (and stopped there).
  bool exact() const { return exact_; }
  static constexpr std::int64_t kValueLimit = 999'999'999'999'999'999;

  // "A OF G OF REC" into `out` (cut at `capacity`); returns its length.
  std::size_t qualifiedPath(int i, char* out, std::size_t capacity) const;

 private:
  std::int64_t computeSize(int f);
  std::int64_t elementarySize(int i);
  std::int64_t alignmentOf(int i) const;
  int findRedefinesObject(int i) const;
  int findNamed(const EntryName& name, const EntryName& qualifier) const;
  void layOutRenames(int i);
  std::int64_t add(std::int64_t a, std::int64_t b);  // saturating at kValueLimit
  std::int64_t mul(std::int64_t a, std::int64_t b);

  LayoutRules rules_ = LayoutRules::Mf;
  int count_ = 0;
  ItemDescription items_[kMaxItems];
  ItemPlacement places_[kMaxItems];
  int firstChild_[kMaxItems];
  int nextSibling_[kMaxItems];
  bool elementary_[kMaxItems];
  // The compiler's running state: the widest SYNC boundary met since the last group began,
  // and the last elementary item sized (it takes the padding that rounds up an occurrence).
  std::int64_t occursAlign_ = 0;
  int lastElementary_ = -1;
  bool exact_ = true;
};

}  // namespace qm
