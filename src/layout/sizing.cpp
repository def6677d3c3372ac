#include "layout/sizing.h"

#include <string>

#include "layout/layout_context.h"
#include "runtime/bytes.h"

namespace qm::layout {

namespace sizing_detail {

// No binary item holds no digits or more than 18: the nearest size in the table.
void binaryOutOfRange(LayoutContext& ctx, LayoutEntry& item, std::int64_t digits) {
  const int bytes = digits < 1 ? 1 : 8;
  item.kind = 'B';
  item.size = bytes;
  std::string line(trimmed(item.dataName(), kWordWidth));
  line += " binary digit count out of range - size taken as ";
  line += std::to_string(bytes);
  ctx.console.display(line);
}

}  // namespace sizing_detail

bool sizeAndKeep(LayoutContext& ctx, PictureCall& call, SizingWords w, LayoutEntry& item, bool general) {
  ctx.returnCode = 0;
  PictureResult r = cobpic_analysis::analyseNoting(w.picture, kWordWidth);
  const bool unusual = r.kind >= 'a';
  if (unusual) {
    if (general) return true;
    r.kind = static_cast<char>(r.kind - 'a' + 'A');
  }
  if (sizeFromPicture(ctx, w, r, item) && !unusual)
    call.cache->keep(w.picture, w.usage, w.sync,
                     {item.kind, item.hasDigits, item.intDigits, item.decDigits, item.size});
  return false;
}

// A module of the name COBPIC other than the system's own, by name with its six parameters.
PictureResult callOtherCobpic(LayoutContext& ctx, PictureCall& call, const char* picture) {
  const bool unusual = cobpic_analysis::analyseNoting(picture, kWordWidth).kind >= 'a';
  // Every parameter is set again: the module called may have changed any of them.
  putSigned32(call.length, kWordWidth);
  std::memcpy(call.picture, picture, kWordWidth);
  call.kind = ' ';
  ctx.modules.call(call.site, call.params, std::size(call.params));
  // Its kind, in lower case when the picture holds what the general sizing takes.
  // (A kind of its own in lower case is no kind the sizing knows, as before: "?".)
  char kind = call.kind;
  if (kind >= 'a') kind = '?';
  if (unusual && kind >= 'A' && kind <= 'Z') kind = static_cast<char>(kind - 'A' + 'a');
  return {kind, getSigned32(call.integer), getSigned32(call.decimal), getSigned32(call.size)};
}

namespace {

// The entry's kind code for what the general sizing found.
char kindCode(ItemClass cls) {
  switch (cls) {
    case ItemClass::Group: return 'G';
    case ItemClass::Character: return 'C';
    case ItemClass::Numeric: return 'D';
    case ItemClass::Binary: return 'B';
    case ItemClass::Packed: return 'P';
    case ItemClass::Float: return 'F';
    case ItemClass::Index: return 'I';
    case ItemClass::Pointer: return 'A';
  }
  return 'G';
}

}  // namespace

int sizeGeneral(LayoutContext& ctx, PictureCall& call, const ConstantTable* constants, GeneralEntry& entry,
                Usage inForce, bool separateSign, LayoutEntry& item, EntryProblem* problems,
                int capacity) {
  const ItemDescription& d = entry.description;
  entry.sizedWithoutPicture = false;
  // The classic reading: the first usage word of the entry, else its group's.
  const Usage usage = d.firstUsage != Usage::Unset ? d.firstUsage : inForce;
  const bool separate = d.sign != SignPosition::Unset ? d.signSeparate : separateSign;
  bool unaligned = false;  // SYNC on an item a compiler would move, which these rules do not
  item.kind = 'G';
  item.size = 0;
  item.hasDigits = false;
  entry.usage = usage == Usage::Unset ? Usage::Display : usage;

  PictureFacts facts;
  if (d.hasPicture) {
    // COBPIC for the picture as written, in upper case (its symbols are upper case).
    char picture[kWordWidth];
    putText(picture, kWordWidth, d.picture.view());
    for (char& c : picture)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    PictureResult r = callCobpic(ctx, call, picture);
    if (r.kind >= 'a') r.kind = static_cast<char>(r.kind - 'a' + 'A');
    facts = pictureFacts(d.picture.view(), constants);
    if (r.kind == 'B' && facts.booleans > 0 && facts.national == 0 && facts.dbcs == 0) {
      // A bit string, as the original rules size it; nothing else is looked at.
      SizingWords w{picture, ' ', false};
      sizeFromPicture(ctx, w, r, item);
      entry.usage = Usage::Display;
    } else {
      const ElementarySize s = elementarySize(LayoutRules::Classic, d, &facts, usage, separate);
      entry.usage = s.usage;
      item.kind = kindCode(s.cls);
      item.size = s.size;
      if (s.cls == ItemClass::Character && s.usage == Usage::Display && facts.scaling == 0 &&
          facts.repeatName.empty())
        item.size = r.size;  // COBPIC's count, as the original rules take it
      if (s.cls == ItemClass::Numeric || s.cls == ItemClass::Binary || s.cls == ItemClass::Packed) {
        if (facts.numeric()) {
          item.hasDigits = true;
          item.intDigits = static_cast<std::int32_t>(facts.integerNines);
          item.decDigits = static_cast<std::int32_t>(facts.decimalNines);
        }
        const std::int64_t digits = facts.nines;
        if (s.cls == ItemClass::Binary && facts.numeric() &&
            (usage == Usage::Binary || usage == Usage::Comp5)) {
          // COMP by the original rules, whatever the binary usage's name.
          if (d.sync) {
            item.kind = 'S';
            item.size = digits > 9 ? 8 : 4;
          } else if (digits < 1 || digits > 18) {
            sizing_detail::binaryOutOfRange(ctx, item, digits);
          }
        } else if (d.sync && s.alignment > 0) {
          unaligned = true;
        }
      } else if (d.sync && s.alignment > 0) {
        unaligned = true;  // COMP-X on PIC X(n) and the like
      }
    }
  } else {
    const ElementarySize s = elementarySize(LayoutRules::Classic, d, nullptr, usage, separate);
    if (s.cls != ItemClass::Group) {
      item.kind = kindCode(s.cls);
      item.size = s.size;
      entry.usage = s.usage;
      unaligned = d.sync && s.alignment > 0;
      entry.sizedWithoutPicture = true;
    }
  }
  int n = entryProblems(LayoutRules::Classic, d, d.hasPicture ? &facts : nullptr, problems, capacity);
  // The original rules move only binary items for SYNC; a compiler would move this one too.
  if (unaligned && n < capacity)
    problems[n++].text = "SYNC ON A " + std::string(usageName(entry.usage)) +
                         " ITEM NOT APPLIED BY THE CLASSIC RULES, NO SLACK BYTES";
  return n;
}

}  // namespace qm::layout
