// What is written of each record: a CSV row (one column per elementary item, OCCURS flattened
// as NAME_1_2), a JSON object nested like the layout, a dump field by field, and the counts of
// invalid values that --check reports. Each is a visitor of RecordPlan::walk.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/field_decoder.h"
#include "data/record_plan.h"

namespace qm::data {

// Invalid values of one item.
struct FieldStats {
  static constexpr int kFirst = 5;  // record numbers kept
  std::uint64_t invalid = 0;
  std::uint64_t records = 0;  // records holding one
  std::uint64_t last = 0;     // the record noted last
  std::array<std::uint64_t, static_cast<int>(Fault::kCount)> byFault{};
  std::uint64_t first[kFirst];
  int firstCount = 0;
  void note(Fault f, std::uint64_t record);
};

// The counts of a part of the file; parts read in parallel are merged in record order.
struct Stats {
  std::vector<FieldStats> fields;  // per item of the record
  std::uint64_t records = 0;
  std::uint64_t invalidRecords = 0;  // records with at least one invalid value
  std::uint64_t firstInvalid[FieldStats::kFirst];
  int firstInvalidCount = 0;
  std::uint64_t lengthMismatches = 0;  // variable records whose length their layout does not give
  std::uint64_t firstMismatch[FieldStats::kFirst];
  std::int64_t firstMismatchLength[FieldStats::kFirst];
  std::int64_t firstMismatchExpected[FieldStats::kFirst];
  int firstMismatchCount = 0;

  void reset(std::size_t fieldCount);
  void merge(const Stats& later);
  std::uint64_t invalidValues() const;
};

// The invalid value's text in CSV, around its bytes' hex: !X'...'.
inline constexpr std::string_view kInvalidOpen = "!X'";
inline constexpr std::string_view kInvalidClose = "'";

// The CSV header line: the column names, a name that repeats qualified by its groups
// (GROUP.NAME) until it is unique.
std::string csvHeader(const RecordPlan& plan);

// One worker's decoding of records: its own decoder, state and counts, its output appended
// to its own buffers.
class RecordWorker {
 public:
  struct Outputs {
    bool csv = false, json = false, check = false;
    bool padWithSpaces = false;  // line-sequential records: a short line is padded
    // CSV rows and the check from the plan's column list (off: by the general walk).
    bool columns = true;
    // How a record's length is held against the one its layout gives: not at all (fixed),
    // exactly (records with an RDW), or only a longer one (lines, whose trailing spaces go).
    enum class Length : unsigned char { Any, Exact, NotLonger } length = Length::Any;
  };
  RecordWorker(const RecordPlan& plan, const CodePage& cp, Outputs outputs);

  // Decodes one record of `len` bytes; `number` counts from 1.
  void process(const unsigned char* p, std::size_t len, std::uint64_t number);

  TextOut csv, json;
  Stats stats;

 private:
  friend struct CsvRow;
  friend struct JsonRow;
  friend struct CheckRow;
  void invalid(int field, Fault f);

  const RecordPlan& plan_;
  const CodePage& cp_;
  Outputs outputs_;
  FieldDecoder dec_;
  RecordPlan::State state_;
  std::string padded_;
  const unsigned char* p_ = nullptr;
  std::size_t len_ = 0;
  std::uint64_t number_ = 0;
  bool recordInvalid_ = false;
  TextOut scratch_;
  std::string scratchText_;
  std::vector<std::string> jsonKeys_;
};

// The dump of one record: a heading line, then one line per item and occurrence (groups and
// FILLER included, alternatives not read left out) with its offset, size, name, picture,
// usage, the hex of its bytes and its value.
void dumpRecord(const RecordPlan& plan, FieldDecoder& dec, RecordPlan::State& state,
                const unsigned char* p, std::size_t len, std::uint64_t number,
                std::uint64_t fileOffset, std::string& out);

}  // namespace qm::data
