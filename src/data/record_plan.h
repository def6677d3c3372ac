// How one record's bytes are walked: which OCCURS DEPENDING ON counts move the items after
// them, which alternative of a REDEFINES is read (--redefines, --when), and the walk itself,
// item by item and occurrence by occurrence, handing each to a visitor (the CSV, JSON, dump
// and check writers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/field_decoder.h"
#include "data/record_model.h"

namespace qm::data {

// `--redefines NAME=OTHER` and `--when FIELD=VALUE:NAME` as given.
struct RedefinesChoice {
  std::string name, other;
};
struct WhenChoice {
  std::string field, value, name;
};

class RecordPlan {
 public:
  // False with `error` set when a name does not fit the record.
  bool build(const DataRecord& record, const CodePage& cp,
             const std::vector<RedefinesChoice>& redefines, const std::vector<WhenChoice>& whens,
             std::string& error);

  const DataRecord& record() const { return *record_; }
  const DataField& field(int i) const { return record_->fields[static_cast<std::size_t>(i)]; }
  int fieldCount() const { return static_cast<int>(record_->fields.size()); }
  bool hasOdo() const { return !odos_.empty(); }
  std::int64_t maxSize() const { return record_->size; }

  // What one record's data decides: the counts of its tables, how far each item moves, the
  // alternatives read.
  struct State {
    std::vector<std::int64_t> counts;
    std::vector<std::int64_t> shift;   // shift[j]: bytes missing before an item after j tables
    std::vector<Fault> countFault;     // per table: its count's fault
    std::vector<int> chosen;           // per REDEFINES set: the alternative read, -1 all
    std::int64_t length = 0;           // the record's length as its layout gives it
    std::vector<std::int64_t> indices; // during a walk: the occurrence numbers, from 0
    TextOut scratch;                   // for the --when comparisons
  };
  void initState(State& s) const;
  // Works the state out from the record's `len` bytes at `p`.
  void resolve(const unsigned char* p, std::size_t len, FieldDecoder& dec, State& s) const;

  // The visitor's calls: beginTable/endTable around the occurrences of an OCCURS item,
  // beginGroup/endGroup around a group's members, item() for an elementary item; `visible`
  // false for an occurrence past its count or an alternative not read (made only when the
  // visitor's kWantsHidden is true). State::indices holds the occurrence numbers (from 0).
  template <class V>
  void walk(State& s, V& v) const {
    s.indices.clear();
    visit(0, 0, true, s, v);
  }

  // The same item() calls that walk() makes for a visitor that wants hidden items (the CSV
  // row), from a list of the record's columns made once: no recursion per record. Only
  // item() is called, and only for named elementary items.
  template <class V>
  void walkColumns(State& s, V& v) const {
    for (const Column& c : columns_) {
      bool visible = c.odo < 0 || c.occurrence < s.counts[static_cast<std::size_t>(c.odo)];
      for (int k = c.needFirst; k < c.needFirst + c.needCount; ++k) {
        const int chosen = s.chosen[static_cast<std::size_t>(needs_[static_cast<std::size_t>(k)].set)];
        if (chosen >= 0 && chosen != needs_[static_cast<std::size_t>(k)].alternative) visible = false;
      }
      v.item(c.field, visible, c.offset - s.shift[static_cast<std::size_t>(c.odoBefore)]);
    }
  }

  // The item's value, with the faults the walk knows of (past the record's end, a count out of
  // range); nothing appended on a fault.
  Fault decodeAt(int i, std::int64_t offset, const unsigned char* p, std::size_t len,
                 const State& s, FieldDecoder& dec, TextOut& out, ValueType& type) const {
    const DataField& f = field(i);
    if (offset < 0 || static_cast<std::uint64_t>(offset + f.size) > len) return Fault::PastEnd;
    if (const int t = countOf_[static_cast<std::size_t>(i)]; t >= 0 &&
                                                              s.countFault[static_cast<std::size_t>(t)] != Fault::None)
      return s.countFault[static_cast<std::size_t>(t)];
    return dec.decode(f, p + offset, out, type);
  }

 private:
  struct Odo {
    int table;  // the OCCURS DEPENDING ON item
    int count;  // the item holding its count
  };
  struct When {
    int field, set, alternative;
    std::string value;  // as the field's decoded text is compared
  };

  // One CSV column: an elementary item in one occurrence, with what makes it visible.
  struct Column {
    int field;
    int odo;                  // the variable table it lies in, -1 for none
    std::int64_t occurrence;  // its occurrence there
    std::int64_t offset;      // with every table at its maximum
    int odoBefore;
    int needFirst, needCount;  // into needs_: the alternatives it lies in
  };
  struct Need {
    int set, alternative;
  };
  void makeColumns();
  struct ColumnCollector;

  template <class V>
  void visit(int i, std::int64_t delta, bool visible, State& s, V& v) const {
    const DataField& f = field(i);
    const auto ui = static_cast<std::size_t>(i);
    if (f.kind == FieldKind::Renames) return;
    if (const int set = setOf_[ui]; set >= 0) {
      const int chosen = s.chosen[static_cast<std::size_t>(set)];
      if (chosen >= 0 && chosen != altOf_[ui]) visible = false;
    }
    if (!visible && !V::kWantsHidden) return;
    const std::int64_t reps = f.occurs > 0 ? f.occurs : 1;
    const std::int64_t count = odoOf_[ui] >= 0 ? s.counts[static_cast<std::size_t>(odoOf_[ui])] : reps;
    const std::int64_t base = f.offset + delta - s.shift[static_cast<std::size_t>(odoBefore_[ui])];
    if (f.occurs > 0) v.beginTable(i, visible);
    for (std::int64_t k = 0; k < reps; ++k) {
      const bool vis = visible && k < count;
      if (!vis && !V::kWantsHidden) break;
      if (f.occurs > 0) s.indices.push_back(k);
      if (f.kind == FieldKind::Group) {
        v.beginGroup(i, vis, base + k * f.size);
        for (int c = i + 1; c < f.end; c = field(c).end)
          visit(c, delta + k * f.size, vis, s, v);
        v.endGroup(i, vis);
      } else {
        v.item(i, vis, base + k * f.size);
      }
      if (f.occurs > 0) s.indices.pop_back();
    }
    if (f.occurs > 0) v.endTable(i, visible);
  }

  const DataRecord* record_ = nullptr;
  std::vector<Odo> odos_;
  std::vector<int> odoOf_;      // per item: its table number when it is one, else -1
  std::vector<int> odoBefore_;  // per item: the tables that end before it
  std::vector<int> countOf_;    // per item: the table it counts, else -1
  std::vector<int> setOf_;      // per item: its REDEFINES set when it is an alternative
  std::vector<int> altOf_;      // ... and its number in the set
  std::vector<int> defaults_;   // per set: --redefines' choice, -1 for all
  std::vector<When> whens_;
  int sets_ = 0;
  std::vector<Column> columns_;
  std::vector<Need> needs_;
};

// Case-insensitive name comparison, as COBOL compares data names.
bool sameName(std::string_view a, std::string_view b);

}  // namespace qm::data
