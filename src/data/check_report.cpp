#include "data/check_report.h"

namespace qm::data {

std::string recordList(const std::uint64_t* first, int count, std::uint64_t total) {
  std::string s = count == 1 ? "record " : "records ";
  for (int k = 0; k < count; ++k) {
    if (k > 0) s += ", ";
    s += std::to_string(first[k]);
  }
  if (total > static_cast<std::uint64_t>(count)) s += ", ...";
  return s;
}

std::string checkReport(const CheckFacts& facts, const RecordPlan& plan, const Stats& stats,
                        bool& invalid) {
  std::string r;
  r += "file " + facts.dataFile + ": " + std::to_string(facts.fileSize) + " bytes, " +
       facts.format + "\n";
  r += "record " + facts.record + " (" + std::to_string(plan.maxSize()) + " bytes), rules " +
       facts.rules + ", encoding " + facts.encoding + "\n";
  r += "records read: " + std::to_string(stats.records) + "\n";
  invalid = false;
  for (const std::string& p : facts.fileProblems) {
    r += "file problem: " + p + "\n";
    invalid = true;
  }
  if (facts.cutLines > 0) {
    r += "file problem: " + std::to_string(facts.cutLines) +
         " lines are too long to be records: cut\n";
    invalid = true;
  }
  if (stats.lengthMismatches > 0) {
    invalid = true;
    r += "record lengths: " + std::to_string(stats.lengthMismatches) +
         (stats.lengthMismatches == 1 ? " record does" : " records do") +
         " not have the length its layout gives:";
    for (int k = 0; k < stats.firstMismatchCount; ++k)
      r += (k > 0 ? ", record " : " record ") + std::to_string(stats.firstMismatch[k]) + " (" +
           std::to_string(stats.firstMismatchLength[k]) + " bytes, layout " +
           std::to_string(stats.firstMismatchExpected[k]) + ")";
    if (stats.lengthMismatches > static_cast<std::uint64_t>(stats.firstMismatchCount)) r += ", ...";
    r += "\n";
  }
  const std::uint64_t values = stats.invalidValues();
  if (values == 0) {
    r += "invalid values: none\n";
  } else {
    invalid = true;
    r += "invalid values: " + std::to_string(values) + " in " +
         std::to_string(stats.invalidRecords) +
         (stats.invalidRecords == 1 ? " record (" : " records (") +
         recordList(stats.firstInvalid, stats.firstInvalidCount, stats.invalidRecords) + ")\n";
    for (int i = 0; i < plan.fieldCount(); ++i) {
      const FieldStats& fs = stats.fields[static_cast<std::size_t>(i)];
      if (fs.invalid == 0) continue;
      const DataField& f = plan.field(i);
      r += "  " + f.name + " (offset " + std::to_string(f.offset) + ", ";
      if (!f.picture.empty()) r += "PIC " + f.picture + " ";
      r += f.usage + "): " + std::to_string(fs.invalid) + " invalid (";
      bool first = true;
      for (std::size_t k = 1; k < fs.byFault.size(); ++k) {
        if (fs.byFault[k] == 0) continue;
        if (!first) r += ", ";
        first = false;
        r += std::string(faultText(static_cast<Fault>(k))) + ": " + std::to_string(fs.byFault[k]);
      }
      r += "), " + recordList(fs.first, fs.firstCount, fs.records) + "\n";
    }
  }
  r += invalid ? "result: NOT VALID\n" : "result: valid\n";
  return r;
}

}  // namespace qm::data
