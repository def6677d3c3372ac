// `quillmap data`: lays out a program or copybook as the main command does, then reads a data
// file with one of its records, to CSV, JSON lines, a dump, or a check of every value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/record_plan.h"
#include "data/record_reader.h"
#include "driver/options.h"

namespace qm::data {

struct DataOptions {
  RunOptions layout;  // -I, --copybook, --rules, ... for the layout run
  std::string source, dataFile;
  std::string record;  // --record; empty: the only record
  std::int64_t lrecl = 0;
  RecordFormat format = RecordFormat::Fixed;
  std::string encoding;  // empty: by the rules (cp037 under ibm, else ascii)
  std::vector<RedefinesChoice> redefines;
  std::vector<WhenChoice> whens;
  std::string csvFile, jsonFile;
  bool dump = false;
  std::uint64_t from = 1, count = 10;
  bool check = false;
  unsigned threads = 0;  // 0: the machine's cores
  std::uint64_t offset = 0, length = UINT64_MAX;
  std::size_t blockSize = 8u << 20;  // --block-size (for tests of block boundaries)
};

// Reads the arguments after "data"; false with `error` set for a usage error. `help` is set
// for --help.
bool parseDataArguments(const std::vector<std::string_view>& args, DataOptions& out,
                        std::string& error, bool& help);
extern const char* const kDataUsage;

// The whole subcommand; returns the exit status.
int dataCommand(const std::vector<std::string_view>& args);

}  // namespace qm::data
