// Random record structures for the layout tests: every construct the compiler rules cover
// (all usages, GnuCOBOL's own among them, SIGN SEPARATE, group USAGE and SIGN, SYNC, OCCURS and
// OCCURS DEPENDING ON, REDEFINES, PIC P, PIC N, BLANK WHEN ZERO, repeat counts that name a
// level-78 constant, level 66 RENAMES, keywords in lower case), each structure a function of
// its seed, written only in forms GnuCOBOL accepts in its mf and ibm dialects.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qmtest {

struct GeneratedEntry {
  int level = 0;
  std::string name;            // "FILLER" when not referable
  std::string text;            // the entry without its full stop
  int subscripts = 0;          // OCCURS levels above and at this entry (to address it)
  bool referable = true;       // has a unique name that a program can use
};

struct GeneratedRecord {
  std::string name;
  std::vector<GeneratedEntry> entries;
  std::vector<std::pair<std::string, int>> counters;  // DEPENDING ON items and their maximum
  std::vector<std::pair<std::string, int>> constants;  // level-78 constants the record uses
};

class RecordGenerator {
 public:
  // `tag` makes the names unique within one program (for example the structure's number).
  GeneratedRecord generate(std::uint64_t seed, int tag);

 private:
  enum class GroupUsage { None, Binary, Packed, Comp5, Float, SignSeparate };
  struct Node {
    int entry;       // index in the record's entries
    bool hasOccurs;  // own OCCURS
    bool underOccurs;
    bool group;
    int parent;
    bool pointer;    // USAGE POINTER (RENAMES may not span one)
    bool noPicture;  // COMP-1, COMP-2, INDEX or POINTER (not renamed on its own)
  };

  std::uint64_t next();
  int pick(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  std::string newName();
  void children(int parentNode, int level, int depth, int occursDepth, GroupUsage usage,
                bool allowOdo);
  std::string elementary(GroupUsage usage, bool& isPointerLike);
  void renames();

  std::uint64_t state_ = 0;
  int tag_ = 0;
  int counter_ = 0;
  GeneratedRecord* rec_ = nullptr;
  std::vector<Node> nodes_;
  bool odoUsed_ = false;
};

// Words of an entry's text, split at spaces.
std::vector<std::string> entryWords(const std::string& text);

// Fixed-format source lines (columns 8 to 72) for a whole entry with its full stop.
void appendEntryLines(const std::string& text, std::vector<std::string>& out);

}  // namespace qmtest

// --- implementation (header-only; included by one test program each) ---

namespace qmtest {

inline std::uint64_t RecordGenerator::next() {
  // splitmix64: the same numbers on every platform and library.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

inline std::string RecordGenerator::newName() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "D%04d-%03d", tag_, ++counter_);
  return buf;
}

inline std::vector<std::string> entryWords(const std::string& text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : text) {
    if (c == ' ') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

inline void appendEntryLines(const std::string& text, std::vector<std::string>& out) {
  std::string line = "       ";
  bool first = true;
  for (const std::string& w : entryWords(text + ".")) {
    if (line.size() + 1 + w.size() > 72) {
      out.push_back(line);
      line = "           ";
      first = true;
    }
    if (!first) line += ' ';
    line += w;
    first = false;
  }
  out.push_back(line);
}

// The entry in lower case (COBOL words and names are case-insensitive).
inline std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

inline std::string RecordGenerator::elementary(GroupUsage usage, bool& noPicture) {
  noPicture = false;
  auto nines = [&](int lo, int hi) { return lo + pick(hi - lo + 1); };
  auto numericPic = [&](int maxDigits, bool allowP) {
    std::string s = chance(50) ? "S" : "";
    int total = nines(1, maxDigits);
    int dec = chance(40) ? pick(total + 1) : 0;
    int in = total - dec;
    if (allowP && chance(15)) {
      // Scaling positions: 9(n)P(m) or VP(m)9(n) or P(m)9(n).
      int p = 1 + pick(3);
      switch (pick(3)) {
        case 0: return s + "9(" + std::to_string(total) + ")P(" + std::to_string(p) + ")";
        case 1: return s + "VP(" + std::to_string(p) + ")9(" + std::to_string(total) + ")";
        default: return s + "P(" + std::to_string(p) + ")9(" + std::to_string(total) + ")";
      }
    }
    std::string r = s;
    if (in > 0) r += in == 1 ? "9" : "9(" + std::to_string(in) + ")";
    if (dec > 0) r += dec == 1 ? "V9" : "V9(" + std::to_string(dec) + ")";
    return r;
  };
  switch (usage) {
    case GroupUsage::Binary:
    case GroupUsage::Comp5:
      return "PIC " + numericPic(18, true);
    case GroupUsage::Packed:
      return "PIC " + numericPic(18, true);
    case GroupUsage::Float:
      noPicture = true;
      return "";
    case GroupUsage::SignSeparate:
      return "PIC " + numericPic(12, false);
    case GroupUsage::None:
      break;
  }
  static const char* const kEdited[] = {"ZZ9.99", "-Z(3)9", "9(3)BB9", "Z(4)", "$$9.99",
                                        "+9(4)", "9(2)/9(2)/9(2)", "***9", "ZZ9CR", "9(3)DB"};
  static const char* const kBinary[] = {"COMP", "COMPUTATIONAL", "BINARY", "COMP-4",
                                        "COMP-5", "COMP-X", "COMP-3", "PACKED-DECIMAL",
                                        "USAGE IS COMP", "USAGE BINARY", "COMPUTATIONAL-5",
                                        "USAGE COMP-3", "COMPUTATIONAL-3", "COMPUTATIONAL-4"};
  static const char* const kNoPicture[] = {"COMP-1", "COMP-2", "USAGE IS INDEX", "POINTER",
                                           "USAGE COMPUTATIONAL-1", "USAGE COMP-2", "INDEX",
                                           "USAGE POINTER"};
  static const char* const kGnu[] = {"BINARY-CHAR", "BINARY-CHAR UNSIGNED", "BINARY-SHORT SIGNED",
                                     "BINARY-LONG", "BINARY-DOUBLE UNSIGNED", "BINARY-C-LONG",
                                     "FLOAT-SHORT", "FLOAT-LONG", "USAGE BINARY-SHORT UNSIGNED",
                                     "PROCEDURE-POINTER"};
  static const char* const kSign[] = {"SIGN LEADING SEPARATE", "SIGN IS TRAILING SEPARATE",
                                      "LEADING SEPARATE CHARACTER", "TRAILING",
                                      "SIGN IS LEADING", "TRAILING SEPARATE CHARACTER"};
  std::string sync = chance(45) ? (chance(70) ? " SYNC" : " SYNCHRONIZED") : "";
  switch (pick(12)) {
    case 0:
      if (chance(25)) {
        // A repeat count that names a level-78 constant.
        std::string constant = "C" + newName();
        rec_->constants.emplace_back(constant, nines(1, 12));
        return "PIC X(" + constant + ")" + sync;
      }
      return "PIC X(" + std::to_string(nines(1, 12)) + ")" + sync;
    case 10:
      noPicture = true;
      return std::string(kGnu[pick(10)]) + sync;
    case 11:
      return "PIC " + (chance(50) ? std::string("S") : "") + "9(" + std::to_string(nines(1, 18)) + ")" +
             (chance(50) ? " COMP-6" : " USAGE COMP-6");
    case 1:
      return std::string("PIC ") + kEdited[pick(10)];
    case 2:
      return "PIC N(" + std::to_string(nines(1, 5)) + ")";
    case 3: {
      std::string pic = numericPic(18, true);
      std::string s = "PIC " + pic;
      if (pic[0] == 'S' && chance(60)) s += std::string(" ") + kSign[pick(6)];
      else if (pic[0] != 'S' && chance(40)) s += chance(50) ? " BLANK WHEN ZERO" : " BLANK ZERO";
      return s;
    }
    case 4:
    case 5:
    case 6: {
      int u = pick(14);
      std::string word = kBinary[u];
      std::string pic = numericPic(18, true);
      return "PIC " + pic + " " + word + sync;
    }
    case 7:
      return "PIC X(" + std::to_string(nines(1, 8)) + ") COMP-X" + sync;
    case 8:
      noPicture = true;
      return std::string(kNoPicture[pick(8)]) + sync;
    default:
      return "PIC X" + std::string(chance(30) ? " SYNC" : "");
  }
}

inline void RecordGenerator::children(int parentNode, int level, int depth, int occursDepth,
                                      GroupUsage usage, bool allowOdo) {
  int count = 1 + pick(depth == 0 ? 7 : 4);
  int step = 1 + pick(5);
  int childLevel = level + step > 49 ? 49 : level + step;
  if (childLevel <= level) return;
  int objectNode = -1;  // the item a following sibling may redefine
  for (int k = 0; k < count; ++k) {
    GeneratedEntry e;
    e.level = childLevel;
    Node node{static_cast<int>(rec_->entries.size()), false, nodes_[parentNode].underOccurs ||
                                                                 nodes_[parentNode].hasOccurs,
              false, parentNode, false, false};
    bool group = depth < 4 && childLevel < 45 && chance(depth == 0 ? 35 : 25);
    bool redefines = objectNode >= 0 && chance(18);
    std::string name = newName();
    bool filler = !group && !redefines && chance(8);
    std::string text = std::to_string(childLevel);
    if (text.size() == 1) text = "0" + text;
    if (filler) {
      e.name = "FILLER";
      e.referable = false;
      if (chance(50)) text += " FILLER";
    } else {
      e.name = name;
      text += " " + name;
    }
    if (redefines) text += " REDEFINES " + rec_->entries[nodes_[objectNode].entry].name;
    int occurs = 0;
    bool odo = false;
    if (occursDepth < 3 && chance(group ? 35 : 12)) {
      occurs = 1 + pick(4);
      // OCCURS DEPENDING ON: once per record, at the top, outside any overlay.
      if (allowOdo && !odoUsed_ && depth == 0 && !redefines && occursDepth == 0 && chance(30)) {
        odo = true;
        odoUsed_ = true;
        if (occurs < 2) occurs = 2;
      }
    }
    GroupUsage childUsage = usage;
    if (group) {
      if (usage == GroupUsage::None && chance(30)) {
        switch (pick(6)) {
          case 0: childUsage = GroupUsage::Binary; text += " COMP"; break;
          case 1: childUsage = GroupUsage::Packed; text += " USAGE PACKED-DECIMAL"; break;
          case 2: childUsage = GroupUsage::Comp5; text += " USAGE IS COMP-5"; break;
          case 3: childUsage = GroupUsage::Float; text += " COMP-2"; break;
          case 4: childUsage = GroupUsage::SignSeparate; text += " SIGN LEADING SEPARATE"; break;
          default: childUsage = GroupUsage::Binary; text += " BINARY"; break;
        }
      }
      if (chance(8)) text += " SYNC";
    } else {
      bool noPicture = false;
      std::string clauses = elementary(usage, noPicture);
      node.pointer = clauses.find("POINTER") != std::string::npos;
      node.noPicture = noPicture;
      if (!clauses.empty()) text += " " + clauses;
      if (usage == GroupUsage::Float && chance(40)) text += " SYNC";
    }
    if (occurs > 0) {
      if (odo) {
        std::string counter = "K" + name;
        text += " OCCURS 1 TO " + std::to_string(occurs) + " TIMES DEPENDING ON " + counter;
        rec_->counters.emplace_back(counter, occurs);
      } else {
        text += " OCCURS " + std::to_string(occurs) + (chance(50) ? " TIMES" : "");
      }
      node.hasOccurs = true;
    }
    if (chance(10)) text = lowerCase(text);
    e.subscripts = 0;
    for (int p = parentNode; p >= 0; p = nodes_[p].parent)
      if (nodes_[p].hasOccurs) ++e.subscripts;
    if (occurs > 0) ++e.subscripts;
    e.text = text;
    node.group = group;
    rec_->entries.push_back(e);
    nodes_.push_back(node);
    int me = static_cast<int>(nodes_.size()) - 1;
    if (group) children(me, childLevel, depth + 1, occursDepth + (occurs > 0 ? 1 : 0), childUsage,
                        false);
    // Only an item without OCCURS and without OCCURS DEPENDING inside may be redefined.
    if (!redefines) objectNode = (occurs == 0 && !odo && e.referable) ? me : -1;
  }
}

inline void RecordGenerator::renames() {
  // 66 entries over items outside any OCCURS: from an item through itself or a later item that
  // is not one of its members.
  std::vector<int> eligible;
  for (int i = 1; i < static_cast<int>(nodes_.size()); ++i)
    if (!nodes_[i].hasOccurs && !nodes_[i].underOccurs && rec_->entries[nodes_[i].entry].referable)
      eligible.push_back(i);
  if (eligible.empty()) return;
  int n = pick(3);
  for (int r = 0; r < n; ++r) {
    int a = eligible[pick(static_cast<int>(eligible.size()))];
    int thru = -1;
    if (chance(60)) {
      std::vector<int> later;
      for (int b : eligible) {
        if (b <= a) continue;
        bool member = false;
        for (int p = nodes_[b].parent; p >= 0; p = nodes_[p].parent)
          if (p == a) member = true;
        if (!member) later.push_back(b);
      }
      if (!later.empty()) thru = later[pick(static_cast<int>(later.size()))];
    }
    // The span: from `a` to the last member of the THRU item (or of `a`).
    int last = thru >= 0 ? thru : a;
    int end = last + 1;
    while (end < static_cast<int>(nodes_.size())) {
      bool member = false;
      for (int p = nodes_[end].parent; p >= 0; p = nodes_[p].parent)
        if (p == last) member = true;
      if (!member) break;
      ++end;
    }
    bool pointer = false;
    for (int k = a; k < end; ++k) pointer = pointer || nodes_[k].pointer;
    // GnuCOBOL 3.1.2 fails to compile a program that renames one COMP-1, COMP-2 or INDEX item.
    if (pointer || (thru < 0 && nodes_[a].noPicture)) continue;
    std::string text = "66 " + newName() + " RENAMES " + rec_->entries[nodes_[a].entry].name;
    if (thru >= 0) text += " THRU " + rec_->entries[nodes_[thru].entry].name;
    GeneratedEntry e;
    e.level = 66;
    e.name = entryWords(text)[1];
    e.text = text;
    rec_->entries.push_back(e);
  }
}

inline GeneratedRecord RecordGenerator::generate(std::uint64_t seed, int tag) {
  state_ = seed * 0x2545F4914F6CDD1DULL + 1;
  tag_ = tag;
  counter_ = 0;
  odoUsed_ = false;
  GeneratedRecord rec;
  rec_ = &rec;
  nodes_.clear();
  rec.name = newName();
  GeneratedEntry root;
  root.level = 1;
  root.name = rec.name;
  root.text = "01 " + rec.name;
  rec.entries.push_back(root);
  nodes_.push_back(Node{0, false, false, true, -1, false, false});
  children(0, 1, 0, 0, GroupUsage::None, true);
  if (!odoUsed_) renames();
  rec_ = nullptr;
  return rec;
}

}  // namespace qmtest
