// The data reader in memory: records of the benchmark's mixed EBCDIC layout decoded to CSV,
// to JSON and for the check by one worker, and framed from a block by the record reader's
// rules for fixed records.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/code_page.h"
#include "data/record_model.h"
#include "data/record_plan.h"
#include "data/record_writers.h"
#include "driver/run.h"
#include "ebcdic_records.h"

namespace {

// The record laid out by a run in memory under the ibm rules.
struct Layout {
  qm::data::RecordCapture capture{"", "ibm", qm::data::StorageConventions::Mainframe};
  qm::data::CodePage cp;
  qm::data::RecordPlan plan;
  std::vector<unsigned char> records = qmbench::ebcdicRecords(4096);

  Layout() {
    qm::MemoryFiles memory;
    std::ifstream in(std::string(QUILLMAP_SOURCE_DIR) + "/data/STRTABLE.TXT", std::ios::binary);
    std::ostringstream vocabulary;
    vocabulary << in.rdbuf();
    memory.files["STRTABLE.TXT"] = vocabulary.str();
    memory.files["BREC.CPY"] = qmbench::kCopybook;
    qm::FileSystem files(&memory);
    std::istringstream input;
    std::ostringstream output;
    qm::Console console(input, output, true);
    qm::RunOptions options;
    options.copybook = true;
    options.rules = "ibm";
    options.source = "BREC.CPY";
    options.recordSink = &capture;
    auto run = std::make_unique<qm::Run>(options, console, files);
    run->execute();
    std::string error;
    cp.load("cp037", error);
    plan.build(capture.record(), cp, {}, {}, error);
  }
};

Layout& layout() {
  static Layout l;
  return l;
}

void decode(benchmark::State& state, qm::data::RecordWorker::Outputs outputs) {
  Layout& l = layout();
  qm::data::RecordWorker worker(l.plan, l.cp, outputs);
  std::uint64_t number = 0;
  for (auto _ : state) {
    worker.csv.clear();
    worker.json.clear();
    for (int r = 0; r < 4096; ++r)
      worker.process(&l.records[static_cast<std::size_t>(r) * qmbench::kRecord], qmbench::kRecord,
                     ++number);
    benchmark::DoNotOptimize(worker.csv.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096 * qmbench::kRecord);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}

void BM_DataToCsv(benchmark::State& state) {
  qm::data::RecordWorker::Outputs o;
  o.csv = true;
  decode(state, o);
}
BENCHMARK(BM_DataToCsv);

void BM_DataToCsvGeneralWalk(benchmark::State& state) {
  qm::data::RecordWorker::Outputs o;
  o.csv = true;
  o.columns = false;
  decode(state, o);
}
BENCHMARK(BM_DataToCsvGeneralWalk);

void BM_DataToJson(benchmark::State& state) {
  qm::data::RecordWorker::Outputs o;
  o.json = true;
  decode(state, o);
}
BENCHMARK(BM_DataToJson);

void BM_DataCheck(benchmark::State& state) {
  qm::data::RecordWorker::Outputs o;
  o.check = true;
  decode(state, o);
}
BENCHMARK(BM_DataCheck);

}  // namespace
