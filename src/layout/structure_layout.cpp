#include "layout/structure_layout.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace qm::layout {

namespace {

// Level numbers are two digits and strictly increase along a chain of nested groups, so no
// structure nests deeper than this.
constexpr int kMaxDepth = 101;

class Layouter {
 public:
  Layouter(LayoutTable& table, OccursPlacement placement)
      : t_(table), e_(table.entries), oneByOne_(placement == OccursPlacement::OneByOne),
        closedFormOnly_(placement == OccursPlacement::ClosedForm) {}

  // Kept out of line: the one pass, which nearly every structure takes, compiles to its
  // shortest code that way.
  [[gnu::noinline]] bool run(bool texts) {
    if (oneByOne_ || closedFormOnly_ || !inOnePass()) otherPlacement();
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
  // lays the structure out again from the start in the closed form.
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

  // Every occurrence placed, as the rules are written; or the closed form, for a structure
  // that the one pass cannot lay out, or for every structure when asked.
  [[gnu::noinline]] void otherPlacement() {
    if (oneByOne_) {
      resolve();
      next_ = 1;
      depth_ = 0;
      for (int i = 0; i < t_.itemCount;) i = item(i);
      return;
    }
    restart();
    resolve();
    // The vectors are made for the closed form alone: the usual structure needs none.
    auto vectors = std::make_unique<Vectors>();
    v_ = vectors.get();
    closedForm();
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
      occurrences(g);
    else
      members(g);
    endGroup(f, next_, depth_ - 2);
    --depth_;
  }

  // The members of OCCURS group g, laid out occurs times over.
  void occurrences(int g) {
    for (std::int64_t k = 0; k < e_[g].occurs; ++k) members(g);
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

  // ---- The closed form: any structure in one walk, whatever its OCCURS counts. ----
  //
  // Every position the layout works out is the larger of a constant and, for each enclosing
  // OCCURS group, the start of its current occurrence plus a constant: placing an item adds
  // slack and size, a REDEFINES goes back to its object's start, and the layout goes on after
  // the larger of the two. Such a value is kept as a vector: the constant, then one offset for
  // each enclosing OCCURS group of two or more occurrences, outermost first (kNone: no term).
  // The walk lays out each entry once, in vectors. Within an occurrence nothing reads what an
  // earlier occurrence placed (an object comes before the items that redefine it), so the
  // position after an occurrence of group g that began at q is max(q + a, R) for every
  // occurrence once its items' slack is known, with a >= 0 and R free of q. Applied k times
  // to g's start S that gives max(S + ka, R + (k-1)a): the last occurrence begins at
  // k = n - 1, and the layout goes on after it at that plus a (which is not below R). The
  // slack of a synchronised item comes from the value of its first placement, every
  // enclosing group in its first occurrence; the start an item shows at the end is its
  // vector's value with every enclosing group in its last occurrence.

  static constexpr std::int64_t kNone = INT64_MIN / 4;  // no term for that start

  // a + b, where either may be kNone.
  std::int64_t plus(std::int64_t a, std::int64_t b) {
    return a == kNone || b == kNone ? kNone : add(a, b);
  }

  // The vectors of one structure and the walk's working vectors, in one block. Entry i's
  // vectors have depth[i] + 1 values: the OCCURS groups of two or more occurrences around it
  // (for such a group, those around it, not itself).
  struct Vectors {
    std::vector<std::int64_t> pool;
    int depth[kMaxItems];
    int loopOf[kMaxItems];  // the innermost such group around entry i, -1 when there is none
    int start[kMaxItems];   // in pool: CurrentStart
    int end[kMaxItems];     // groups: where the layout stood after their members
    int last[kMaxItems];    // OCCURS groups: the start of their last occurrence
    int width = 0;          // the longest vector
    std::int64_t* next;     // the position, as the walk goes
    std::int64_t* before;   // the position before an item with REDEFINES
    std::int64_t* object;   // the start of a REDEFINES object, worked out
    std::int64_t* starts;   // 1 to depth: the enclosing groups' occurrence starts, as numbers
    std::int64_t* saved;    // where each open REDEFINES group began, width values each
  };

  std::int64_t* vec(int offset) { return v_->pool.data() + offset; }

  // Sizes the block from the nesting that resolve() found.
  void prepareVectors() {
    const int n = t_.itemCount;
    Vectors& v = *v_;
    int groups[kMaxItems];
    int top = 0, loops = 0, maxLoops = 0, maxGroups = 0;
    std::size_t size = 0;
    for (int i = 0; i < n; ++i) {
      const LayoutEntry& x = e_[i];
      while (top > 0 && e_[groups[top - 1]].memberEnd <= i) loops -= e_[groups[--top]].occurs > 1;
      v.depth[i] = loops;
      v.loopOf[i] = -1;
      for (int k = top - 1; k >= 0; --k)
        if (e_[groups[k]].occurs > 1) {
          v.loopOf[i] = groups[k];
          break;
        }
      const int len = loops + 1;
      v.start[i] = static_cast<int>(size);
      size += len;
      if (x.kind != 'G') continue;
      v.end[i] = static_cast<int>(size);
      size += len;
      if (x.occurs > 1) {
        v.last[i] = static_cast<int>(size);
        size += len;
        ++loops;
        maxLoops = std::max(maxLoops, loops);
      }
      groups[top++] = i;
      maxGroups = std::max(maxGroups, top);
    }
    v.width = maxLoops + 1;
    // Entries that are never reached keep no value (a group past the depth limit).
    v.pool.assign(size + static_cast<std::size_t>(4 + maxGroups) * v.width, kNone);
    std::int64_t* w = v.pool.data() + size;
    v.next = w;
    v.before = w + v.width;
    v.object = w + 2 * v.width;
    v.starts = w + 3 * v.width;
    v.saved = w + 4 * v.width;
  }

  void copy(std::int64_t* to, const std::int64_t* from, int len) {
    std::memcpy(to, from, static_cast<std::size_t>(len) * sizeof *to);
  }
  void constant(std::int64_t* to, int len, std::int64_t c) {
    to[0] = c;
    for (int j = 1; j < len; ++j) to[j] = kNone;
  }
  void shift(std::int64_t* v, int len, std::int64_t c) {
    for (int j = 0; j < len; ++j) v[j] = plus(v[j], c);
  }
  void raise(std::int64_t* to, const std::int64_t* from, int len) {
    for (int j = 0; j < len; ++j) to[j] = std::max(to[j], from[j]);
  }
  // The value of v with the enclosing groups' occurrences starting at `starts`.
  std::int64_t valueOf(const std::int64_t* v, int len, const std::int64_t* starts) {
    std::int64_t r = v[0];
    for (int j = 1; j < len; ++j) r = std::max(r, plus(v[j], starts[j]));
    return r < 0 ? 0 : r;
  }
  // Its value in the first occurrences, where the walk is.
  std::int64_t firstValue(const std::int64_t* v, int len) { return valueOf(v, len, v_->starts); }

  void closedForm() {
    prepareVectors();
    loops_ = 0;
    groups_ = 0;
    constant(v_->next, 1, 1);
    for (int i = 0; i < t_.itemCount;) i = closedItem(i);
    lastValues();
  }

  int closedItem(int i) {
    if (e_[i].kind != 'G') {
      closedElementary(i);
      return i + 1;
    }
    closedGroup(i);
    return e_[i].memberEnd;
  }

  void closedGroup(int g) {
    LayoutEntry& x = e_[g];
    Vectors& v = *v_;
    const int len = loops_ + 1;
    std::int64_t* start = vec(v.start[g]);
    if (groups_ >= kMaxDepth) {  // as group() does
      copy(start, v.next, len);
      copy(vec(v.end[g]), v.next, len);
      x.firstStart = firstValue(start, len);
      x.placed = true;
      return;
    }
    // A REDEFINES group: the layout goes on after the larger of its end and where it began.
    // (What its members reached lies never beyond its end: no item leaves the position
    // before where it found it.)
    std::int64_t* before = v.saved + groups_++ * v.width;
    if (x.redefines) copy(before, v.next, len);
    if (x.redefines && x.object >= 0) objectStart(x.object, g, v.next);
    copy(start, v.next, len);
    x.firstStart = firstValue(start, len);
    x.placed = true;
    if (x.occurs > 1) {
      // The occurrence's start is a value of its own: offset 0 from it, nothing else.
      v.starts[len] = x.firstStart;
      constant(v.next, len + 1, kNone);
      v.next[len] = 0;
      ++loops_;
      for (int i = g + 1; i < x.memberEnd;) i = closedItem(i);
      --loops_;
      allOccurrences(g);
    } else {
      for (int i = g + 1; i < x.memberEnd;) i = closedItem(i);
    }
    copy(vec(v.end[g]), v.next, len);
    if (x.redefines) raise(v.next, before, len);
    --groups_;
  }

  // OCCURS group g after one occurrence laid out from its start q: the position is
  // max(q + a, R). It becomes the position after the last occurrence.
  void allOccurrences(int g) {
    Vectors& v = *v_;
    const int len = loops_ + 1;  // the vectors around g; index len is g's start q
    const std::int64_t* s = vec(v.start[g]);
    std::int64_t* lastStart = vec(v.last[g]);
    std::int64_t* next = v.next;
    const std::int64_t a = next[len];
    const std::int64_t k = e_[g].occurs - 1;  // occurrences before the last
    const std::int64_t fromStart = a == kNone ? kNone : mul(k, a);
    const std::int64_t fromRest = a == kNone ? 0 : mul(k - 1, a);
    for (int j = 0; j < len; ++j) lastStart[j] = std::max(plus(s[j], fromStart), plus(next[j], fromRest));
    for (int j = 0; j < len; ++j) next[j] = plus(lastStart[j], a);
  }

  // The CurrentStart of entry o as item i sees it, in i's vectors, into `to`: o's vector with
  // the start of each OCCURS group around o that has ended (it does not hold i) replaced by
  // the start of that group's last occurrence.
  void objectStart(int o, int i, std::int64_t* to) {
    Vectors& v = *v_;
    std::int64_t* w = v.object;
    int len = v.depth[o] + 1;
    copy(w, vec(v.start[o]), len);
    for (int g = v.loopOf[o]; g >= 0 && e_[g].memberEnd <= i; g = v.loopOf[g]) {
      --len;  // g's start is the last value, g's vectors are one shorter
      const std::int64_t* lastStart = vec(v.last[g]);
      const std::int64_t off = w[len];
      for (int j = 0; j < len; ++j) w[j] = std::max(w[j], plus(lastStart[j], off));
    }
    const int here = loops_ + 1;
    copy(to, w, len);
    for (int j = len; j < here; ++j) to[j] = kNone;
  }

  void closedElementary(int i) {
    LayoutEntry& x = e_[i];
    Vectors& v = *v_;
    const int len = loops_ + 1;
    std::int64_t* next = v.next;
    std::int64_t* start = vec(v.start[i]);
    if (x.redefines) copy(v.before, next, len);
    if (x.redefines && x.object >= 0) objectStart(x.object, i, next);
    if (x.occurs > 0) {
      x.firstStart = firstValue(next, len);
      const std::int64_t step = add(x.slack, x.size);
      copy(start, next, len);
      shift(start, len, add(mul(x.occurs - 1, step), x.slack));
      shift(next, len, mul(x.occurs, step));
    } else {
      if (x.kind == 'S') {
        const std::int64_t r = (firstValue(next, len) - 1) % 4;
        if (r > 0) x.slack = 4 - r;
      }
      shift(next, len, x.slack);
      copy(start, next, len);
      x.firstStart = firstValue(start, len);
      shift(next, len, x.size);
    }
    x.placed = true;
    if (x.redefines) raise(next, v.before, len);
  }

  // CurrentStart and the groups' sizes: the values of the last occurrences.
  void lastValues() {
    Vectors& v = *v_;
    int loops[kMaxItems];
    int top = 0;
    std::int64_t* starts = v.starts;
    for (int i = 0; i < t_.itemCount; ++i) {
      LayoutEntry& x = e_[i];
      while (top > 0 && e_[loops[top - 1]].memberEnd <= i) --top;
      const int len = top + 1;
      x.currentStart = valueOf(vec(v.start[i]), len, starts);
      if (x.kind != 'G') continue;
      std::int64_t size = valueOf(vec(v.end[i]), len, starts) - x.currentStart;
      if (x.occurs > 0) size /= x.occurs;
      x.size = size;
      if (x.occurs > 1) {
        starts[len] = valueOf(vec(v.last[i]), len, starts);
        loops[top++] = i;
      }
    }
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
  bool closedFormOnly_;
  bool saturated_ = false;
  std::int64_t next_ = 1;
  int depth_ = 0;
  Frame stack_[kMaxDepth];
  // The closed form's, set when it begins (the usual structure never needs them): its
  // vectors, its open OCCURS groups of several occurrences and its open groups.
  Vectors* v_;
  int loops_;
  int groups_;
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
