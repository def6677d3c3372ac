// Compiler layout rules.
//
// mf and gnucobol-ibm: found by laying out test records with GnuCOBOL 3.1.2 (`cobc -std=mf`
// and `cobc -std=ibm`) and reading back each item's offset and length; the README keeps the
// table, and a differential test compares the rules with the compiler.
//
// ibm: IBM Enterprise COBOL for z/OS 6.x as its documentation defines storage, with the
// default options TRUNC(STD), NSYMBOL(NATIONAL) and LP(32) (31-bit addressing):
// - Language Reference, "USAGE clause", "Computational items": BINARY, COMP, COMP-4 and
//   COMP-5 take 2 bytes for 1-4 digits, 4 for 5-9 and 8 for 10-18; COMP-1 4 and COMP-2 8
//   bytes; PACKED-DECIMAL digits / 2 + 1.
// - Programming Guide, "Pointer data items with AMODE 64 programs": POINTER, FUNCTION-POINTER
//   and INDEX are 4 bytes with LP(32); PROCEDURE-POINTER is 8 bytes with either LP setting.
//   Language Reference, "OBJECT REFERENCE phrase": 4 bytes with LP(32).
// - Programming Guide, "Storage of character data", "Defining DBCS data": DISPLAY-1 and
//   NATIONAL characters take 2 bytes; PICTURE G (and N) positions of DBCS items 2 bytes each.
// - Language Reference, "SYNCHRONIZED clause" (Table 1): binary items of 1-4 digits go to a
//   multiple of 2 and of 5-18 digits to a multiple of 4 from the start of the record; COMP-1
//   to a fullword, COMP-2 to a doubleword; INDEX, POINTER, PROCEDURE-POINTER,
//   FUNCTION-POINTER and OBJECT REFERENCE to a fullword; DISPLAY, PACKED-DECIMAL and
//   NATIONAL items are not moved. SYNC on a level-01 group synchronises every elementary
//   item in it.
// - Language Reference, "Slack bytes within records": the slack bytes go just before the
//   synchronised item, as an item of the level of the elementary item that precedes it (so
//   before a group whose first item needs them); a group with OCCURS that holds synchronised
//   items is rounded up, at the end of each occurrence, to a multiple of the largest boundary
//   of its items (inter-occurrence slack).
#include "layout/dialect_rules.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The keyword `k` (upper case) in any case.
bool is(std::string_view w, std::string_view k) { return sameWordAnyCase(w, k); }

bool isAny(std::string_view word, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys)
    if (is(word, k)) return true;
  return false;
}

bool startsWith(std::string_view w, std::string_view prefix) {
  return w.size() > prefix.size() && sameWordAnyCase(w.substr(0, prefix.size()), prefix);
}

std::int64_t numberOf(std::string_view word) {
  if (word.empty() || word.size() > 12) return 0;
  std::int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool isNumber(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return true;
}

struct UsageWord {
  std::string_view word;
  Usage usage;
};
constexpr UsageWord kUsageWords[] = {
    {"DISPLAY", Usage::Display},          {"BINARY", Usage::Binary},
    {"COMP", Usage::Binary},              {"COMPUTATIONAL", Usage::Binary},
    {"COMP-4", Usage::Binary},            {"COMPUTATIONAL-4", Usage::Binary},
    {"COMP-5", Usage::Comp5},             {"COMPUTATIONAL-5", Usage::Comp5},
    {"COMP-X", Usage::CompX},             {"COMPUTATIONAL-X", Usage::CompX},
    {"COMP-N", Usage::CompX},             {"COMPUTATIONAL-N", Usage::CompX},
    {"PACKED-DECIMAL", Usage::Packed},    {"COMP-3", Usage::Packed},
    {"COMPUTATIONAL-3", Usage::Packed},   {"COMP-6", Usage::Comp6},
    {"COMPUTATIONAL-6", Usage::Comp6},    {"COMP-1", Usage::Float},
    {"COMPUTATIONAL-1", Usage::Float},    {"COMP-2", Usage::Double},
    {"COMPUTATIONAL-2", Usage::Double},   {"FLOAT-SHORT", Usage::FloatShort},
    {"FLOAT-LONG", Usage::FloatLong},     {"FLOAT-DECIMAL-16", Usage::FloatDecimal16},
    {"FLOAT-DECIMAL-34", Usage::FloatDecimal34}, {"BINARY-CHAR", Usage::BinaryChar},
    {"BINARY-SHORT", Usage::BinaryShort}, {"BINARY-LONG", Usage::BinaryLong},
    {"BINARY-DOUBLE", Usage::BinaryDouble}, {"BINARY-C-LONG", Usage::BinaryCLong},
    {"INDEX", Usage::Index},              {"POINTER", Usage::Pointer},
    {"PROCEDURE-POINTER", Usage::ProcedurePointer}, {"PROGRAM-POINTER", Usage::ProgramPointer},
    {"FUNCTION-POINTER", Usage::FunctionPointer}, {"NATIONAL", Usage::National},
    {"DISPLAY-1", Usage::Display1},       {"COMP-0", Usage::Comp0},
    {"COMPUTATIONAL-0", Usage::Comp0},
};

// A usage word of some compiler (OBJECT, of OBJECT REFERENCE, included).
bool usageOfWord(std::string_view w, Usage& usage) {
  if (w.empty()) return false;
  for (const UsageWord& u : kUsageWords)
    if (is(w, u.word)) {
      usage = u.usage;
      return true;
    }
  if (is(w, "OBJECT")) {
    usage = Usage::ObjectReference;
    return true;
  }
  return false;
}

// A word shaped like a usage that no compiler here knows (COMP-9, BINARY-WIDE, FLOAT-X).
bool looksLikeUsage(std::string_view w) {
  return startsWith(w, "COMP-") || startsWith(w, "COMPUTATIONAL-") || startsWith(w, "BINARY-") ||
         startsWith(w, "FLOAT-");
}

// Words that begin a clause: an entry whose second word is one of these has no name.
bool isClauseWord(std::string_view w) {
  Usage u;
  return usageOfWord(w, u) ||
         isAny(w, {"PIC", "PICTURE", "USAGE", "REDEFINES", "OCCURS", "SYNC", "SYNCHRONIZED",
                   "SYNCHRONISED", "SIGN", "LEADING", "TRAILING", "VALUE", "VALUES", "JUSTIFIED",
                   "JUST", "BLANK", "RENAMES", "EXTERNAL", "GLOBAL", "SEPARATE"});
}

// Binary sizes by digit count 1 to 18 (index 0 unused). The classic rules' table is the
// signed one of GnuCOBOL's mf dialect.
constexpr unsigned char kMfSigned[19] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8};
constexpr unsigned char kMfUnsigned[19] = {0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};
constexpr unsigned char kIbmBinary[19] = {0, 2, 2, 2, 2, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// GnuCOBOL -std=ibm gives COMP-5 of 1-2 digits one byte (the mainframe a halfword).
constexpr unsigned char kGnuIbmComp5[19] = {0, 1, 1, 2, 2, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};

std::int64_t fromTable(const unsigned char (&table)[19], std::int64_t digits) {
  // The compilers refuse binary items of more than 18 digits; such an item is given the
  // widest size here, and an item without digit positions the narrowest.
  return table[std::clamp<std::int64_t>(digits, 1, 18)];
}

// Bytes of a pointer-like item under the rules: 4 in 31-bit z/OS, 8 in a 64-bit GnuCOBOL.
std::int64_t pointerBytes(LayoutRules rules, Usage u) {
  if (u == Usage::ProcedurePointer || u == Usage::ProgramPointer) return 8;
  return rules == LayoutRules::Ibm ? 4 : 8;
}

std::string upperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

}  // namespace

bool sameWordAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool ConstantTable::define(std::string_view name, std::int64_t value) {
  for (int i = 0; i < count_; ++i)
    if (sameWordAnyCase(names_[i].view(), name)) {
      values_[i] = value;
      return true;
    }
  if (count_ == kMaxConstants) return false;
  names_[count_].set(name);
  values_[count_++] = value;
  return true;
}

bool ConstantTable::find(std::string_view name, std::int64_t& value) const {
  for (int i = 0; i < count_; ++i)
    if (sameWordAnyCase(names_[i].view(), name)) {
      value = values_[i];
      return true;
    }
  return false;
}

bool layoutRulesByName(std::string_view name, LayoutRules& rules) {
  if (is(name, "CLASSIC")) rules = LayoutRules::Classic;
  else if (is(name, "MF")) rules = LayoutRules::Mf;
  else if (is(name, "IBM")) rules = LayoutRules::Ibm;
  else if (is(name, "GNUCOBOL-IBM")) rules = LayoutRules::GnuCobolIbm;
  else return false;
  return true;
}

std::string_view layoutRulesName(LayoutRules rules) {
  switch (rules) {
    case LayoutRules::Classic: return "classic";
    case LayoutRules::Mf: return "mf";
    case LayoutRules::Ibm: return "ibm";
    case LayoutRules::GnuCobolIbm: return "gnucobol-ibm";
  }
  return "classic";
}

std::string_view usageName(Usage usage) {
  switch (usage) {
    case Usage::Unset: return "";
    case Usage::Display: return "DISPLAY";
    case Usage::Binary: return "BINARY";
    case Usage::Comp5: return "COMP-5";
    case Usage::CompX: return "COMP-X";
    case Usage::Packed: return "PACKED-DECIMAL";
    case Usage::Comp6: return "COMP-6";
    case Usage::Float: return "COMP-1";
    case Usage::Double: return "COMP-2";
    case Usage::FloatShort: return "FLOAT-SHORT";
    case Usage::FloatLong: return "FLOAT-LONG";
    case Usage::FloatDecimal16: return "FLOAT-DECIMAL-16";
    case Usage::FloatDecimal34: return "FLOAT-DECIMAL-34";
    case Usage::BinaryChar: return "BINARY-CHAR";
    case Usage::BinaryShort: return "BINARY-SHORT";
    case Usage::BinaryLong: return "BINARY-LONG";
    case Usage::BinaryDouble: return "BINARY-DOUBLE";
    case Usage::BinaryCLong: return "BINARY-C-LONG";
    case Usage::Index: return "INDEX";
    case Usage::Pointer: return "POINTER";
    case Usage::ProcedurePointer: return "PROCEDURE-POINTER";
    case Usage::ProgramPointer: return "PROGRAM-POINTER";
    case Usage::FunctionPointer: return "FUNCTION-POINTER";
    case Usage::ObjectReference: return "OBJECT REFERENCE";
    case Usage::National: return "NATIONAL";
    case Usage::Display1: return "DISPLAY-1";
    case Usage::Comp0:
    case Usage::Unknown: return "DISPLAY";  // as they are taken
  }
  return "";
}

UsageSupport usageSupport(LayoutRules rules, Usage u) {
  switch (u) {
    case Usage::Comp0:
    case Usage::Unknown: return UsageSupport::Unknown;
    case Usage::Unset:
    case Usage::Display:
    case Usage::Binary:
    case Usage::Comp5:
    case Usage::Packed:
    case Usage::Float:
    case Usage::Double:
    case Usage::Index:
    case Usage::Pointer:
    case Usage::ProcedurePointer:
    case Usage::National: return UsageSupport::Own;
    // IBM's own; GnuCOBOL 3.1.2 refuses them.
    case Usage::FunctionPointer:
    case Usage::ObjectReference:
    case Usage::Display1: return rules == LayoutRules::Ibm ? UsageSupport::Own : UsageSupport::Foreign;
    // Micro Focus's, which both GnuCOBOL dialects and the classic rules size.
    case Usage::CompX: return rules == LayoutRules::Ibm ? UsageSupport::Foreign : UsageSupport::Own;
    // GnuCOBOL's own.
    case Usage::Comp6:
    case Usage::FloatShort:
    case Usage::FloatLong:
    case Usage::FloatDecimal16:
    case Usage::FloatDecimal34:
    case Usage::BinaryChar:
    case Usage::BinaryShort:
    case Usage::BinaryLong:
    case Usage::BinaryDouble:
    case Usage::BinaryCLong:
    case Usage::ProgramPointer: return gnuCobolRules(rules) ? UsageSupport::Own : UsageSupport::Foreign;
  }
  return UsageSupport::Unknown;
}

std::string_view typeText(ItemClass cls) {
  switch (cls) {
    case ItemClass::Group: return "GROUP";
    case ItemClass::Character: return "CHARACTER";
    case ItemClass::Numeric: return "NUMERIC";
    case ItemClass::Binary: return "BINARY";
    case ItemClass::Packed: return "";
    case ItemClass::Float: return "FLOAT";
    case ItemClass::Index: return "INDEX";
    case ItemClass::Pointer: return "POINTER";
  }
  return "";
}

std::string_view kindName(ItemClass cls) {
  switch (cls) {
    case ItemClass::Group: return "group";
    case ItemClass::Character: return "character";
    case ItemClass::Numeric: return "numeric";
    case ItemClass::Binary: return "binary";
    case ItemClass::Packed: return "packed";
    case ItemClass::Float: return "float";
    case ItemClass::Index: return "index";
    case ItemClass::Pointer: return "pointer";
  }
  return "group";
}

void EntryName::set(std::string_view word) {
  length = static_cast<unsigned char>(std::min<std::size_t>(word.size(), sizeof text));
  if (length > 0) std::memcpy(text, word.data(), length);  // an absent word has no data
}

void describeEntry(std::span<const std::string_view> words, ItemDescription& out) {
  out = ItemDescription{};
  const std::size_t n = words.size();
  auto word = [&](std::size_t i) { return i < n ? words[i] : std::string_view(); };
  if (n == 0) return;
  out.level = static_cast<int>(numberOf(words[0]));
  std::size_t i = 1;
  if (i < n && !isClauseWord(words[i])) {
    out.name.set(words[i]);
    ++i;
  } else {
    out.name.set("FILLER");
  }
  const auto setUsage = [&](Usage usage, std::string_view w) {
    out.usage = usage;
    if (out.firstUsage == Usage::Unset) out.firstUsage = usage;
    out.usageWord.set(w);
  };
  // A qualified name (A OF B): the name and its first qualifier; further ones are skipped.
  auto qualified = [&](EntryName& name, EntryName* qualifier) {
    name.set(word(i));
    ++i;
    bool first = true;
    while (i + 1 < n && (is(words[i], "OF") || is(words[i], "IN"))) {
      if (first && qualifier) qualifier->set(words[i + 1]);
      first = false;
      i += 2;
    }
  };
  while (i < n) {
    std::string_view w = words[i++];
    Usage usage;
    if (is(w, "PIC") || is(w, "PICTURE")) {
      if (is(word(i), "IS")) ++i;
      if (!out.hasPicture) out.picture.set(word(i));  // the first PICTURE counts
      out.hasPicture = true;
      ++i;
    } else if (is(w, "USAGE")) {
      if (is(word(i), "IS")) ++i;
      if (usageOfWord(word(i), usage)) {
        setUsage(usage, word(i));
        ++i;
      } else if (i < n) {
        setUsage(Usage::Unknown, word(i));  // USAGE IS <a word no compiler here knows>
        ++i;
      }
      if (out.usage == Usage::ObjectReference && is(word(i), "REFERENCE")) {
        ++i;
        if (i < n && !isClauseWord(word(i))) ++i;  // the class name
      }
    } else if (usageOfWord(w, usage)) {
      setUsage(usage, w);
      if (usage == Usage::ObjectReference && is(word(i), "REFERENCE")) {
        ++i;
        if (i < n && !isClauseWord(word(i))) ++i;
      }
    } else if (isAny(w, {"SIGNED", "UNSIGNED"})) {
      // BINARY-CHAR [SIGNED|UNSIGNED]: the size does not depend on it.
    } else if (is(w, "SIGN")) {
      if (is(word(i), "IS")) ++i;
    } else if (is(w, "LEADING")) {
      out.sign = SignPosition::Leading;
    } else if (is(w, "TRAILING")) {
      out.sign = SignPosition::Trailing;
    } else if (is(w, "SEPARATE")) {
      out.signSeparate = true;
      if (out.sign == SignPosition::Unset) out.sign = SignPosition::Trailing;
      if (is(word(i), "CHARACTER")) ++i;
    } else if (isAny(w, {"SYNC", "SYNCHRONIZED", "SYNCHRONISED"})) {
      out.sync = true;
    } else if (is(w, "BLANK")) {
      if (is(word(i), "WHEN")) ++i;
      if (isAny(word(i), {"ZERO", "ZEROS", "ZEROES"})) {
        out.blankWhenZero = true;
        ++i;
      }
    } else if (is(w, "VALUE") || is(w, "VALUES")) {
      out.hasValue = true;
      // Its operands (literals, figurative constants, names) up to the next clause.
      while (i < n && !isClauseWord(words[i])) ++i;
    } else if (is(w, "OCCURS") && out.occursMax == 0) {
      std::int64_t first = numberOf(word(i));
      if (isNumber(word(i))) ++i;
      if (is(word(i), "TO")) {
        out.occursMin = first;
        out.occursMax = numberOf(word(i + 1));
        i += 2;
      } else {
        out.occursMin = first;
        out.occursMax = first;
      }
    } else if (is(w, "DEPENDING")) {
      if (is(word(i), "ON")) ++i;
      qualified(out.dependingOn, nullptr);
    } else if (is(w, "REDEFINES")) {
      out.redefines.set(word(i));
      ++i;
    } else if (is(w, "RENAMES")) {
      qualified(out.renamesFrom, &out.renamesFromQualifier);
      if (is(word(i), "THRU") || is(word(i), "THROUGH")) {
        ++i;
        qualified(out.renamesThru, &out.renamesThruQualifier);
      }
    } else if (is(w, "INDEXED")) {
      // INDEXED BY names: index names take no room in the record.
      if (is(word(i), "BY")) ++i;
      while (i < n && !isClauseWord(words[i]) && !is(words[i], "ASCENDING") &&
             !is(words[i], "DESCENDING"))
        ++i;
    } else if (is(w, "KEY")) {
      if (is(word(i), "IS")) ++i;
      while (i < n && !isClauseWord(words[i]) && !is(words[i], "INDEXED") &&
             !is(words[i], "ASCENDING") && !is(words[i], "DESCENDING"))
        ++i;
    } else if (looksLikeUsage(w)) {
      setUsage(Usage::Unknown, w);
    }
  }
}

PictureFacts pictureFacts(std::string_view picture, const ConstantTable* constants) {
  PictureFacts f;
  std::int64_t* last = nullptr;  // the count the previous symbol went to (for repeats)
  bool lastStored = false;
  bool afterPoint = false;
  bool lastNine = false;         // the previous symbol was a 9 (its repeat adds nines)
  std::int64_t dummy = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    char c = picture[i];
    if (c >= 'a' && c <= 'z') {
      f.lowerCase = true;
      c = upper(c);
    }
    if (c == ' ') continue;
    if (c == '(') {
      // The repeat factor: its digits, or a name; a "(" left open repeats by the digits read
      // up to the end of the string, as COBPIC counts it.
      std::size_t j = i + 1;
      std::int64_t repeat = 0;
      bool digit = false, other = false;
      while (j < picture.size() && picture[j] != ')') {
        const char d = picture[j];
        if (d >= '0' && d <= '9') {
          if (repeat < 100000000) repeat = repeat * 10 + (d - '0');
          digit = true;
        } else if (d != ' ') {
          other = true;
        }
        ++j;
      }
      if (j >= picture.size()) f.unclosed = true;
      if (other) {
        // A name: a level-78 constant, or else 1.
        std::string_view name = picture.substr(i + 1, j - i - 1);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        std::int64_t value = 0;
        const bool known = constants && constants->find(name, value) && value >= 0;
        if (f.repeatName.empty()) {
          f.repeatName.set(name);
          f.repeatNameKnown = known;
        }
        repeat = known ? std::min<std::int64_t>(value, 100000000) : 1;
        digit = true;
      }
      if (digit && repeat > 0 && last) {
        const std::int64_t more = repeat - 1;  // the symbol itself counted one already
        *last += more;
        if (lastStored) f.positions += more;
        if (lastNine) (afterPoint ? f.decimalNines : f.integerNines) += more;
      }
      i = j;
      continue;
    }
    lastStored = true;
    lastNine = false;
    switch (c) {
      case '9':
        last = &f.nines;
        lastNine = true;
        ++(afterPoint ? f.decimalNines : f.integerNines);
        if (afterPoint) f.fraction = true;
        break;
      case 'P':
        last = &f.scaling;
        lastStored = false;
        if (afterPoint || f.nines == 0) f.fraction = true;
        break;
      case 'N': last = &f.national; break;
      case 'G': last = &f.dbcs; break;
      case '1': last = &f.booleans; break;
      case 'S': f.sign = true; last = &dummy; lastStored = false; break;
      case 'V': afterPoint = true; last = &dummy; lastStored = false; break;
      case 'Z': case '*': case '+': case '-': case 'B': case '0': case '/': case ',':
      case '.': case '$': case 'C': case 'R': case 'D': case 'E':
        last = &f.editing;
        break;
      default: last = &f.alphabetic; break;
    }
    ++*last;
    if (lastStored) ++f.positions;
  }
  f.nines = f.integerNines + f.decimalNines;
  return f;
}

ElementarySize elementarySize(LayoutRules rules, const ItemDescription& d, const PictureFacts* facts,
                              Usage u, bool separateSign) {
  ElementarySize s;
  if (u == Usage::Unset || u == Usage::Comp0 || u == Usage::Unknown) u = Usage::Display;
  s.usage = u;
  const bool ibm = rules == LayoutRules::Ibm;
  const bool gnu = gnuCobolRules(rules);
  // The boundary SYNC puts a binary-like item of `size` bytes on.
  const auto binaryBoundary = [&](std::int64_t size) -> std::int64_t {
    if (ibm) return size >= 4 ? 4 : size == 2 ? 2 : 0;  // halfword or fullword
    if (gnu) return size == 2 || size == 4 || size == 8 || size == 16 ? size : 0;
    return 4;  // classic: the 4-byte boundary from the record start
  };
  // A floating-point item: COMP-1 on a fullword, COMP-2 on a doubleword (ibm), or by its size.
  const auto floating = [&](std::int64_t size) {
    s.cls = ItemClass::Float;
    s.size = size;
    s.alignment = ibm ? std::min<std::int64_t>(size, 8) : binaryBoundary(size);
    return s;
  };
  // Usages that need no PICTURE (a PICTURE written with them is passed over).
  switch (u) {
    case Usage::Float:
    case Usage::FloatShort: return floating(4);
    case Usage::Double:
    case Usage::FloatLong:
    case Usage::FloatDecimal16: return floating(8);
    case Usage::FloatDecimal34: return floating(16);
    case Usage::BinaryChar:
    case Usage::BinaryShort:
    case Usage::BinaryLong:
    case Usage::BinaryDouble:
    case Usage::BinaryCLong: {
      static constexpr std::int64_t kBytes[] = {1, 2, 4, 8, 8};
      s.cls = ItemClass::Binary;
      s.size = kBytes[static_cast<int>(u) - static_cast<int>(Usage::BinaryChar)];
      s.alignment = binaryBoundary(s.size);
      return s;
    }
    case Usage::Index:
      s.cls = ItemClass::Index;
      s.size = 4;
      s.alignment = 4;
      return s;
    case Usage::Pointer:
    case Usage::ProcedurePointer:
    case Usage::ProgramPointer:
    case Usage::FunctionPointer:
    case Usage::ObjectReference:
      s.cls = ItemClass::Pointer;
      s.size = pointerBytes(rules, u);
      s.alignment = ibm || rules == LayoutRules::Classic ? 4 : 8;
      return s;
    default: break;
  }
  if (!d.hasPicture || facts == nullptr) {
    s.cls = ItemClass::Group;  // an entry with neither members nor PICTURE holds nothing
    return s;
  }
  const PictureFacts& f = *facts;
  if (f.dbcs > 0 || u == Usage::Display1) {
    s.cls = ItemClass::Character;
    s.usage = Usage::Display1;
    s.size = 2 * f.positions;
    return s;
  }
  if (f.national > 0) {
    s.cls = ItemClass::Character;
    s.usage = Usage::National;
    s.size = 2 * f.positions;
    return s;
  }
  if (!f.numeric()) {
    // COMP-X on an alphanumeric picture is a binary field of that many bytes.
    if (u == Usage::CompX && f.alphabetic > 0) {
      s.cls = ItemClass::Binary;
      s.size = f.positions;
      s.alignment = binaryBoundary(s.size);
      return s;
    }
    s.cls = ItemClass::Character;
    s.usage = u == Usage::National ? Usage::National : Usage::Display;
    s.size = u == Usage::National ? 2 * f.positions : f.positions;
    return s;
  }
  const std::int64_t digits = f.nines;
  switch (u) {
    case Usage::Binary:
    case Usage::Comp5:
      s.cls = ItemClass::Binary;
      if (ibm) s.size = fromTable(kIbmBinary, digits);
      else if (rules == LayoutRules::GnuCobolIbm)
        s.size = fromTable(u == Usage::Comp5 ? kGnuIbmComp5 : kIbmBinary, digits);
      else if (rules == LayoutRules::Mf) s.size = fromTable(f.sign ? kMfSigned : kMfUnsigned, digits);
      else s.size = fromTable(kMfSigned, digits);  // classic: one table, signed or not
      s.alignment = binaryBoundary(s.size);
      return s;
    case Usage::CompX:
      s.cls = ItemClass::Binary;
      s.size = fromTable(kMfUnsigned, digits);
      s.alignment = binaryBoundary(s.size);
      return s;
    case Usage::Packed:
      s.cls = ItemClass::Packed;
      s.size = digits / 2 + 1;
      return s;
    case Usage::Comp6:
      // GnuCOBOL: unsigned, two digits a byte with no sign half-byte; signed, as COMP-3.
      s.cls = ItemClass::Packed;
      s.size = f.sign ? digits / 2 + 1 : (digits + 1) / 2;
      return s;
    case Usage::National:
      s.cls = ItemClass::Numeric;
      s.size = 2 * (digits + (f.sign && separateSign ? 1 : 0));
      return s;
    default: break;
  }
  s.cls = ItemClass::Numeric;
  s.usage = Usage::Display;
  s.size = digits + (f.sign && separateSign ? 1 : 0);
  // GnuCOBOL keeps a byte for the decimal point of a BLANK WHEN ZERO item with a fraction.
  if (gnu && d.blankWhenZero && f.fraction) ++s.size;
  return s;
}

int entryProblems(LayoutRules rules, const ItemDescription& d, const PictureFacts* facts,
                  EntryProblem* out, int capacity) {
  int n = 0;
  const auto say = [&](std::string text) {
    if (n < capacity) out[n++].text = std::move(text);
  };
  const std::string rulesName = upperText(layoutRulesName(rules));
  const Usage own = rules == LayoutRules::Classic ? d.firstUsage : d.usage;
  const std::string usageWord = upperText(d.usageWord.view());
  switch (usageSupport(rules, own)) {
    case UsageSupport::Own: break;
    case UsageSupport::Foreign: {
      std::string text = "USAGE " + usageWord + " NOT IN THE " + rulesName + " RULES, SIZED AS ";
      if (own == Usage::FunctionPointer || own == Usage::ObjectReference)
        text += "A POINTER";
      else if (own == Usage::Display1)
        text += "IBM ENTERPRISE COBOL SIZES IT";
      else
        text += "GNUCOBOL SIZES IT";
      const ElementarySize s = elementarySize(rules, d, facts, own, d.signSeparate);
      if (s.size > 0) text += " (" + std::to_string(s.size) + (s.size == 1 ? " BYTE)" : " BYTES)");
      say(std::move(text));
      break;
    }
    case UsageSupport::Unknown:
      say(own == Usage::Comp0 ? "USAGE " + usageWord + " NOT IN THE " + rulesName + " RULES, TAKEN AS DISPLAY"
                              : "USAGE " + usageWord + " NOT KNOWN, TAKEN AS DISPLAY");
      break;
  }
  if (facts) {
    const std::string picture(d.picture.view());
    if (facts->unclosed)
      say("PICTURE " + picture + " HAS NO CLOSING PARENTHESIS, TAKEN AS " + picture + ")");
    if (!facts->repeatName.empty()) {
      const std::string name(facts->repeatName.view());
      if (!facts->repeatNameKnown)
        say("REPEAT COUNT " + name + " IN PICTURE " + picture + " IS NO KNOWN CONSTANT, TAKEN AS 1");
      else if (rules == LayoutRules::Ibm)
        say("LEVEL-78 CONSTANT " + name + " NOT IN THE IBM RULES, ITS VALUE TAKEN");
    }
    if (facts->dbcs > 0 && rules != LayoutRules::Ibm)
      say("PICTURE G NOT IN THE " + rulesName + " RULES, TAKEN AS 2 BYTES A POSITION");
    if (d.signSeparate && !facts->sign) say("SIGN SEPARATE ON AN UNSIGNED PICTURE, NO SIGN BYTE TAKEN");
  }
  if (rules == LayoutRules::Ibm && d.sync && !d.hasPicture && d.level != 1) {
    const ElementarySize s = elementarySize(rules, d, nullptr, own, false);
    if (s.cls == ItemClass::Group) say("SYNC ON A GROUP BELOW LEVEL 01 NOT IN THE IBM RULES, IGNORED");
  }
  return n;
}

}  // namespace qm
