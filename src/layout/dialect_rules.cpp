// Compiler layout rules. The rules were found by laying out test records with GnuCOBOL 3.1.2
// (`cobc -std=mf` and `cobc -std=ibm`) and reading back each item's offset and length; the
// README keeps the table.
#include "layout/dialect_rules.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

bool equalsAny(std::string_view word, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys)
    if (word == k) return true;
  return false;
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

bool usageOfWord(std::string_view w, Usage& usage) {
  if (w == "DISPLAY") usage = Usage::Display;
  else if (equalsAny(w, {"BINARY", "COMP", "COMPUTATIONAL", "COMP-4", "COMPUTATIONAL-4"}))
    usage = Usage::Binary;
  else if (equalsAny(w, {"COMP-5", "COMPUTATIONAL-5"})) usage = Usage::Comp5;
  else if (equalsAny(w, {"COMP-X", "COMPUTATIONAL-X", "COMP-N", "COMPUTATIONAL-N"}))
    usage = Usage::CompX;
  else if (equalsAny(w, {"PACKED-DECIMAL", "COMP-3", "COMPUTATIONAL-3"})) usage = Usage::Packed;
  else if (equalsAny(w, {"COMP-1", "COMPUTATIONAL-1"})) usage = Usage::Float;
  else if (equalsAny(w, {"COMP-2", "COMPUTATIONAL-2"})) usage = Usage::Double;
  else if (w == "INDEX") usage = Usage::Index;
  else if (w == "POINTER") usage = Usage::Pointer;
  else if (w == "NATIONAL") usage = Usage::National;
  else return false;
  return true;
}

// Words that begin a clause: an entry whose second word is one of these has no name.
bool isClauseWord(std::string_view w) {
  Usage u;
  return usageOfWord(w, u) ||
         equalsAny(w, {"PIC", "PICTURE", "USAGE", "REDEFINES", "OCCURS", "SYNC", "SYNCHRONIZED",
                       "SYNCHRONISED", "SIGN", "LEADING", "TRAILING", "VALUE", "VALUES",
                       "JUSTIFIED", "JUST", "BLANK", "RENAMES", "EXTERNAL", "GLOBAL"});
}

// Binary sizes by digit count 1 to 18 (index 0 unused).
constexpr unsigned char kMfSigned[19] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8};
constexpr unsigned char kMfUnsigned[19] = {0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};
constexpr unsigned char kIbmBinary[19] = {0, 2, 2, 2, 2, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};
constexpr unsigned char kIbmComp5[19] = {0, 1, 1, 2, 2, 4, 4, 4, 4, 4, 8, 8, 8, 8, 8, 8, 8, 8, 8};

std::int64_t fromTable(const unsigned char (&table)[19], std::int64_t digits) {
  // The compilers refuse binary items of more than 18 digits; such an item is given the
  // widest size here, and an item without digit positions the narrowest.
  return table[std::clamp<std::int64_t>(digits, 1, 18)];
}

}  // namespace

std::int64_t RecordLayout::add(std::int64_t a, std::int64_t b) {
  if (a >= kValueLimit - b) {
    exact_ = false;
    return kValueLimit;
  }
  return a + b;
}

std::int64_t RecordLayout::mul(std::int64_t a, std::int64_t b) {
  if (a != 0 && b > kValueLimit / a) {
    exact_ = false;
    return kValueLimit;
  }
  return a * b;
}

bool layoutRulesByName(std::string_view name, LayoutRules& rules) {
  if (name == "classic") rules = LayoutRules::Classic;
  else if (name == "mf") rules = LayoutRules::Mf;
  else if (name == "ibm") rules = LayoutRules::Ibm;
  else return false;
  return true;
}

std::string_view layoutRulesName(LayoutRules rules) {
  switch (rules) {
    case LayoutRules::Classic: return "classic";
    case LayoutRules::Mf: return "mf";
    case LayoutRules::Ibm: return "ibm";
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
    case Usage::Float: return "COMP-1";
    case Usage::Double: return "COMP-2";
    case Usage::Index: return "INDEX";
    case Usage::Pointer: return "POINTER";
    case Usage::National: return "NATIONAL";
  }
  return "";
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
  // A qualified name (A OF B): the name and its first qualifier; further ones are skipped.
  auto qualified = [&](EntryName& name, EntryName* qualifier) {
    name.set(word(i));
    ++i;
    bool first = true;
    while (i + 1 < n && (words[i] == "OF" || words[i] == "IN")) {
      if (first && qualifier) qualifier->set(words[i + 1]);
      first = false;
      i += 2;
    }
  };
  while (i < n) {
    std::string_view w = words[i++];
    Usage usage;
    if (w == "PIC" || w == "PICTURE") {
      if (word(i) == "IS") ++i;
      out.picture.set(word(i));
      out.hasPicture = true;
      ++i;
    } else if (w == "USAGE") {
      if (word(i) == "IS") ++i;
      if (usageOfWord(word(i), usage)) {
        out.usage = usage;
        ++i;
      }
    } else if (usageOfWord(w, usage)) {
      out.usage = usage;
    } else if (w == "SIGN") {
      if (word(i) == "IS") ++i;
    } else if (w == "LEADING") {
      out.sign = SignPosition::Leading;
    } else if (w == "TRAILING") {
      out.sign = SignPosition::Trailing;
    } else if (w == "SEPARATE") {
      out.signSeparate = true;
      if (out.sign == SignPosition::Unset) out.sign = SignPosition::Trailing;
      if (word(i) == "CHARACTER") ++i;
    } else if (equalsAny(w, {"SYNC", "SYNCHRONIZED", "SYNCHRONISED"})) {
      out.sync = true;
    } else if (w == "OCCURS" && out.occursMax == 0) {
      std::int64_t first = numberOf(word(i));
      if (isNumber(word(i))) ++i;
      if (word(i) == "TO") {
        out.occursMin = first;
        out.occursMax = numberOf(word(i + 1));
        i += 2;
      } else {
        out.occursMin = first;
        out.occursMax = first;
      }
    } else if (w == "DEPENDING") {
      if (word(i) == "ON") ++i;
      qualified(out.dependingOn, nullptr);
    } else if (w == "REDEFINES") {
      out.redefines.set(word(i));
      ++i;
    } else if (w == "RENAMES") {
      qualified(out.renamesFrom, &out.renamesFromQualifier);
      if (word(i) == "THRU" || word(i) == "THROUGH") {
        ++i;
        qualified(out.renamesThru, &out.renamesThruQualifier);
      }
    } else if (w == "INDEXED") {
      // INDEXED BY names: index names take no room in the record.
      if (word(i) == "BY") ++i;
      while (i < n && !isClauseWord(words[i]) && words[i] != "ASCENDING" &&
             words[i] != "DESCENDING")
        ++i;
    } else if (w == "KEY") {
      if (word(i) == "IS") ++i;
      while (i < n && !isClauseWord(words[i]) && words[i] != "INDEXED" &&
             words[i] != "ASCENDING" && words[i] != "DESCENDING")
        ++i;
    }
  }
}

PictureFacts pictureFacts(std::string_view picture) {
  PictureFacts f;
  std::int64_t* last = nullptr;  // the count the previous symbol went to (for repeats)
  bool lastStored = false;
  std::int64_t dummy = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    char c = picture[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ') continue;
    if (c == '(') {
      std::size_t j = i + 1;
      std::int64_t repeat = 0;
      while (j < picture.size() && picture[j] != ')') {
        if (picture[j] >= '0' && picture[j] <= '9' && repeat < 100000000)
          repeat = repeat * 10 + (picture[j] - '0');
        ++j;
      }
      if (j >= picture.size()) break;  // no ")": the rest is not a repeat factor
      if (repeat > 0 && last) {
        *last += repeat - 1;
        if (lastStored) f.positions += repeat - 1;
      }
      i = j;
      continue;
    }
    lastStored = true;
    switch (c) {
      case '9': last = &f.nines; break;
      case 'P': last = &f.scaling; lastStored = false; break;
      case 'N': last = &f.national; break;
      case '1': last = &f.booleans; break;
      case 'S': f.sign = true; last = &dummy; lastStored = false; break;
      case 'V': last = &dummy; lastStored = false; break;
      case 'Z': case '*': case '+': case '-': case 'B': case '0': case '/': case ',':
      case '.': case '$': case 'C': case 'R': case 'D': case 'E':
        last = &f.editing;
        break;
      default: last = &f.alphabetic; break;
    }
    ++*last;
    if (lastStored) ++f.positions;
  }
  return f;
}

bool RecordLayout::add(const ItemDescription& item) {
  if (count_ >= kMaxItems) return false;
  items_[count_++] = item;
  return true;
}

void RecordLayout::resolve() {
  int stack[64];
  int depth = 0;
  for (int i = 0; i < count_; ++i) {
    firstChild_[i] = -1;
    nextSibling_[i] = -1;
    places_[i] = ItemPlacement{};
  }
  auto levelOf = [&](int i) {
    int l = items_[i].level;
    return (l == 77 || l <= 0) ? 1 : l;
  };
  int lastChild[kMaxItems];
  for (int i = 0; i < count_; ++i) lastChild[i] = -1;
  auto attach = [&](int parent, int child) {
    places_[child].parent = parent;
    if (lastChild[parent] < 0) firstChild_[parent] = child;
    else nextSibling_[lastChild[parent]] = child;
    lastChild[parent] = child;
  };
  for (int i = 0; i < count_; ++i) {
    if (i == 0) {
      stack[depth++] = 0;
      continue;
    }
    if (items_[i].level == 66) {
      attach(0, i);
      continue;
    }
    int level = levelOf(i);
    while (depth > 1 && levelOf(stack[depth - 1]) >= level) --depth;
    attach(stack[depth - 1], i);
    if (depth < 64) stack[depth++] = i;
  }
  for (int i = 0; i < count_; ++i) {
    Usage own = items_[i].usage;
    int p = places_[i].parent;
    if (own != Usage::Unset) places_[i].usage = own;
    else if (p >= 0 && items_[i].level != 66) places_[i].usage = places_[p].usage;
    else places_[i].usage = Usage::Display;
    elementary_[i] = firstChild_[i] < 0 && items_[i].level != 66;
  }
}

void RecordLayout::layOut(LayoutRules rules) {
  rules_ = rules;
  resolve();
  if (count_ == 0) return;
  occursAlign_ = 0;
  lastElementary_ = -1;
  exact_ = true;
  places_[0].offset = 0;
  computeSize(0);
  for (int i = 1; i < count_; ++i)
    if (items_[i].level == 66) layOutRenames(i);
}

std::int64_t RecordLayout::elementarySize(int i) {
  const ItemDescription& d = items_[i];
  ItemPlacement& p = places_[i];
  switch (p.usage) {
    case Usage::Float: p.cls = ItemClass::Float; return 4;
    case Usage::Double: p.cls = ItemClass::Float; return 8;
    case Usage::Index: p.cls = ItemClass::Index; return 4;
    case Usage::Pointer: p.cls = ItemClass::Pointer; return 8;
    default: break;
  }
  if (!d.hasPicture) {
    p.cls = ItemClass::Group;  // an entry with neither members nor PICTURE holds nothing
    return 0;
  }
  PictureFacts f = pictureFacts(d.picture.view());
  if (f.national > 0) {
    p.cls = ItemClass::Character;
    return 2 * f.positions;
  }
  if (!f.numeric()) {
    // COMP-X on an alphanumeric picture is a binary field of that many bytes.
    p.cls = (p.usage == Usage::CompX && f.alphabetic > 0) ? ItemClass::Binary
                                                          : ItemClass::Character;
    return f.positions;
  }
  const std::int64_t digits = f.nines;
  const bool mf = rules_ != LayoutRules::Ibm;
  switch (p.usage) {
    case Usage::Binary:
      p.cls = ItemClass::Binary;
      if (mf) return fromTable(f.sign ? kMfSigned : kMfUnsigned, digits);
      return fromTable(kIbmBinary, digits);
    case Usage::Comp5:
      p.cls = ItemClass::Binary;
      if (mf) return fromTable(f.sign ? kMfSigned : kMfUnsigned, digits);
      return fromTable(kIbmComp5, digits);
    case Usage::CompX:
      p.cls = ItemClass::Binary;
      return fromTable(kMfUnsigned, digits);
    case Usage::Packed:
      p.cls = ItemClass::Packed;
      return digits / 2 + 1;
    default: break;
  }
  p.cls = ItemClass::Numeric;
  bool separate = false;
  if (f.sign) {
    // The SIGN clause in force: the item's own, else the nearest group's.
    for (int a = i; a >= 0; a = places_[a].parent)
      if (items_[a].sign != SignPosition::Unset) {
        separate = items_[a].signSeparate;
        break;
      }
  }
  return digits + (separate ? 1 : 0);
}

std::int64_t RecordLayout::alignmentOf(int i) const {
  if (!items_[i].sync) return 0;
  const ItemPlacement& p = places_[i];
  // A group with SYNC is aligned by the usage in force on it, as one item of its own size;
  // its members keep the positions they had before the group moved.
  bool binaryLike = false;
  if (elementary_[i]) {
    switch (p.cls) {
      case ItemClass::Binary:
      case ItemClass::Float: binaryLike = true; break;
      case ItemClass::Index: return 4;
      case ItemClass::Pointer: return 8;
      default: return 0;
    }
  } else {
    switch (p.usage) {
      case Usage::Binary:
      case Usage::Comp5:
      case Usage::CompX:
      case Usage::Float:
      case Usage::Double: binaryLike = true; break;
      case Usage::Index: return 4;
      case Usage::Pointer: return 8;
      default: return 0;
    }
  }
  if (binaryLike && (p.size == 2 || p.size == 4 || p.size == 8 || p.size == 16)) return p.size;
  return 0;
}

int RecordLayout::findRedefinesObject(int i) const {
  if (items_[i].redefines.empty() || places_[i].parent < 0) return -1;
  int found = -1;
  for (int c = firstChild_[places_[i].parent]; c >= 0 && c != i; c = nextSibling_[c])
    if (items_[c].level != 66 && items_[c].name.view() == items_[i].redefines.view()) found = c;
  return found;
}

std::int64_t RecordLayout::computeSize(int f) {
  ItemPlacement& pf = places_[f];
  if (elementary_[f]) {
    pf.size = elementarySize(f);
    lastElementary_ = f;
    return pf.size;
  }
  pf.cls = ItemClass::Group;
  occursAlign_ = 0;
  std::int64_t size = 0;
  for (int c = firstChild_[f]; c >= 0; c = nextSibling_[c]) {
    if (items_[c].level == 66) continue;
    ItemPlacement& pc = places_[c];
    const std::int64_t times = items_[c].occursMax > 0 ? items_[c].occursMax : 1;
    int object = findRedefinesObject(c);
    if (object >= 0) {
      // An overlay starts at its object; a longer one widens the group.
      pc.offset = places_[object].offset;
      std::int64_t length = mul(computeSize(c), times);
      size = std::max(size, add(pc.offset - pf.offset, length));
    } else {
      pc.offset = add(pf.offset, size);
      size = add(size, mul(computeSize(c), times));
      std::int64_t align = alignmentOf(c);
      if (align > 0) {
        std::int64_t r = pc.offset % align;
        if (r != 0) {
          pc.slack = align - r;
          pc.offset = add(pc.offset, pc.slack);
          size = add(size, pc.slack);
        }
        occursAlign_ = std::max(occursAlign_, align);
      }
    }
  }
  // A repeated group is rounded up to the widest boundary met since the last group began; the
  // padding goes before the last elementary item sized.
  if (items_[f].occursMax > 1 && occursAlign_ > 0 && size % occursAlign_ != 0) {
    std::int64_t pad = occursAlign_ - size % occursAlign_;
    size = add(size, pad);
    if (lastElementary_ >= 0) {
      places_[lastElementary_].offset = add(places_[lastElementary_].offset, pad);
      places_[lastElementary_].slack += pad;
    }
  }
  pf.size = size;
  return size;
}

int RecordLayout::findNamed(const EntryName& name, const EntryName& qualifier) const {
  for (int i = 0; i < count_; ++i) {
    if (items_[i].level == 66 || items_[i].name.view() != name.view()) continue;
    if (qualifier.empty()) return i;
    for (int a = places_[i].parent; a >= 0; a = places_[a].parent)
      if (items_[a].name.view() == qualifier.view()) return i;
  }
  return -1;
}

void RecordLayout::layOutRenames(int i) {
  const ItemDescription& d = items_[i];
  ItemPlacement& p = places_[i];
  p.cls = ItemClass::Group;
  p.size = 0;
  int from = findNamed(d.renamesFrom, d.renamesFromQualifier);
  if (from < 0) return;
  p.offset = places_[from].offset;
  if (d.renamesThru.empty()) {
    p.cls = places_[from].cls;
    p.usage = places_[from].usage;
    p.size = places_[from].size;
    return;
  }
  int thru = findNamed(d.renamesThru, d.renamesThruQualifier);
  if (thru < 0) {
    p.size = places_[from].size;
    return;
  }
  p.size = std::max<std::int64_t>(0, places_[thru].offset + places_[thru].size - p.offset);
}

std::size_t RecordLayout::qualifiedPath(int i, char* out, std::size_t capacity) const {
  std::size_t len = 0;
  auto put = [&](std::string_view s) {
    std::size_t k = std::min(s.size(), capacity - len);
    std::memcpy(out + len, s.data(), k);
    len += k;
  };
  for (int a = i; a >= 0 && len < capacity; a = places_[a].parent) {
    if (a != i) put(" OF ");
    put(items_[a].name.view());
  }
  return len;
}

}  // namespace qm
