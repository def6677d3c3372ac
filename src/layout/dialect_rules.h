// Compiler layout rules: the sizes, positions and alignment that a compiler gives the items of
// a record, for the dialects that `--rules` offers besides the builder's own classic rules.
//
// The engine works on a neutral description of each data description entry (level, name,
// picture, usage, sign, SYNC, OCCURS, DEPENDING ON, REDEFINES, RENAMES), read from the entry's
// words by describeEntry(). A RecordLayout holds the entries of one 01-level structure in
// fixed storage (no allocation per item), resolves their nesting, and lays them out.
//
// The usage table, the picture facts and the checks of an entry are shared with the classic
// rules, which size what the original rules leave undefined the way `--rules mf` does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// classic: the builder's own rules; mf: GnuCOBOL 3.1.2 `cobc -std=mf`; ibm: IBM Enterprise
// COBOL for z/OS 6.x (31-bit, TRUNC(STD), NSYMBOL(NATIONAL)); gnucobol-ibm: GnuCOBOL 3.1.2
// `cobc -std=ibm`.
enum class LayoutRules : unsigned char { Classic, Mf, Ibm, GnuCobolIbm };

// "classic", "mf", "ibm" or "gnucobol-ibm" (any case); false for any other name.
bool layoutRulesByName(std::string_view name, LayoutRules& rules);
std::string_view layoutRulesName(LayoutRules rules);
// The rules that GnuCOBOL's layouts decide.
inline bool gnuCobolRules(LayoutRules r) { return r == LayoutRules::Mf || r == LayoutRules::GnuCobolIbm; }

// USAGE as written on an entry (Unset: none written).
enum class Usage : unsigned char {
  Unset,
  Display,
  Binary,            // BINARY, COMP, COMPUTATIONAL, COMP-4, COMPUTATIONAL-4
  Comp5,             // COMP-5, COMPUTATIONAL-5
  CompX,             // COMP-X, COMPUTATIONAL-X, COMP-N, COMPUTATIONAL-N
  Packed,            // PACKED-DECIMAL, COMP-3, COMPUTATIONAL-3
  Comp6,             // COMP-6, COMPUTATIONAL-6: packed without a sign half-byte when unsigned
  Float,             // COMP-1, COMPUTATIONAL-1
  Double,            // COMP-2, COMPUTATIONAL-2
  FloatShort,        // FLOAT-SHORT
  FloatLong,         // FLOAT-LONG
  FloatDecimal16,    // FLOAT-DECIMAL-16
  FloatDecimal34,    // FLOAT-DECIMAL-34
  BinaryChar,        // BINARY-CHAR [SIGNED|UNSIGNED]
  BinaryShort,       // BINARY-SHORT ...
  BinaryLong,        // BINARY-LONG ...
  BinaryDouble,      // BINARY-DOUBLE ...
  BinaryCLong,       // BINARY-C-LONG ...
  Index,
  Pointer,
  ProcedurePointer,
  ProgramPointer,
  FunctionPointer,
  ObjectReference,   // OBJECT REFERENCE [class-name]
  National,
  Display1,          // DBCS
  Comp0,             // COMP-0: known to no rules here; taken as DISPLAY, as GnuCOBOL does
  Unknown,           // a usage word no compiler here knows; taken as DISPLAY
};

// The usage as JSON and CSV show it ("DISPLAY", "BINARY", "COMP-5", ...; "" for Unset).
std::string_view usageName(Usage usage);

// What the rules make of a usage: sized by their own definition; not theirs but sized as the
// compiler that has it does (reported); or not sized at all (reported, taken as DISPLAY).
enum class UsageSupport : unsigned char { Own, Foreign, Unknown };
UsageSupport usageSupport(LayoutRules rules, Usage usage);

// What a laid-out item is.
enum class ItemClass : unsigned char {
  Group,
  Character,  // alphanumeric, alphanumeric-edited, numeric-edited, national, DBCS, boolean
  Numeric,    // display numeric
  Binary,     // BINARY, COMP-5, COMP-X, BINARY-CHAR ...
  Packed,     // PACKED-DECIMAL, COMP-6
  Float,      // COMP-1, COMP-2, FLOAT-SHORT, FLOAT-LONG, FLOAT-DECIMAL-16/34
  Index,
  Pointer,    // POINTER, PROCEDURE-POINTER, PROGRAM-POINTER, FUNCTION-POINTER, OBJECT REFERENCE
};

// The report's TYPE text: "GROUP", "CHARACTER", "NUMERIC", "BINARY", "" (packed), "FLOAT",
// "INDEX", "POINTER".
std::string_view typeText(ItemClass cls);
// The JSON/CSV kind word: "group", "character", "numeric", "binary", "packed", "float",
// "index", "pointer".
std::string_view kindName(ItemClass cls);

enum class SignPosition : unsigned char { Unset, Leading, Trailing };

// A name field of an entry (data names are at most 30 characters), as written.
struct EntryName {
  char text[30];
  unsigned char length = 0;
  std::string_view view() const { return std::string_view(text, length); }
  void set(std::string_view word);
  bool empty() const { return length == 0; }
};

// COBOL words compare without regard to case.
bool sameWordAnyCase(std::string_view a, std::string_view b);

// Level-78 constants (`78 WS-LEN VALUE 10.`) by name, for repeat counts that name one.
class ConstantTable {
 public:
  static constexpr int kMaxConstants = 256;
  // False (nothing stored) when the table is full; a name defined again takes the new value.
  bool define(std::string_view name, std::int64_t value);
  bool find(std::string_view name, std::int64_t& value) const;
  int count() const { return count_; }

 private:
  EntryName names_[kMaxConstants];
  std::int64_t values_[kMaxConstants] = {};
  int count_ = 0;
};

// One data description entry, as the compiler rules need it.
struct ItemDescription {
  int level = 0;  // 1 to 49, 66, 77
  EntryName name;  // "FILLER" when the entry names none
  EntryName picture;
  bool hasPicture = false;
  Usage usage = Usage::Unset;       // the last usage written (the compilers' reading)
  Usage firstUsage = Usage::Unset;  // the first one (the classic rules' reading)
  EntryName usageWord;              // the usage as written, for the console
  bool sync = false;
  SignPosition sign = SignPosition::Unset;
  bool signSeparate = false;
  bool blankWhenZero = false;
  bool hasValue = false;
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
// Keywords match in any case. Words it does not know (VALUE operands, JUSTIFIED, INDEXED BY
// ...) are passed over; a word in a clause's place that looks like a usage no rules here know
// (COMP-9, BINARY-WIDE) is taken as Usage::Unknown.
void describeEntry(std::span<const std::string_view> words, ItemDescription& out);

// The facts of a PICTURE string that sizing needs; repeat factors are applied. Symbols count
// in any case.
struct PictureFacts {
  std::int64_t nines = 0;          // digit positions (9)
  std::int64_t integerNines = 0;   // ... before the assumed decimal point
  std::int64_t decimalNines = 0;   // ... after it
  std::int64_t scaling = 0;        // P positions (no storage)
  std::int64_t national = 0;       // N positions
  std::int64_t dbcs = 0;           // G positions
  std::int64_t alphabetic = 0;     // X and A positions and unknown symbols
  std::int64_t editing = 0;        // editing symbols: Z * + - B 0 / , . $ C R D E
  std::int64_t booleans = 0;       // 1 positions
  std::int64_t positions = 0;      // every position that takes storage (all but S, V and P)
  bool sign = false;
  bool fraction = false;           // digit positions right of the point (a 9 or P after V, or
                                   // a P before the first 9): a scale above 0
  bool unclosed = false;           // a "(" without ")": repeats by the digits read up to the end
  bool lowerCase = false;          // a symbol written in lower case
  EntryName repeatName;            // the first repeat factor that is a name, as written
  bool repeatNameKnown = false;    // ... and it names a constant, whose value was used
  bool numeric() const {
    return national == 0 && dbcs == 0 && alphabetic == 0 && editing == 0 && booleans == 0;
  }
};
// A repeat factor that names a constant of `constants` repeats by its value; any other name
// repeats by 1.
PictureFacts pictureFacts(std::string_view picture, const ConstantTable* constants = nullptr);

// A problem in one entry that the rules cannot size as written; `text` says what was assumed.
struct EntryProblem {
  std::string text;  // "USAGE BINARY-LONG NOT IN THE IBM RULES, TAKEN AS 4 BYTES ..."
};
// The problems of an entry read alone (its own usage, picture and clauses; what depends on
// its members or on other entries is checked where the layout is known). Returns how many it
// wrote to `out` (at most `capacity`).
int entryProblems(LayoutRules rules, const ItemDescription& d, const PictureFacts* facts,
                  EntryProblem* out, int capacity);

// The size of an elementary item and what it is, by one set of rules, given the usage in force
// (its own or its group's) and whether a separate sign is in force. `facts` is the picture's
// (null without PICTURE). A usage the rules lack is sized as the compiler that has it sizes it.
struct ElementarySize {
  ItemClass cls = ItemClass::Group;
  Usage usage = Usage::Display;  // the usage it is stored by (unknown ones as DISPLAY)
  std::int64_t size = 0;
  std::int64_t alignment = 0;    // the boundary SYNC puts it on (0: none)
};
ElementarySize elementarySize(LayoutRules rules, const ItemDescription& d, const PictureFacts* facts,
                              Usage inForce, bool separateSign);

// Where one item went.
struct ItemPlacement {
  ItemClass cls = ItemClass::Group;
  Usage usage = Usage::Display;  // the usage in force (written or inherited)
  std::int64_t offset = 0;       // from the start of the record, 0-based
  std::int64_t size = 0;         // one occurrence
  std::int64_t slack = 0;        // padding bytes placed just before the item
  std::int64_t slackAfter = 0;   // padding at the end of each occurrence (ibm tables)
  int parent = -1;               // index of the enclosing item, -1 for the record
};

// The entries of one 01-level structure and their layout under the compiler rules.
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

  // The constants that repeat factors may name (kept by the caller; may be null).
  void setConstants(const ConstantTable* constants) { constants_ = constants; }

  // Nesting and inherited usage only (enough for qualified names and usage texts).
  void resolve();
  // resolve() and then every position and size by the given rules (not Classic).
  void layOut(LayoutRules rules);

  // False when a position or size reached kValueLimit (and stopped there).
  bool exact() const { return exact_; }
  static constexpr std::int64_t kValueLimit = 999'999'999'999'999'999;

  // After layOut(): whether item i has no members (and is not a RENAMES).
  bool elementary(int i) const { return elementary_[i]; }
  // The index after item i and all its members.
  int subtreeEnd(int i) const;
  // After layOut(): whether the RENAMES item i found what it names.
  bool renamesFound(int i) const { return renamesFound_[i]; }

  // "A OF G OF REC" into `out` (cut at `capacity`); returns its length.
  std::size_t qualifiedPath(int i, char* out, std::size_t capacity) const;

 private:
  std::int64_t computeSize(int f);
  std::int64_t elementarySizeOf(int i);
  std::int64_t alignmentOf(int i) const;
  std::int64_t leadAlignment(int i);
  std::int64_t widestSyncAlignment(int i) const;
  int findRedefinesObject(int i) const;
  int findNamed(const EntryName& name, const EntryName& qualifier) const;
  void layOutRenames(int i);
  std::int64_t add(std::int64_t a, std::int64_t b);  // saturating at kValueLimit
  std::int64_t mul(std::int64_t a, std::int64_t b);

  LayoutRules rules_ = LayoutRules::Mf;
  const ConstantTable* constants_ = nullptr;
  int count_ = 0;
  ItemDescription items_[kMaxItems];
  ItemPlacement places_[kMaxItems];
  std::int64_t alignment_[kMaxItems];  // each elementary item's SYNC boundary (0: none)
  int firstChild_[kMaxItems];
  int nextSibling_[kMaxItems];
  bool elementary_[kMaxItems];
  bool renamesFound_[kMaxItems];
  bool syncAll_ = false;  // ibm: SYNC on the level-01 group synchronises every item in it
  // GnuCOBOL's running state: the widest SYNC boundary met since the last group began, and the
  // last elementary item sized (it takes the padding that rounds up an occurrence).
  std::int64_t occursAlign_ = 0;
  int lastElementary_ = -1;
  bool exact_ = true;
};

}  // namespace qm
