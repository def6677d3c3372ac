#include "data/record_model.h"

#include <algorithm>

#include "data/record_plan.h"
#include "layout/dialect_rules.h"
#include "layout/layout_table.h"
#include "layout/record_notes.h"
#include "runtime/bytes.h"

namespace qm::data {

int DataRecord::find(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<int>(i);
  return -1;
}

NumericPicture numericPicture(std::string_view picture) {
  NumericPicture out;
  int nines = 0, afterPoint = 0, pLeft = 0, pRight = 0;
  bool point = false;
  char last = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    char c = picture[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int count = 1;
    if (c == '(') {
      // A repeat factor applies to the symbol before it, which has counted once already.
      long long factor = 0;
      std::size_t j = i + 1;
      for (; j < picture.size() && picture[j] != ')'; ++j)
        if (picture[j] >= '0' && picture[j] <= '9' && factor < 1'000'000)
          factor = factor * 10 + (picture[j] - '0');
      i = j;
      c = last;
      count = static_cast<int>(factor > 0 ? factor - 1 : 0);
    } else {
      last = c;
    }
    switch (c) {
      case '9':
        nines += count;
        if (point) afterPoint += count;
        break;
      case 'S': out.isSigned = true; break;
      case 'V': point = true; break;
      case 'P':
        if (nines == 0) pLeft += count;
        else pRight += count;
        break;
      default: break;
    }
  }
  out.digits = nines;
  if (pLeft > 0) out.scale = pLeft + nines;
  else if (pRight > 0) out.scale = -pRight;
  else out.scale = afterPoint;
  return out;
}

namespace {

// Positions of a PICTURE that hold a character of the given symbol (N, G), repeats applied.
std::int64_t symbolPositions(std::string_view picture, char symbol) {
  std::int64_t n = 0;
  char last = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    char c = picture[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '(') {
      std::int64_t factor = 0;
      std::size_t j = i + 1;
      for (; j < picture.size() && picture[j] != ')'; ++j)
        if (picture[j] >= '0' && picture[j] <= '9' && factor < 1'000'000'000)
          factor = factor * 10 + (picture[j] - '0');
      i = j;
      if (last == symbol && factor > 0) n += factor - 1;
      continue;
    }
    last = c;
    if (c == symbol) ++n;
  }
  return n;
}

// The storage size that the reader's form of an item implies, or -1 where any size will do.
std::int64_t expectedSize(const DataField& f) {
  switch (f.kind) {
    case FieldKind::Zoned:
      return f.digits + (f.sign == SignForm::LeadingSeparate || f.sign == SignForm::TrailingSeparate);
    case FieldKind::Packed: return f.digits / 2 + 1;
    case FieldKind::Float: return 4;
    case FieldKind::Double: return 8;
    case FieldKind::National: return 2 * symbolPositions(f.picture, 'N');
    case FieldKind::Dbcs: return 2 * symbolPositions(f.picture, 'G');
    case FieldKind::Binary: return -1;
    default: return -1;
  }
}

}  // namespace

void buildRecord(const layout::LayoutTable& table, const RecordLayout* layout, bool exact,
                 StorageConventions conventions, DataRecord& out) {
  out.fields.clear();
  out.problems.clear();
  const int n = table.itemCount;
  out.name = n > 0 ? std::string(trimmed(table.entries[0].dataName(), layout::kWordWidth)) : "";
  out.size = n > 0 ? table.entries[0].size : 0;
  if (!layout) {
    out.problems.push_back("the record has more entries than the layout builder holds (" +
                           std::to_string(layout::kMaxItems) + "): its layout is not complete");
    return;
  }
  if (!exact) out.problems.push_back("its sizes reached the layout builder's limit");
  if (out.size <= 0) out.problems.push_back("it holds no bytes");
  if (out.size > kLargestRecord)
    out.problems.push_back("it is " + std::to_string(out.size) + " bytes long, more than the " +
                           std::to_string(kLargestRecord) + " that the reader holds");
  const bool mainframe = conventions == StorageConventions::Mainframe;
  out.fields.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const ItemDescription& d = layout->item(i);
    const ItemPlacement& p = layout->placement(i);
    DataField& f = out.fields[static_cast<std::size_t>(i)];
    f.name = std::string(d.name.view());
    f.filler = f.name == "FILLER" || f.name.empty();
    if (f.name.empty()) f.name = "FILLER";
    if (d.hasPicture) f.picture = std::string(d.picture.view());
    f.usage = std::string(usageName(p.usage));
    f.level = d.level;
    f.parent = i == 0 ? -1 : p.parent;
    f.end = i + 1;
    f.offset = p.offset;
    f.size = p.size;
    f.occurs = d.occursMax;
    f.occursMin = d.occursMin;
    f.redefines = d.redefines.empty() ? -1 : table.entries[i].object;
    if (!d.dependingOn.empty()) {
      for (int j = i - 1; j >= 0 && f.dependingOn < 0; --j)
        if (layout->item(j).name.view() == d.dependingOn.view()) f.dependingOn = j;
      if (f.dependingOn < 0)
        out.problems.push_back(f.name + " OCCURS DEPENDING ON " +
                               std::string(d.dependingOn.view()) +
                               ": no item of that name stands before it");
    }
    const NumericPicture np = numericPicture(f.picture);
    switch (p.cls) {
      case ItemClass::Group:
        f.kind = d.level == 66 ? FieldKind::Renames : FieldKind::Group;
        break;
      case ItemClass::Character:
        // GnuCOBOL 3.1.2 stores a national item as text of the code page, one byte a
        // character in its two bytes a position ("handling of USAGE NATIONAL is unfinished");
        // the mainframe stores UTF-16.
        if (symbolPositions(f.picture, 'N') > 0) f.kind = mainframe ? FieldKind::National : FieldKind::Text;
        else if (symbolPositions(f.picture, 'G') > 0) f.kind = FieldKind::Dbcs;
        else f.kind = FieldKind::Text;
        break;
      case ItemClass::Numeric: {
        f.kind = FieldKind::Zoned;
        if (np.isSigned) {
          f.sign = SignForm::Trailing;
          // The SIGN clause in force: the item's own, else the nearest group's.
          for (int a = i; a >= 0; a = a == 0 ? -1 : layout->placement(a).parent) {
            const ItemDescription& s = layout->item(a);
            if (s.sign == SignPosition::Unset) continue;
            const bool leading = s.sign == SignPosition::Leading;
            f.sign = s.signSeparate ? (leading ? SignForm::LeadingSeparate : SignForm::TrailingSeparate)
                                    : (leading ? SignForm::Leading : SignForm::Trailing);
            break;
          }
        }
        break;
      }
      case ItemClass::Binary:
        f.kind = FieldKind::Binary;
        // COMP-5 is the machine's own order: big-endian on the mainframe, little-endian on
        // the machines GnuCOBOL runs on; every other binary usage is big-endian.
        f.bigEndian = mainframe || p.usage != Usage::Comp5;
        break;
      case ItemClass::Packed: f.kind = FieldKind::Packed; break;
      case ItemClass::Float:
        f.kind = p.size == 4 ? FieldKind::Float : FieldKind::Double;
        f.hexFloat = mainframe;
        f.bigEndian = mainframe;
        break;
      case ItemClass::Index:
        f.kind = FieldKind::Index;
        f.bigEndian = mainframe;
        break;
      case ItemClass::Pointer:
        f.kind = FieldKind::Pointer;
        f.bigEndian = mainframe;
        break;
      default:
        out.problems.push_back(f.name + ": its usage is one the data reader does not read");
        break;
    }
    if (f.kind == FieldKind::Zoned || f.kind == FieldKind::Packed || f.kind == FieldKind::Binary) {
      f.digits = np.digits;
      f.scale = np.scale;
      f.isSigned = np.isSigned && p.usage != Usage::CompX;
    }
    if (f.kind == FieldKind::Index) f.isSigned = true;
  }
  // Subtree ends, from the parents.
  for (int i = n - 1; i > 0; --i) {
    DataField& f = out.fields[static_cast<std::size_t>(i)];
    if (f.parent >= 0 && f.parent < n) {
      int& e = out.fields[static_cast<std::size_t>(f.parent)].end;
      e = std::max(e, f.end);
    }
  }
  // An item the rules give no room, or another size than its storage form has, would put every
  // value after it at a wrong offset: such a record is not read.
  for (const DataField& f : out.fields) {
    if (!f.elementary() || f.kind == FieldKind::Renames) continue;
    if (f.size <= 0) {
      out.problems.push_back(f.name + " (PIC " + f.picture + " " + f.usage +
                             ") has no storage size under these rules");
      continue;
    }
    const std::int64_t expected = expectedSize(f);
    if (expected >= 0 && expected != f.size)
      out.problems.push_back(f.name + " (PIC " + f.picture + " " + f.usage + ") is " +
                             std::to_string(f.size) + " bytes under these rules, but its storage "
                             "form takes " + std::to_string(expected));
    if (f.kind == FieldKind::Binary && f.size > 8)
      out.problems.push_back(f.name + " is a binary item of " + std::to_string(f.size) +
                             " bytes: more than 8 are not read");
  }
  // OCCURS DEPENDING ON: read for a table that no other OCCURS encloses, whose count stands
  // before it.
  for (int i = 0; i < n; ++i) {
    const DataField& f = out.fields[static_cast<std::size_t>(i)];
    if (f.dependingOn < 0) continue;
    for (int a = f.parent; a >= 0; a = out.fields[static_cast<std::size_t>(a)].parent)
      if (out.fields[static_cast<std::size_t>(a)].occurs > 0) {
        out.problems.push_back(f.name + ": an OCCURS DEPENDING ON inside another OCCURS is not "
                               "read");
        break;
      }
    const DataField& count = out.fields[static_cast<std::size_t>(f.dependingOn)];
    if (!count.numeric())
      out.problems.push_back(f.name + " OCCURS DEPENDING ON " + count.name +
                             ": the count is not a numeric item");
    else if (count.offset >= f.offset)
      out.problems.push_back(f.name + " OCCURS DEPENDING ON " + count.name +
                             ": the count does not stand before the table");
    for (int a = f.dependingOn; a >= 0; a = out.fields[static_cast<std::size_t>(a)].parent)
      if (out.fields[static_cast<std::size_t>(a)].occurs > 0) {
        out.problems.push_back(f.name + " OCCURS DEPENDING ON " + count.name +
                               ": a count inside a table is not read");
        break;
      }
  }
}

void RecordCapture::structureLaidOut(const layout::LayoutTable& table, const RecordLayout* layout,
                                     bool exact, const layout::RecordNotes& notes) {
  if (table.itemCount == 0) return;
  const std::string name(trimmed(table.entries[0].dataName(), layout::kWordWidth));
  names_.push_back(name);
  if (found_ || (!wanted_.empty() && !sameName(name, wanted_))) return;
  found_ = true;
  buildRecord(table, layout, exact, conventions_, record_);
  // A record that lost text, or holds an entry the rules could only guess at, would be read at
  // offsets that are not the file's.
  for (int i = 0; i < notes.count(); ++i)
    record_.problems.push_back("it is incomplete: " + notes.note(i).reason);
  if (notes.more() > 0)
    record_.problems.push_back("it is incomplete for " + std::to_string(notes.more()) +
                               " further reasons");
  record_.rules = rules_;
}

}  // namespace qm::data
