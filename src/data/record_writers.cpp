#include "data/record_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace qm::data {

void FieldStats::note(Fault f, std::uint64_t record) {
  ++invalid;
  ++byFault[static_cast<std::size_t>(f)];
  if (records > 0 && last == record) return;
  ++records;
  last = record;
  if (firstCount < kFirst) first[firstCount++] = record;
}

void Stats::reset(std::size_t fieldCount) {
  fields.assign(fieldCount, FieldStats{});
  records = invalidRecords = lengthMismatches = 0;
  firstInvalidCount = firstMismatchCount = 0;
}

void Stats::merge(const Stats& later) {
  for (std::size_t i = 0; i < fields.size() && i < later.fields.size(); ++i) {
    FieldStats& a = fields[i];
    const FieldStats& b = later.fields[i];
    a.invalid += b.invalid;
    a.records += b.records;
    if (b.records > 0) a.last = b.last;
    for (std::size_t k = 0; k < a.byFault.size(); ++k) a.byFault[k] += b.byFault[k];
    for (int k = 0; k < b.firstCount && a.firstCount < FieldStats::kFirst; ++k)
      a.first[a.firstCount++] = b.first[k];
  }
  records += later.records;
  invalidRecords += later.invalidRecords;
  for (int k = 0; k < later.firstInvalidCount && firstInvalidCount < FieldStats::kFirst; ++k)
    firstInvalid[firstInvalidCount++] = later.firstInvalid[k];
  lengthMismatches += later.lengthMismatches;
  for (int k = 0; k < later.firstMismatchCount && firstMismatchCount < FieldStats::kFirst; ++k) {
    firstMismatch[firstMismatchCount] = later.firstMismatch[k];
    firstMismatchLength[firstMismatchCount] = later.firstMismatchLength[k];
    firstMismatchExpected[firstMismatchCount++] = later.firstMismatchExpected[k];
  }
}

std::uint64_t Stats::invalidValues() const {
  std::uint64_t n = 0;
  for (const FieldStats& f : fields) n += f.invalid;
  return n;
}

namespace {

// Whether an item is written to CSV and JSON: every named elementary item.
bool written(const DataField& f) { return f.elementary() && !f.filler && f.kind != FieldKind::Renames; }

// Text that must be quoted in CSV.
bool needsQuotes(std::string_view s) {
  for (char c : s)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') return true;
  return false;
}

void csvQuoteFrom(TextOut& out, std::size_t start, std::string& scratch) {
  const std::string_view v = out.view().substr(start);
  if (!needsQuotes(v)) return;
  scratch.assign(1, '"');
  for (char c : v) {
    if (c == '"') scratch += '"';
    scratch += c;
  }
  scratch += '"';
  out.resize(start);
  out.add(scratch);
}

// JSON string escapes for the text from `start` on.
void jsonEscapeFrom(TextOut& out, std::size_t start, std::string& scratch) {
  const std::string_view v = out.view().substr(start);
  bool plain = true;
  for (char c : v)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) plain = false;
  if (plain) return;
  scratch.clear();
  for (char c : v) {
    if (c == '"' || c == '\\') {
      scratch += '\\';
      scratch += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      scratch += buf;
    } else {
      scratch += c;
    }
  }
  out.resize(start);
  out.add(scratch);
}

struct CsvHeader {
  static constexpr bool kWantsHidden = true;
  const RecordPlan& plan;
  const std::vector<std::string>& names;
  RecordPlan::State& state;
  std::string line;
  bool first = true;
  void beginTable(int, bool) {}
  void endTable(int, bool) {}
  void beginGroup(int, bool, std::int64_t) {}
  void endGroup(int, bool) {}
  void item(int i, bool, std::int64_t) {
    if (!written(plan.field(i))) return;
    if (!first) line += ',';
    first = false;
    std::string name = names[static_cast<std::size_t>(i)];
    for (std::int64_t k : state.indices) {
      name += '_';
      name += std::to_string(k + 1);
    }
    if (needsQuotes(name)) {
      name.insert(0, 1, '"');
      name += '"';
    }
    line += name;
  }
};

}  // namespace

std::string csvHeader(const RecordPlan& plan) {
  const int n = plan.fieldCount();
  // Each written item's name, qualified by its groups while another item has the same.
  std::vector<std::string> names(static_cast<std::size_t>(n));
  std::vector<int> up(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    names[static_cast<std::size_t>(i)] = plan.field(i).name;
    up[static_cast<std::size_t>(i)] = plan.field(i).parent;
  }
  for (int round = 0; round < 64; ++round) {
    std::map<std::string, int> seen;
    for (int i = 0; i < n; ++i)
      if (written(plan.field(i))) ++seen[names[static_cast<std::size_t>(i)]];
    bool changed = false;
    for (int i = 0; i < n; ++i) {
      const auto ui = static_cast<std::size_t>(i);
      if (!written(plan.field(i)) || seen[names[ui]] < 2 || up[ui] < 0) continue;
      std::string qualified = plan.field(up[ui]).name;
      qualified += '.';
      qualified += names[ui];
      names[ui] = std::move(qualified);
      up[ui] = plan.field(up[ui]).parent;
      changed = true;
    }
    if (!changed) break;
  }
  RecordPlan::State state;
  plan.initState(state);
  for (std::int64_t& c : state.counts) c = 0;
  CsvHeader h{plan, names, state, {}};
  plan.walk(state, h);
  h.line += '\n';
  return h.line;
}

RecordWorker::RecordWorker(const RecordPlan& plan, const CodePage& cp, Outputs outputs)
    : plan_(plan), cp_(cp), outputs_(outputs), dec_(cp) {
  plan_.initState(state_);
  stats.reset(static_cast<std::size_t>(plan.fieldCount()));
  // Each item's JSON key, escaped once: "NAME":
  for (int i = 0; i < plan.fieldCount() && outputs.json; ++i) {
    TextOut key;
    key.add('"');
    key.add(plan.field(i).name);
    jsonEscapeFrom(key, 1, scratchText_);
    key.add("\":");
    jsonKeys_.emplace_back(key.view());
  }
}

void RecordWorker::invalid(int field, Fault f) {
  stats.fields[static_cast<std::size_t>(field)].note(f, number_);
  recordInvalid_ = true;
}

struct CsvRow {
  static constexpr bool kWantsHidden = true;
  RecordWorker& w;
  bool count;  // the values are counted here (not again by the JSON row)
  bool first = true;
  void beginTable(int, bool) {}
  void endTable(int, bool) {}
  void beginGroup(int, bool, std::int64_t) {}
  void endGroup(int, bool) {}
  void item(int i, bool visible, std::int64_t offset) {
    const DataField& f = w.plan_.field(i);
    if (!written(f)) return;
    TextOut& out = w.csv;
    if (!first) out.add(',');
    first = false;
    if (!visible) return;
    const std::size_t start = out.size();
    ValueType type;
    const Fault fault = w.plan_.decodeAt(i, offset, w.p_, w.len_, w.state_, w.dec_, out, type);
    if (fault == Fault::None) {
      if (type == ValueType::Text && (w.dec_.textClass() & CodePage::kCsvSpecial))
        csvQuoteFrom(out, start, w.scratchText_);
      return;
    }
    if (count) w.invalid(i, fault);
    out.add(kInvalidOpen);
    if (fault != Fault::PastEnd) appendHex(w.p_ + offset, static_cast<std::size_t>(f.size), out);
    out.add(kInvalidClose);
  }
};

struct JsonRow {
  static constexpr bool kWantsHidden = false;
  RecordWorker& w;
  bool count;
  std::vector<bool> needComma;
  void key(int i) {
    TextOut& out = w.json;
    if (!needComma.empty()) {
      if (needComma.back()) out.add(',');
      needComma.back() = true;
    }
    if (i >= 0) out.add(w.jsonKeys_[static_cast<std::size_t>(i)]);
  }
  void beginTable(int i, bool) {
    key(i);
    w.json.add('[');
    needComma.push_back(false);
  }
  void endTable(int, bool) {
    w.json.add(']');
    needComma.pop_back();
  }
  void beginGroup(int i, bool, std::int64_t) {
    const DataField& f = w.plan_.field(i);
    if (i > 0 && f.occurs == 0 && f.filler) return;  // its members go into the enclosing object
    if (i > 0) key(f.occurs > 0 ? -1 : i);
    w.json.add('{');
    needComma.push_back(false);
  }
  void endGroup(int i, bool) {
    const DataField& f = w.plan_.field(i);
    if (i > 0 && f.occurs == 0 && f.filler) return;
    w.json.add('}');
    needComma.pop_back();
  }
  void item(int i, bool, std::int64_t offset) {
    const DataField& f = w.plan_.field(i);
    if (!written(f)) return;
    key(f.occurs > 0 ? -1 : i);
    TextOut& out = w.json;
    const std::size_t start = out.size();
    out.add('"');
    ValueType type;
    const Fault fault = w.plan_.decodeAt(i, offset, w.p_, w.len_, w.state_, w.dec_, out, type);
    if (fault == Fault::None) {
      if (type == ValueType::Number) {
        // Bare: the quote put before it taken out.
        char* d = out.data();
        std::memmove(d + start, d + start + 1, out.size() - start - 1);
        out.resize(out.size() - 1);
        return;
      }
      if (w.dec_.textClass() & CodePage::kJsonSpecial) jsonEscapeFrom(out, start + 1, w.scratchText_);
      out.add('"');
      return;
    }
    if (count) w.invalid(i, fault);
    out.resize(start);
    out.add("{\"invalid\":\"");
    if (fault != Fault::PastEnd) appendHex(w.p_ + offset, static_cast<std::size_t>(f.size), out);
    out.add("\",\"reason\":\"");
    out.add(faultText(fault));
    out.add("\"}");
  }
};

struct CheckRow {
  static constexpr bool kWantsHidden = false;
  RecordWorker& w;
  void beginTable(int, bool) {}
  void endTable(int, bool) {}
  void beginGroup(int, bool, std::int64_t) {}
  void endGroup(int, bool) {}
  void item(int i, bool visible, std::int64_t offset) {
    if (!visible || !written(w.plan_.field(i))) return;
    w.scratch_.clear();
    ValueType type;
    const Fault fault =
        w.plan_.decodeAt(i, offset, w.p_, w.len_, w.state_, w.dec_, w.scratch_, type);
    if (fault != Fault::None) w.invalid(i, fault);
  }
};

void RecordWorker::process(const unsigned char* p, std::size_t len, std::uint64_t number) {
  const auto size = static_cast<std::size_t>(plan_.maxSize());
  number_ = number;
  recordInvalid_ = false;
  ++stats.records;
  const std::size_t given = len;
  if (outputs_.padWithSpaces && len < size) {
    padded_.assign(reinterpret_cast<const char*>(p), len);
    padded_.resize(size, static_cast<char>(cp_.space()));
    p = reinterpret_cast<const unsigned char*>(padded_.data());
    len = size;
  }
  p_ = p;
  len_ = len;
  plan_.resolve(p, len, dec_, state_);
  using Length = Outputs::Length;
  const auto expected = static_cast<std::size_t>(state_.length);
  if ((outputs_.length == Length::Exact && given != expected) ||
      (outputs_.length == Length::NotLonger && given > expected)) {
    if (stats.firstMismatchCount < FieldStats::kFirst) {
      stats.firstMismatch[stats.firstMismatchCount] = number;
      stats.firstMismatchLength[stats.firstMismatchCount] = static_cast<std::int64_t>(given);
      stats.firstMismatchExpected[stats.firstMismatchCount++] = state_.length;
    }
    ++stats.lengthMismatches;
  }
  bool counted = false;
  if (outputs_.csv) {
    CsvRow row{*this, true};
    if (outputs_.columns) plan_.walkColumns(state_, row);
    else plan_.walk(state_, row);
    csv.add('\n');
    counted = true;
  }
  if (outputs_.json) {
    JsonRow row{*this, !counted, {}};
    if (plan_.field(0).elementary()) {
      json.add('{');
      row.needComma.push_back(false);
      plan_.walk(state_, row);
      json.add('}');
    } else {
      plan_.walk(state_, row);
    }
    json.add('\n');
    counted = true;
  }
  if (!counted) {
    CheckRow row{*this};
    if (outputs_.columns) plan_.walkColumns(state_, row);
    else plan_.walk(state_, row);
  }
  if (recordInvalid_) {
    if (stats.firstInvalidCount < FieldStats::kFirst) stats.firstInvalid[stats.firstInvalidCount++] = number;
    ++stats.invalidRecords;
  }
}

namespace {

struct DumpRow {
  static constexpr bool kWantsHidden = false;
  const RecordPlan& plan;
  FieldDecoder& dec;
  RecordPlan::State& state;
  const unsigned char* p;
  std::size_t len;
  std::string& out;
  TextOut value;

  void beginTable(int, bool) {}
  void endTable(int, bool) {}
  void beginGroup(int i, bool, std::int64_t offset) { line(i, offset, true); }
  void endGroup(int, bool) {}
  void item(int i, bool, std::int64_t offset) { line(i, offset, false); }

  void line(int i, std::int64_t offset, bool group) {
    const DataField& f = plan.field(i);
    int depth = 0;
    for (int a = f.parent; a >= 0; a = plan.field(a).parent) ++depth;
    std::string name(static_cast<std::size_t>(2 * depth), ' ');
    name += f.name;
    if (!state.indices.empty()) {
      name += '(';
      for (std::size_t k = 0; k < state.indices.size(); ++k) {
        if (k > 0) name += ',';
        name += std::to_string(state.indices[k] + 1);
      }
      name += ')';
    }
    char head[160];
    std::snprintf(head, sizeof head, "%7lld %6lld  %-34s %-14s %-14s ",
                  static_cast<long long>(offset), static_cast<long long>(f.size), name.c_str(),
                  f.picture.c_str(), group ? "" : f.usage.c_str());
    std::string text = head;
    if (!group) {
      value.clear();
      const bool inside = offset >= 0 && static_cast<std::uint64_t>(offset + f.size) <= len;
      if (inside) {
        // The hex of at most 32 bytes.
        const std::size_t shown = std::min<std::size_t>(static_cast<std::size_t>(f.size), 32);
        appendHex(p + offset, shown, value);
        if (shown < static_cast<std::size_t>(f.size)) value.add("...");
      }
      std::string hex(value.view());
      if (hex.size() < 16) hex.resize(16, ' ');
      text += hex;
      text += ' ';
      value.clear();
      ValueType type;
      const Fault fault = plan.decodeAt(i, offset, p, len, state, dec, value, type);
      if (fault == Fault::None) {
        if (type == ValueType::Text) {
          // Control characters as JSON writes them, so that the dump keeps its lines.
          std::string scratch;
          jsonEscapeFrom(value, 0, scratch);
          text += '\'';
        }
        text += value.view();
        if (type == ValueType::Text) text += '\'';
      } else {
        text += "INVALID: ";
        text += faultText(fault);
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text;
    out += '\n';
  }
};

}  // namespace

void dumpRecord(const RecordPlan& plan, FieldDecoder& dec, RecordPlan::State& state,
                const unsigned char* p, std::size_t len, std::uint64_t number,
                std::uint64_t fileOffset, std::string& out) {
  plan.resolve(p, len, dec, state);
  char head[160];
  std::snprintf(head, sizeof head, "RECORD %llu AT BYTE %llu, %zu BYTES\n",
                static_cast<unsigned long long>(number),
                static_cast<unsigned long long>(fileOffset), len);
  out += head;
  out += " OFFSET   SIZE  NAME                               PICTURE        USAGE          HEX              VALUE\n";
  DumpRow row{plan, dec, state, p, len, out, {}};
  plan.walk(state, row);
}

}  // namespace qm::data
