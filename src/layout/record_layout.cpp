// RecordLayout: the entries of one 01-level structure nested and laid out under the compiler
// rules (the sources of each rule are named at the top of dialect_rules.cpp).
#include "layout/dialect_rules.h"

#include <algorithm>
#include <cstring>

namespace qm {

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
    alignment_[i] = 0;
    renamesFound_[i] = false;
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

int RecordLayout::subtreeEnd(int i) const {
  int end = i + 1;
  while (end < count_) {
    bool inside = false;
    for (int a = places_[end].parent; a >= 0 && !inside; a = places_[a].parent) inside = a == i;
    if (!inside) break;
    ++end;
  }
  return end;
}

void RecordLayout::layOut(LayoutRules rules) {
  rules_ = rules;
  resolve();
  if (count_ == 0) return;
  syncAll_ = rules_ == LayoutRules::Ibm && items_[0].sync && !elementary_[0];
  occursAlign_ = 0;
  lastElementary_ = -1;
  exact_ = true;
  places_[0].offset = 0;
  computeSize(0);
  for (int i = 1; i < count_; ++i)
    if (items_[i].level == 66) layOutRenames(i);
}

std::int64_t RecordLayout::elementarySizeOf(int i) {
  const ItemDescription& d = items_[i];
  ItemPlacement& p = places_[i];
  bool separate = false;
  // The SIGN clause in force: the item's own, else the nearest group's.
  for (int a = i; a >= 0; a = places_[a].parent)
    if (items_[a].sign != SignPosition::Unset) {
      separate = items_[a].signSeparate;
      break;
    }
  PictureFacts f;
  if (d.hasPicture) f = pictureFacts(d.picture.view(), constants_);
  const ElementarySize s = elementarySize(rules_, d, d.hasPicture ? &f : nullptr, p.usage, separate);
  p.cls = s.cls;
  p.usage = s.usage;
  const bool sync = d.sync || syncAll_;
  alignment_[i] = sync ? s.alignment : 0;
  return s.size;
}

std::int64_t RecordLayout::alignmentOf(int i) const {
  if (elementary_[i]) return alignment_[i];
  if (!items_[i].sync || rules_ == LayoutRules::Ibm) return 0;
  // GnuCOBOL: a group with SYNC is aligned by the usage in force on it, as one item of its own
  // size; its members keep the positions they had before the group moved.
  const ItemPlacement& p = places_[i];
  switch (p.usage) {
    case Usage::Binary:
    case Usage::Comp5:
    case Usage::CompX:
    case Usage::Float:
    case Usage::Double:
      return p.size == 2 || p.size == 4 || p.size == 8 || p.size == 16 ? p.size : 0;
    case Usage::Index: return 4;
    case Usage::Pointer: return 8;
    default: return 0;
  }
}

// ibm: the boundary item i must start on: its own, or for a group that of its first
// elementary item (the slack bytes stand before the group).
std::int64_t RecordLayout::leadAlignment(int i) {
  int e = i;
  while (!elementary_[e]) {
    int c = firstChild_[e];
    while (c >= 0 && items_[c].level == 66) c = nextSibling_[c];
    if (c < 0) return 0;
    e = c;
  }
  elementarySizeOf(e);
  return alignment_[e];
}

// ibm: the largest boundary of the synchronised elementary items inside group g (sized by
// then).
std::int64_t RecordLayout::widestSyncAlignment(int g) const {
  std::int64_t widest = 0;
  const int end = subtreeEnd(g);
  for (int k = g + 1; k < end; ++k)
    if (elementary_[k]) widest = std::max(widest, alignment_[k]);
  return widest;
}

int RecordLayout::findRedefinesObject(int i) const {
  if (items_[i].redefines.empty() || places_[i].parent < 0) return -1;
  int found = -1;
  for (int c = firstChild_[places_[i].parent]; c >= 0 && c != i; c = nextSibling_[c])
    if (items_[c].level != 66 && sameWordAnyCase(items_[c].name.view(), items_[i].redefines.view()))
      found = c;
  return found;
}

std::int64_t RecordLayout::computeSize(int f) {
  ItemPlacement& pf = places_[f];
  if (elementary_[f]) {
    pf.size = elementarySizeOf(f);
    lastElementary_ = f;
    return pf.size;
  }
  pf.cls = ItemClass::Group;
  occursAlign_ = 0;
  const bool ibm = rules_ == LayoutRules::Ibm;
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
    } else if (ibm) {
      // The slack bytes go before the item, or before the group it begins, so that the
      // group's members are laid out where they will stay.
      pc.offset = add(pf.offset, size);
      const std::int64_t align = leadAlignment(c);
      if (align > 1) {
        const std::int64_t r = pc.offset % align;
        if (r != 0) {
          pc.slack = align - r;
          pc.offset = add(pc.offset, pc.slack);
          size = add(size, pc.slack);
        }
      }
      size = add(size, mul(computeSize(c), times));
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
  if (ibm) {
    // A table entry holding synchronised items is rounded up, at the end of each occurrence,
    // to the largest boundary among them.
    if (items_[f].occursMax > 0) {
      const std::int64_t widest = widestSyncAlignment(f);
      if (widest > 1 && size % widest != 0) {
        pf.slackAfter = widest - size % widest;
        size = add(size, pf.slackAfter);
      }
    }
  } else if (items_[f].occursMax > 1 && occursAlign_ > 0 && size % occursAlign_ != 0) {
    // GnuCOBOL: a repeated group is rounded up to the widest boundary met since the last group
    // began; the padding goes before the last elementary item sized.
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
    if (items_[i].level == 66 || !sameWordAnyCase(items_[i].name.view(), name.view())) continue;
    if (qualifier.empty()) return i;
    for (int a = places_[i].parent; a >= 0; a = places_[a].parent)
      if (sameWordAnyCase(items_[a].name.view(), qualifier.view())) return i;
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
  renamesFound_[i] = true;
  p.offset = places_[from].offset;
  if (d.renamesThru.empty()) {
    p.cls = places_[from].cls;
    p.usage = places_[from].usage;
    p.size = places_[from].size;
    return;
  }
  int thru = findNamed(d.renamesThru, d.renamesThruQualifier);
  if (thru < 0) {
    renamesFound_[i] = false;  // reported; size 0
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
