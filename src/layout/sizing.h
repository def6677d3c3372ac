// Item sizing: an entry's kind, storage size and digit counts from its PICTURE and USAGE.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>

#include "layout/layout_context.h"
#include "layout/cobpic.h"
#include "layout/keywords.h"
#include "layout/cobpic_analysis.h"
#include "layout/layout_table.h"
#include "layout/picture_cache.h"
#include "runtime/bytes.h"
#include "runtime/modules.h"

namespace qm::layout {

// The words of one sentence, each the first 30 characters of an entry's text. Word 1 is the
// level number. A word beyond the last is spaces.
struct StatementWords {
  const char** words = nullptr;  // room for every entry of a batch, filled by the builder
  int count = 0;

  // The first word (1-based) of each keyword the builder looks for, 0 when the sentence has
  // none; noted as the words are stored.
  // Of COPY and SYNC only whether there is one: fewer values for the loop that notes them.
  bool copy = false;     // COPY, COPYIDMS or COPYDDS
  int picture = 0;       // PICTURE or PIC
  char usageKind = ' ';  // of the first COMPUTATIONAL, COMP, COMPUTATIONAL-3 or COMP-3: "B"
                         // binary, "P" packed
  bool sync = false;     // SYNCHRONISED, SYNCHRONIZED or SYNC
  bool extended = false; // a word of the general sizing (Keyword::Extended)
  int occurs = 0;
  int depending = 0;
  int redefines = 0;

  explicit StatementWords(const char** storage) : words(storage) {}

  // Word i, whose first four characters `head` may begin a keyword: noted if it is one.
  [[gnu::always_inline]] void note(const char* w, std::uint32_t head, int i) {
    const Keyword k = keywordOf(w, head);
    switch (k) {
      case Keyword::None: break;
      case Keyword::Copy: copy = true; break;
      case Keyword::Picture: first(picture, i); break;
      case Keyword::Binary:
      case Keyword::Packed:
        if (usageKind == ' ') usageKind = k == Keyword::Binary ? 'B' : 'P';
        break;
      case Keyword::Sync: sync = true; break;
      case Keyword::Occurs: first(occurs, i); break;
      case Keyword::Depending: first(depending, i); break;
      case Keyword::Redefines: first(redefines, i); break;
      case Keyword::Extended: extended = true; break;
    }
  }

  // The words after the last that a clause may name (OCCURS m TO n is the furthest, three on
  // from its keyword): the builder stores them as kBlankWord after the sentence's words.
  static constexpr int kBlankAfter = 3;
  // 1-based, i from 1 to count + kBlankAfter: every word a clause names lies within three of a
  // word of the sentence, so no test is needed.
  const char* word(int i) const { return words[i - 1]; }
  // Inline, as the first character decides most tests; the keyword's length is taken only
  // after it. In any case.
  bool is(int i, const char* keyword) const {
    const char* w = word(i);
    if (keyword[0] != '\0' && (w[0] & 0xDF) != keyword[0]) return false;
    return isKeywordAnyCase(w, keyword);
  }
  [[gnu::noinline]] static bool isKeywordAnyCase(const char* w, const char* keyword) {
    return isWord(w, kWordWidth, keyword) ||
           qm::sameWordAnyCase(trimmed(w, kWordWidth), std::string_view(keyword));
  }

  static constexpr char kBlankWord[kWordWidth + 1] = "                              ";

 private:
  static void first(int& at, int i) {
    if (at == 0) at = i;
  }
};

// What item sizing reads of a sentence, noted as its words are collected; small enough to
// pass in registers.
struct SizingWords {
  const char* picture;  // the 30-character picture word; null without PICTURE or PIC (a group)
  char usage;           // of the first COMP-like word: "B" binary, "P" packed, " " none
  bool sync;            // SYNCHRONISED, SYNCHRONIZED or SYNC anywhere
};

// COBPIC's six parameters, in the byte layout of its call, and the list of them: made once by
// the builder and filled for each picture, so that nothing is built per call.
struct PictureCall {
  unsigned char length[4];
  char picture[kWordWidth];
  char kind;
  unsigned char integer[4], decimal[4], size[4];
  void* params[6];
  ModuleSite site{"COBPIC"};
  // The analyses met so far, for the system's own analyser; null: every picture analysed (the
  // run's fast paths are off).
  PictureCache* cache = nullptr;

  PictureCall() : params{length, picture, &kind, integer, decimal, size} {}
  PictureCall(const PictureCall&) = delete;  // the list points into this one
  PictureCall& operator=(const PictureCall&) = delete;
};

namespace sizing_detail {
// Bytes of a binary item by its number of digits, 1 to 18, two characters each.
inline constexpr char kDigitTable[] = "010102020303040404050506060607070808";
// A binary item of no digits or more than 18: sized and reported on the console.
void binaryOutOfRange(LayoutContext& ctx, LayoutEntry& item, std::int64_t digits);
}  // namespace sizing_detail

// The kind, size and digit counts of the entry from COBPIC's results for its picture. Returns
// false when the result was reported on the console (a binary item of no digits or more than
// 18).
inline bool sizeFromPicture(LayoutContext& ctx, SizingWords w, const PictureResult& r, LayoutEntry& item) {
  const char kind = r.kind;
  const std::int32_t intDigits = r.integerDigits;
  const std::int32_t decDigits = r.decimalDigits;
  const std::int64_t pictureSize = r.size;

  switch (kind) {
    case 'C':
    case 'E':
      item.kind = 'C';
      item.size = pictureSize;
      return true;
    case 'B':
      item.kind = 'B';
      item.size = pictureSize / 8;
      item.hasDigits = true;  // shown as 17 and 00
      item.intDigits = 17;
      item.decDigits = 0;
      return true;
    default:
      break;
  }
  item.hasDigits = true;
  item.intDigits = intDigits;
  item.decDigits = decDigits;
  const std::int64_t digits = std::int64_t{intDigits} + decDigits;
  if (w.usage == 'B') {
    if (w.sync) {
      item.kind = 'S';
      item.size = digits > 9 ? 8 : 4;
    } else if (digits >= 1 && digits <= 18) {
      using sizing_detail::kDigitTable;
      item.kind = 'B';
      item.size = (kDigitTable[2 * (digits - 1)] - '0') * 10 + (kDigitTable[2 * (digits - 1) + 1] - '0');
    } else {
      sizing_detail::binaryOutOfRange(ctx, item, digits);
      return false;
    }
  } else if (w.usage == 'P') {
    item.kind = 'P';
    item.size = (digits + 2) / 2;
  } else {
    item.kind = 'D';
    item.size = pictureSize;
  }
  return true;
}

// COBPIC called for a 30-character picture: in place when the name finds the system's own
// analyser (inline, the field's length known: the same results and return code as through its
// six parameters, without their bytes), else by name with its six parameters. The kind comes
// in lower case where cobpic_analysis::analyseNoting puts it so (for a module of another name:
// the same test made on the string).
PictureResult callOtherCobpic(LayoutContext& ctx, PictureCall& call, const char* picture);
inline PictureResult callCobpic(LayoutContext& ctx, PictureCall& call, const char* picture) {
  if (ctx.modules.moduleOf(call.site) == &cobpicModule) [[likely]] {
    ctx.returnCode = 0;
    return cobpic_analysis::analyseNoting(picture, kWordWidth);
  }
  return callOtherCobpic(ctx, call, picture);
}

// sizeItem for a picture the cache does not hold: sized as sizeItem sizes it, and kept.
bool sizeAndKeep(LayoutContext& ctx, PictureCall& call, SizingWords w, LayoutEntry& item, bool general);

// Sets the kind, size and digit counts of the entry (whose DataName is set), calling COBPIC
// by name for its picture. A result that cannot be right is reported on the console. Inline
// in the builder, which sizes every entry. Returns true, without sizing the entry, when the
// picture holds what the original rules count otherwise than a compiler (see analyseNoting)
// and `general` is set: the general sizing takes the entry then.
[[gnu::always_inline]] inline bool sizeItem(LayoutContext& ctx, PictureCall& call, SizingWords w, LayoutEntry& item,
                                             bool general) {
  if (w.picture == nullptr) {  // a group: sized by the structure layout
    item.kind = 'G';
    return false;
  }
  if (call.cache && ctx.modules.moduleOf(call.site) == &cobpicModule) [[likely]] {
    // The system's analyser keeps no state: a picture sized before is sized the same again.
    if (const SizedPicture* c = call.cache->find(w.picture, w.usage, w.sync)) [[likely]] {
      ctx.returnCode = 0;
      item.kind = c->kind;
      item.size = c->size;
      item.hasDigits = c->hasDigits;
      item.intDigits = c->intDigits;
      item.decDigits = c->decDigits;
      return false;
    }
    return sizeAndKeep(ctx, call, w, item, general);
  }
  PictureResult r = callCobpic(ctx, call, w.picture);
  if (r.kind >= 'a') [[unlikely]] {  // see analyseNoting
    if (general) return true;
    r.kind = static_cast<char>(r.kind - 'a' + 'A');
  }
  sizeFromPicture(ctx, w, r, item);
  return false;
}

// The general sizing of an entry under the classic rules: what the original rules define
// is sized as they define it, every other usage, picture symbol and clause as `--rules mf`
// sizes it. `words` are the entry's words (trimmed), `inForce` the usage and `separateSign`
// the SIGN SEPARATE of the groups around it. The problems found go to `problems` (at most
// `capacity`); returns how many.
struct GeneralEntry {
  ItemDescription description;
  bool sizedWithoutPicture = false;  // an item of a usage that needs no PICTURE (COMP-1 ...)
  Usage usage = Usage::Display;      // the usage it is stored by
};
int sizeGeneral(LayoutContext& ctx, PictureCall& call, const ConstantTable* constants, GeneralEntry& entry,
                Usage inForce, bool separateSign, LayoutEntry& item, EntryProblem* problems,
                int capacity);

}  // namespace qm::layout
