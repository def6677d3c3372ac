// Throughput of the record stages in front of the source reader, in memory: the records of a
// generated DATA DIVISION read as the file gives them (the floor), then through the COPY
// stage with a copy path (no COPY to expand), case folding and the bare-copybook mode, and a
// program of many COPY ... REPLACING statements of one small copybook. Bytes are those of
// the source.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "copy_program.h"
#include "driver/run.h"
#include "source_generator.h"

namespace {

const std::string& dataSource() {
  static const std::string source = [] {
    std::string s;
    qmbench::SourceGenerator().generate(100000, false, s);
    return s;
  }();
  return source;
}

const std::string& copySource() {
  static const std::string source = [] {
    std::string s;
    qmbench::copyProgram(20000, s);
    return s;
  }();
  return source;
}

enum class Stage { None, CopyPath, FoldCase, Copybook, ManyCopies };

void Stages(benchmark::State& state, Stage stage) {
  const std::string& source = stage == Stage::ManyCopies ? copySource() : dataSource();
  std::size_t records = 0;
  for (auto _ : state) {
    qm::MemoryFiles mem;
    mem.files["SRC.CBL"] = source;
    mem.files["cpy/FIELDS.cpy"] = qmbench::kFieldsCopybook;
    qm::FileSystem fs(&mem);
    std::istringstream in;
    std::ostringstream out;
    qm::Console con(in, out, false);
    qm::RunOptions options;
    if (stage == Stage::CopyPath || stage == Stage::ManyCopies) options.copyPath = {"cpy"};
    options.foldCase = stage == Stage::FoldCase;
    options.copybook = stage == Stage::Copybook;
    auto run = std::make_unique<qm::Run>(options, con, fs);
    run->reader.open("SRC.CBL");
    run->sourceStages.start();
    char record[80];
    records = 0;
    if (stage == Stage::None) {
      while (run->reader.file().read(record, sizeof record)) ++records;
    } else {
      while (run->sourceStages.readRecord(record)) ++records;
    }
    benchmark::DoNotOptimize(records);
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(source.size()));
}

BENCHMARK_CAPTURE(Stages, FileOnly, Stage::None)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stages, CopyPathNoCopy, Stage::CopyPath)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stages, FoldCase, Stage::FoldCase)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stages, Copybook, Stage::Copybook)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Stages, ManyCopiesReplacing, Stage::ManyCopies)->Unit(benchmark::kMillisecond);

}  // namespace
