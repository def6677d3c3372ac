#include "layout/structure_layout.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qm::layout {

namespace {

// Level numbers are two digits and strictly increase along a chain of nested groups, so no
// structure nests deeper than this.
constexpr int kMaxDepth = 101;

class Layouter {
 public:
  Layouter(LayoutTable& table, OccursPlacement placement)
      : t_(table), e_(table.entries), oneByOne_(placement == OccursPlacement::OneByOne) {}

  bool run(bool texts) {
    if (oneByOne_ || !inOnePass()) {
      if (!oneByOne_) restart();
      resolve();
      next_ = 1;
      depth_ = 0;
      for (int i = 0; i < t_.itemCount;) i = item(i);
    }
    if (texts) writeTexts();
    return !saturated_;
  }

 private:
  struct Frame {
    int level;
    int index;
    std::int64_t start;
    std::int64_t maxEnd;
    std::int64_t outerMaxEnd;  // one pass, OCCURS group: maxEnd from before its members
  };

  std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t v = a + b;  // both within [0, kValueLimit]: no overflow
    if (v >= kValueLimit) {
      saturated_ = true;
      return kValueLimit;
    }
    return v;
  }
  std::int64_t mul(std::int64_t a, std::int64_t b) {
    if (a == 0 || b == 0) return 0;
    if (a > kValueLimit / b) {
      saturated_ = true;
      return kValueLimit;
    }
    return add(a * b, 0);
  }

  // The usual structure in one pass over the entries, in their order: a group opens where it
  // stands and closes at the first later entry whose level is not greater, so its members
  // need not be found first. An OCCURS group of several occurrences lays out its first one
  // and moves the others' results into place when it closes, which is right while nothing
  // inside it overlays a place outside it. When something does, returns false, and run()
  // lays the structure out again from the start, occurrence by occurrence where needed.
  bool inOnePass() {
    const int n = t_.itemCount;
    std::int64_t next = 1;
    int depth = 0;
    int innerLevel = INT_MIN;  // the level of the innermost open group, at hand
    for (int j = 0; j < n; ++j) {
      LayoutEntry& x = e_[j];
      while (innerLevel >= x.level) {
        --depth;
        next = closeGroup(stack_[depth], j, next, depth);
        innerLevel = depth > 0 ? stack_[depth - 1].level : INT_MIN;
      }
      x.closed = true;
      x.object = -1;
      if (x.redefines) {
        x.object = objectOf(j);
        // The open groups that do not hold the object: only groups are on the stack.
        for (int k = depth - 1; x.object >= 0 && k >= 0 && stack_[k].index >= x.object; --k) {
          LayoutEntry& g = e_[stack_[k].index];
          if (g.occurs > 0) {
            g.closed = false;
            if (g.occurs > 1) return false;
          }
        }
      }
      if (x.kind != 'G') {
        elementary(x, next);
        continue;
      }
      if (depth == kMaxDepth) return false;  // cannot happen with two-digit levels
      Frame& f = stack_[depth++];
      openGroup(f, j, next);
      innerLevel = x.level;
      if (x.occurs > 1) {
        f.outerMaxEnd = f.maxEnd;
        f.maxEnd = 0;
      }
    }
    while (depth > 0) {
      --depth;
      next = closeGroup(stack_[depth], n, next, depth);
    }
    return true;
  }

  // The end of group f at entry `end` in the one pass, `depth` groups still open around it;
  // returns the position after it. An OCCURS group's later occurrences are moved into place
  // first; the rest is endGroup(), as group() ends a group.
  std::int64_t closeGroup(Frame& f, int end, std::int64_t next, int depth) {
    LayoutEntry& x = e_[f.index];
    x.memberEnd = end;
    const std::int64_t n = x.occurs;
    if (n > 1) {
      const std::int64_t shift = mul(n - 1, next - f.start);
      std::int64_t reach = f.maxEnd;
      if (shift > 0) {
        next = add(next, shift);
        for (int m = f.index + 1; m < end; ++m) e_[m].currentStart = add(e_[m].currentStart, shift);
        if (reach > 0) reach = add(reach, shift);
      }
      f.maxEnd = std::max(f.outerMaxEnd, reach);
    }
    endGroup(f, next, depth - 1);
    return next;
  }

  // Group g begins at `next` in frame f: a REDEFINES group at its object, the furthest
  // position so far kept in the frame.
  void openGroup(Frame& f, int g, std::int64_t& next) {
    LayoutEntry& x = e_[g];
    // Each group starts its own furthest position: one left by an earlier group at the same
    // depth must not move this one.
    f = Frame{x.level, g, 0, 0, 0};
    if (x.redefines) {
      f.maxEnd = next;
      if (x.object >= 0) next = e_[x.object].currentStart;
    }
    f.start = next;
    x.currentStart = next;
    if (!x.placed) {
      x.firstStart = next;
      x.placed = true;
    }
  }

  // The group of frame f ends at `next`, after its members: its size, where the layout goes
  // on, and the furthest position of the group around it (frame `outer`, if not negative).
  void endGroup(Frame& f, std::int64_t& next, int outer) {
    LayoutEntry& x = e_[f.index];
    // A group spans all of its members, also when the last of them is a shorter REDEFINES,
    // and a group without members has size 0.
    std::int64_t size = next - f.start;
    if (x.occurs > 0) size /= x.occurs;
    x.size = size;
    // A REDEFINES group: the layout goes on after the larger of it and what it overlays.
    if (x.redefines) next = f.maxEnd = std::max(next, f.maxEnd);
    if (outer >= 0) stack_[outer].maxEnd = std::max(stack_[outer].maxEnd, f.maxEnd);
  }

  // The entries as they were before inOnePass() gave up: nothing placed, no slack found.
  void restart() {
    for (int i = 0; i < t_.itemCount; ++i) {
      LayoutEntry& x = e_[i];
      x.firstStart = x.currentStart = x.slack = 0;
      x.placed = false;
    }
    saturated_ = false;
  }

  // The static part of the layout, in one pass: each REDEFINES object, each group's members,
  // and which OCCURS groups keep all their REDEFINES inside.
  void resolve() {
    const int n = t_.itemCount;
    // The items still open, outermost first: the ones item j is a member of, once those whose
    // level is not below j's are closed. memberEnd is the first later item whose level is not
    // greater.
    int open[kMaxItems];
    int openLevel[kMaxItems];  // their levels, at hand
    int top = 0;
    for (int j = 0; j < n; ++j) {
      LayoutEntry& x = e_[j];
      while (top > 0 && openLevel[top - 1] >= x.level) e_[open[--top]].memberEnd = j;
      x.closed = true;
      x.object = -1;
      if (x.redefines) {
        x.object = objectOf(j);
        // An OCCURS group that does not hold the object overlays a place outside itself.
        for (int k = top - 1; x.object >= 0 && k >= 0 && open[k] >= x.object; --k) {
          LayoutEntry& g = e_[open[k]];
          if (g.kind == 'G' && g.occurs > 0) g.closed = false;
        }
      }
      open[top] = j;
      openLevel[top++] = x.level;
    }
    while (top > 0) e_[open[--top]].memberEnd = n;
  }

  // The nearest preceding item of that name at the same level; failing that, the first
  // preceding item of that name; -1 when there is none. Only an item already placed can be
  // overlaid. Names written in the same case are compared first, then in any case.
  int objectOf(int i) const {
    const LayoutEntry& x = e_[i];
    const char* name = x.text + field::ObjectName;
    for (int j = i - 1; j >= 0; --j)
      if (e_[j].level == x.level && std::memcmp(e_[j].dataName(), name, kWordWidth) == 0) return j;
    for (int j = 0; j < i; ++j)
      if (std::memcmp(e_[j].dataName(), name, kWordWidth) == 0) return j;
    return objectInAnyCase(i);
  }
  [[gnu::noinline]] int objectInAnyCase(int i) const {
    const LayoutEntry& x = e_[i];
    const std::string_view name(x.text + field::ObjectName, kWordWidth);
    const auto same = [&](int j) { return sameWordAnyCase(std::string_view(e_[j].dataName(), kWordWidth), name); };
    for (int j = i - 1; j >= 0; --j)
      if (e_[j].level == x.level && same(j)) return j;
    for (int j = 0; j < i; ++j)
      if (same(j)) return j;
    return -1;
  }

  // Lays out item i (with its members, when it is a group); returns the index after it.
  int item(int i) {
    if (e_[i].kind != 'G') {
      elementary(e_[i], next_);
      return i + 1;
    }
    group(i);
    return e_[i].memberEnd;
  }

  void members(int g) {
    for (int i = g + 1; i < e_[g].memberEnd;) i = item(i);
  }

  void group(int g) {
    LayoutEntry& x = e_[g];
    if (depth_ >= kMaxDepth) {  // cannot happen with two-digit levels; never overrun the stack
      x.currentStart = next_;
      if (!x.placed) x.firstStart = next_, x.placed = true;
      x.size = 0;
      return;
    }
    Frame& f = stack_[depth_++];
    openGroup(f, g, next_);
    if (x.occurs > 0)
      occurrences(g, f);
    else
      members(g);
    endGroup(f, next_, depth_ - 2);
    --depth_;
  }

  // The members of OCCURS group g, laid out occurs times over.
  void occurrences(int g, Frame& f) {
    const std::int64_t n = e_[g].occurs;
    if (oneByOne_ || n == 1) {
      for (std::int64_t k = 0; k < n; ++k) members(g);
      return;
    }
    if (e_[g].closed) {
      // Nothing inside refers to a place outside, so every occurrence is the first one moved
      // along by its length: place one, then move the later ones' results into place.
      const std::int64_t p0 = next_;
      const std::int64_t savedMax = f.maxEnd;
      f.maxEnd = 0;
      members(g);
      const std::int64_t shift = mul(n - 1, next_ - p0);
      std::int64_t reach = f.maxEnd;
      if (shift > 0) {
        next_ = add(next_, shift);
        for (int m = g + 1; m < e_[g].memberEnd; ++m) e_[m].currentStart = add(e_[m].currentStart, shift);
        if (reach > 0) reach = add(reach, shift);
      }
      f.maxEnd = std::max(savedMax, reach);
      return;
    }
    // A member overlays something outside the group, at a fixed place. Once an occurrence
    // starts past everything such an overlay can reach, every later occurrence does what it
    // did, moved along; before that, occurrences are placed one by one. The last one is
    // always placed, so every member keeps the values of the last occurrence.
    const std::int64_t bound = outsideReach(g);
    std::int64_t k = 0;
    while (k < n) {
      const std::int64_t p = next_;
      members(g);
      ++k;
      const std::int64_t remaining = n - k;
      if (k >= 2 && remaining >= 2 && (p > bound || next_ == p)) {
        next_ = add(next_, mul(remaining - 1, next_ - p));
        members(g);
        k = n;
      }
    }
  }

  // The furthest position an overlay of something outside group g can reach within one
  // occurrence: the latest start of such an object plus all that one occurrence can place.
  std::int64_t outsideReach(int g) {
    std::int64_t objects = 0;
    for (int m = g + 1; m < e_[g].memberEnd; ++m)
      if (e_[m].object >= 0 && e_[m].object <= g)
        objects = std::max(objects, e_[e_[m].object].currentStart);
    return add(objects, span(g));
  }
  std::int64_t span(int g) {
    std::int64_t total = 0;
    int i = g + 1;
    while (i < e_[g].memberEnd) {
      const LayoutEntry& x = e_[i];
      std::int64_t one = x.kind == 'G' ? span(i) : add(x.size, 3);
      total = add(total, mul(one, std::max<std::int64_t>(1, x.occurs)));
      i = x.kind == 'G' ? x.memberEnd : i + 1;
    }
    return total;
  }

  void elementary(LayoutEntry& x, std::int64_t& next) {
    const std::int64_t n = x.occurs;
    if (n > 0) {
      // An item with its own OCCURS: its occurrences follow one another; with REDEFINES they
      // start at the object and the layout goes on after the larger of the two.
      const std::int64_t before = next;
      if (x.redefines && x.object >= 0) next = e_[x.object].currentStart;
      if (!x.placed) {
        x.firstStart = next;
        x.placed = true;
      }
      const std::int64_t step = add(x.slack, x.size);
      if (oneByOne_) {
        for (std::int64_t k = 0; k < n; ++k) {
          next = add(next, x.slack);
          x.currentStart = next;
          next = add(next, x.size);
        }
      } else {
        x.currentStart = add(add(next, mul(n - 1, step)), x.slack);
        next = add(next, mul(n, step));
      }
      if (x.redefines && next < before) next = before;
    } else {
      place(x, next);
    }
  }

  void place(LayoutEntry& x, std::int64_t& next) {
    const std::int64_t before = next;
    if (x.redefines && x.object >= 0) next = e_[x.object].currentStart;
    if (!x.placed) {
      if (x.kind == 'S') {
        std::int64_t r = (next - 1) % 4;
        if (r > 0) x.slack = 4 - r;
      }
      next = add(next, x.slack);
      x.firstStart = x.currentStart = next;
      x.placed = true;
    } else {
      next = add(next, x.slack);
      x.currentStart = next;
    }
    next = add(next, x.size);
    if (x.redefines && next < before) next = before;
  }

  void writeTexts() {
    for (int i = 0; i < t_.itemCount; ++i) {
      LayoutEntry& x = e_[i];
      if (x.kind == 'G') putDigits(x.text + field::ItemSize, 5, x.size);
      putDigits(x.text + field::FirstStart, 5, x.firstStart);
      // Most items are placed once and need no slack: no digits to work out for those.
      if (x.currentStart == x.firstStart)
        std::memcpy(x.text + field::CurrentStart, x.text + field::FirstStart, 5);
      else
        putDigits(x.text + field::CurrentStart, 5, x.currentStart);
      if (x.slack == 0)
        std::memcpy(x.text + field::SlackBytes, "00000", 5);
      else
        putDigits(x.text + field::SlackBytes, 5, x.slack);
    }
  }

  LayoutTable& t_;
  LayoutEntry* e_;
  bool oneByOne_;
  bool saturated_ = false;
  std::int64_t next_ = 1;
  int depth_ = 0;
  Frame stack_[kMaxDepth];
};

}  // namespace

bool layOutStructure(LayoutTable& table, OccursPlacement placement) {
  Layouter layouter(table, placement);
  return layouter.run(true);
}

bool layOutValues(LayoutTable& table, OccursPlacement placement) {
  Layouter layouter(table, placement);
  return layouter.run(false);
}

}  // namespace qm::layout
