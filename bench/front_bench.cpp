// Throughput of the front end: source records through the reader, the item scanner and the
// format table (the shipped vocabulary), without the output side.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "driver/run.h"

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A DATA DIVISION of typical entries, repeated to about 8 MB.
std::string makeSource() {
  const char* entries[] = {
      "       01  CUSTOMER-RECORD.",
      "           05  CUST-ID                 PIC 9(8) COMP-3.",
      "           05  CUST-NAME               PIC X(30).",
      "           05  CUST-ADDRESS.",
      "               10  CUST-STREET         PIC X(40).",
      "               10  CUST-CITY           PIC X(20).",
      "      * THE BALANCE IS KEPT IN CENTS",
      "           05  CUST-BALANCE            PIC S9(9)V99 COMP-3 VALUE ZERO.",
      "           05  CUST-HISTORY OCCURS 12 TIMES INDEXED BY HIST-IX.",
      "               10  HIST-AMOUNT         PIC S9(7)V99 COMP.",
      "               88  HIST-EMPTY          VALUE 'NONE', \"N/A\".",
  };
  std::string src = "       IDENTIFICATION DIVISION.\n       DATA DIVISION.\n";
  while (src.size() < 8u << 20)
    for (const char* e : entries) src.append(e).append("\n");
  return src;
}

void FrontEnd(benchmark::State& state) {
  static const std::string source = makeSource();
  // Run from the project's folder, or name the vocabulary in QUILLMAP_TABLE.
  static const std::string table =
      fileText(std::getenv("QUILLMAP_TABLE") ? std::getenv("QUILLMAP_TABLE") : "data/STRTABLE.TXT");
  for (auto _ : state) {
    qm::MemoryFiles mem;
    mem.files["STRTABLE.TXT"] = table;
    mem.files["SRC.CBL"] = source;
    qm::FileSystem fs(&mem);
    std::istringstream in;
    std::ostringstream out;
    qm::Console con(in, out, false);
    qm::RunOptions options;
    auto run = std::make_unique<qm::Run>(options, con, fs);
    run->format.load();
    run->reader.open("SRC.CBL");
    run->sentence.enterDivision('D');
    std::size_t items = 0;
    for (;;) {
      run->scanner.fetchItem();
      if (run->item.type == '$') break;
      if (run->item.type == '.') run->sentence.endSentence();
      ++items;
    }
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(source.size()));
}
BENCHMARK(FrontEnd)->Unit(benchmark::kMillisecond);

}  // namespace
