// The report of `quillmap data --check`: the file against its records, then every item that
// holds values not valid for its picture, with the first records that hold one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/record_plan.h"
#include "data/record_writers.h"

namespace qm::data {

struct CheckFacts {
  std::string dataFile;
  std::uint64_t fileSize = 0;
  std::string format;  // "fixed-length records of 100 bytes", ...
  std::string record, rules, encoding;
  std::vector<std::string> fileProblems;
  std::uint64_t cutLines = 0;
};

// The report's lines, each ended by LF; `invalid` says whether anything was not valid.
std::string checkReport(const CheckFacts& facts, const RecordPlan& plan, const Stats& stats,
                        bool& invalid);

// "records 3, 7, 12, 20, 31 and more": the first record numbers kept.
std::string recordList(const std::uint64_t* first, int count, std::uint64_t total);

}  // namespace qm::data
