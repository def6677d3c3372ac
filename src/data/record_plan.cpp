#include "data/record_plan.h"

#include <algorithm>

namespace qm::data {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

namespace {

int findField(const DataRecord& r, std::string_view name) {
  for (std::size_t i = 0; i < r.fields.size(); ++i)
    if (sameName(r.fields[i].name, name) && r.fields[i].kind != FieldKind::Renames)
      return static_cast<int>(i);
  return -1;
}

bool insideOccurs(const DataRecord& r, int i) {
  for (int a = i; a >= 0; a = r.fields[static_cast<std::size_t>(a)].parent)
    if (r.fields[static_cast<std::size_t>(a)].occurs > 0) return true;
  return false;
}

}  // namespace

bool RecordPlan::build(const DataRecord& record, const CodePage& cp,
                       const std::vector<RedefinesChoice>& redefines,
                       const std::vector<WhenChoice>& whens, std::string& error) {
  record_ = &record;
  const std::size_t n = record.fields.size();
  odos_.clear();
  whens_.clear();
  odoOf_.assign(n, -1);
  odoBefore_.assign(n, 0);
  countOf_.assign(n, -1);
  setOf_.assign(n, -1);
  altOf_.assign(n, -1);
  // Tables of variable length, in the order of the record; an item after the end of one moves
  // back by what its count leaves out.
  for (std::size_t i = 0; i < n; ++i) {
    const DataField& f = record.fields[i];
    if (f.dependingOn < 0 || f.occurs <= 0) continue;
    odoOf_[i] = static_cast<int>(odos_.size());
    countOf_[static_cast<std::size_t>(f.dependingOn)] = static_cast<int>(odos_.size());
    odos_.push_back({static_cast<int>(i), f.dependingOn});
  }
  for (std::size_t i = 0; i < n; ++i) {
    int before = 0;
    for (const Odo& o : odos_)
      if (static_cast<int>(i) >= record.fields[static_cast<std::size_t>(o.table)].end) ++before;
    odoBefore_[i] = before;
  }
  // REDEFINES sets: an object and the items that redefine it, the object as alternative 0.
  sets_ = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int object = record.fields[i].redefines;
    if (object < 0 || object >= static_cast<int>(n)) continue;
    const auto uo = static_cast<std::size_t>(object);
    if (setOf_[uo] < 0) {
      setOf_[uo] = sets_++;
      altOf_[uo] = 0;
    }
    setOf_[i] = setOf_[uo];
    int alternatives = 0;
    for (std::size_t j = 0; j < n; ++j)
      if (setOf_[j] == setOf_[uo]) ++alternatives;
    altOf_[i] = alternatives - 1;
  }
  defaults_.assign(static_cast<std::size_t>(sets_), -1);
  for (const RedefinesChoice& c : redefines) {
    const int a = findField(record, c.name), b = findField(record, c.other);
    if (a < 0 || b < 0) {
      error = "--redefines " + c.name + "=" + c.other + ": " + record.name + " has no item " +
              (a < 0 ? c.name : c.other);
      return false;
    }
    const int set = setOf_[static_cast<std::size_t>(a)];
    if (set < 0 || set != setOf_[static_cast<std::size_t>(b)]) {
      error = "--redefines " + c.name + "=" + c.other + ": the two items do not redefine the "
              "same area";
      return false;
    }
    defaults_[static_cast<std::size_t>(set)] = altOf_[static_cast<std::size_t>(b)];
  }
  for (const WhenChoice& w : whens) {
    const int f = findField(record, w.field), alt = findField(record, w.name);
    const std::string given = "--when " + w.field + "=" + w.value + ":" + w.name;
    if (f < 0 || alt < 0) {
      error = given + ": " + record.name + " has no item " + (f < 0 ? w.field : w.name);
      return false;
    }
    const DataField& ff = record.fields[static_cast<std::size_t>(f)];
    if (!ff.elementary() || insideOccurs(record, f)) {
      error = given + ": " + w.field + " is not an elementary item outside a table";
      return false;
    }
    const int set = setOf_[static_cast<std::size_t>(alt)];
    if (set < 0) {
      error = given + ": " + w.name + " neither redefines nor is redefined";
      return false;
    }
    When rule{f, set, altOf_[static_cast<std::size_t>(alt)], w.value};
    // The value as the field's decoded text reads: a number in its exact form, text as the
    // code page gives it back, without trailing spaces.
    if (ff.numeric()) {
      if (!normalizeNumber(w.value, ff.scale, rule.value)) {
        error = given + ": " + w.value + " is not a number, and " + w.field + " is numeric";
        return false;
      }
    } else {
      std::string encoded;
      if (!cp.encode(w.value, encoded)) {
        error = given + ": " + w.value + " has a character that " + cp.name() + " does not have";
        return false;
      }
      while (!rule.value.empty() && rule.value.back() == ' ') rule.value.pop_back();
    }
    whens_.push_back(std::move(rule));
  }
  makeColumns();
  return true;
}

struct RecordPlan::ColumnCollector {
  static constexpr bool kWantsHidden = true;
  RecordPlan& plan;
  State& state;
  void beginTable(int, bool) {}
  void endTable(int, bool) {}
  void beginGroup(int, bool, std::int64_t) {}
  void endGroup(int, bool) {}
  void item(int i, bool, std::int64_t offset) {
    const DataField& f = plan.field(i);
    if (!f.elementary() || f.filler || f.kind == FieldKind::Renames) return;
    Column c{i, -1, 0, offset, plan.odoBefore_[static_cast<std::size_t>(i)],
             static_cast<int>(plan.needs_.size()), 0};
    for (int a = i; a >= 0; a = plan.field(a).parent) {
      const auto ua = static_cast<std::size_t>(a);
      if (plan.setOf_[ua] >= 0) {
        plan.needs_.push_back({plan.setOf_[ua], plan.altOf_[ua]});
        ++c.needCount;
      }
      // A variable table encloses no other table: its occurrence is the outermost one.
      if (plan.odoOf_[ua] >= 0) {
        c.odo = plan.odoOf_[ua];
        c.occurrence = state.indices.front();
      }
    }
    plan.columns_.push_back(c);
  }
};

void RecordPlan::makeColumns() {
  columns_.clear();
  needs_.clear();
  State state;
  initState(state);
  for (std::size_t j = 0; j < odos_.size(); ++j) state.counts[j] = field(odos_[j].table).occurs;
  ColumnCollector c{*this, state};
  walk(state, c);
}

void RecordPlan::initState(State& s) const {
  s.counts.assign(odos_.size(), 0);
  s.shift.assign(odos_.size() + 1, 0);
  s.countFault.assign(odos_.size(), Fault::None);
  s.chosen.assign(static_cast<std::size_t>(sets_), -1);
  s.length = maxSize();
}

void RecordPlan::resolve(const unsigned char* p, std::size_t len, FieldDecoder& dec,
                         State& s) const {
  for (std::size_t j = 0; j < odos_.size(); ++j) {
    const DataField& table = field(odos_[j].table);
    const DataField& count = field(odos_[j].count);
    const std::int64_t at = count.offset - s.shift[static_cast<std::size_t>(
                                               odoBefore_[static_cast<std::size_t>(odos_[j].count)])];
    std::int64_t value = table.occurs;
    Fault fault = Fault::None;
    if (at < 0 || static_cast<std::uint64_t>(at + count.size) > len) fault = Fault::PastEnd;
    else fault = dec.integer(count, p + at, value);
    if (fault == Fault::None && (value < table.occursMin || value > table.occurs)) {
      fault = Fault::CountOutOfRange;
    }
    // A count that cannot be read, or lies outside the table's bounds, is taken at the bound
    // nearest to it (the maximum when it cannot be read) and reported.
    if (fault != Fault::None && fault != Fault::CountOutOfRange) value = table.occurs;
    value = std::clamp(value, table.occursMin, table.occurs);
    s.counts[j] = value;
    s.countFault[j] = fault;
    s.shift[j + 1] = s.shift[j] + (table.occurs - value) * table.size;
  }
  s.length = maxSize() - s.shift[odos_.size()];
  std::fill(s.chosen.begin(), s.chosen.end(), -1);
  if (whens_.empty()) {
    std::copy(defaults_.begin(), defaults_.end(), s.chosen.begin());
    return;
  }
  // The first --when that holds picks its set's alternative; a set no rule picks for takes
  // --redefines' choice, or every alternative.
  TextOut& text = s.scratch;
  for (const When& w : whens_) {
    const auto set = static_cast<std::size_t>(w.set);
    if (s.chosen[set] >= 0) continue;
    const DataField& f = field(w.field);
    const std::int64_t at = f.offset - s.shift[static_cast<std::size_t>(odoBefore_[static_cast<std::size_t>(w.field)])];
    if (at < 0 || static_cast<std::uint64_t>(at + f.size) > len) continue;
    ValueType type;
    text.clear();
    if (dec.decode(f, p + at, text, type) != Fault::None) continue;
    if (f.numeric()) {
      if (text.view() == w.value) s.chosen[set] = w.alternative;
      continue;
    }
    std::string_view v = text.view();
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    if (v == w.value) s.chosen[set] = w.alternative;
  }
  for (std::size_t k = 0; k < s.chosen.size(); ++k)
    if (s.chosen[k] < 0) s.chosen[k] = defaults_[k];
}

}  // namespace qm::data
