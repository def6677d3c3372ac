// Micro-benchmarks of the modules on the hot path of a run: the item scanner, the format
// lookup, the batcher, the picture analyser and the structure layout, and a whole run in
// memory on the generated 100,000-line source.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "layout/cobpic.h"
#include "layout/structure_layout.h"
#include "source_generator.h"

namespace {

const std::string& vocabulary() {
  static const std::string text = [] {
    std::ifstream in(std::string(QUILLMAP_SOURCE_DIR) + "/data/STRTABLE.TXT", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return text;
}

const std::string& bigSource() {
  static const std::string text = [] {
    std::string s;
    qmbench::SourceGenerator().generate(100000, false, s);
    return s;
  }();
  return text;
}

// A run over in-memory files whose console output is dropped.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct BenchRun {
  explicit BenchRun(const std::string& table, const qm::RunOptions& options = {})
      : files(&mem), out(&sink), console(in, out, false) {
    mem.files["STRTABLE.TXT"] = table;
    run = std::make_unique<qm::Run>(options, console, files);
  }
  qm::MemoryFiles mem;
  qm::FileSystem files;
  std::istringstream in;
  NullBuffer sink;
  std::ostream out;
  qm::Console console;
  std::unique_ptr<qm::Run> run;
};

// Reader and scanner over the generated source, with an empty vocabulary so that the format
// lookup costs next to nothing.
void Scanner(benchmark::State& state) {
  const std::string& source = bigSource();
  std::size_t items = 0;
  for (auto _ : state) {
    BenchRun b("");
    b.mem.files["BIG.CBL"] = source;
    b.run->format.load();
    b.run->reader.open("BIG.CBL");
    b.run->sentence.enterDivision('D');
    for (;;) {
      b.run->scanner.fetchItem();
      if (b.run->item.type == '$') break;
      if (b.run->item.type == '.') b.run->sentence.endSentence();
      ++items;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
}
BENCHMARK(Scanner)->Unit(benchmark::kMillisecond);

// Lookups of the words a DATA DIVISION is made of, found and not found, in the shipped
// vocabulary.
void FormatLookup(benchmark::State& state) {
  BenchRun b(vocabulary());
  b.run->format.load();
  const std::vector<std::string> words = {"PIC",    "PICTURE", "VALUE",   "OCCURS",  "COMP-3",
                                          "REDEFINES", "05",   "10",      "88",      "CUST-NAME",
                                          "X(30)",  "S9(7)V99", "SYNC",   "MOVE",    "IF",
                                          "ACCT-BALANCE-12-3", "FILLER", "SPACES", "TIMES", "COMP"};
  qm::SourceItem& item = b.run->item;
  b.run->sentence.enterDivision('D');
  for (auto _ : state) {
    for (const std::string& w : words) {
      item.setText(w);
      item.size = static_cast<std::uint32_t>(w.size());
      item.type = 'W';
      b.run->format.lookUpFormat();
      benchmark::DoNotOptimize(item.subtype);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words.size()));
}
BENCHMARK(FormatLookup);

int nullHook(qm::Run&, void* const*, std::size_t) { return 0; }

// Sentences of eight items and a full stop into the hook table, delivered to a hook that
// does nothing.
void Batcher(benchmark::State& state) {
  qm::RunOptions options;
  options.hook = "NULLHOOK";
  BenchRun b(vocabulary(), options);
  b.run->modules.define("NULLHOOK", nullHook);
  qm::SourceItem& item = b.run->item;
  const char* texts[] = {"05", "CUST-NAME", "PIC", "X(30)"};
  std::size_t items = 0;
  for (auto _ : state) {
    for (int i = 0; i < 9; ++i) {
      if (i == 8) {
        item.setText(".");
        item.type = '.';
      } else if (i % 2 == 0) {
        item.setText(" ");
        item.type = ' ';
      } else {
        item.setText(texts[(i / 2) % 4]);
        item.type = 'W';
      }
      item.size = 1;
      b.run->batcher.addOutputItem();
    }
    items += 9;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
}
BENCHMARK(Batcher);

const std::vector<std::string> kPictures = {"X(30)",     "9(8)",       "S9(7)V99",  "ZZZ,ZZ9.99-",
                                            "$$$,$$9.99", "9(5)V9(3)", "S9(18)",    "X",
                                            "99",        "A(4)X(3)",   "1(16)",     "-9(4)"};

void Cobpic(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& p : kPictures)
      benchmark::DoNotOptimize(qm::analysePicture(p.data(), static_cast<std::int32_t>(p.size())));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPictures.size()));
}
BENCHMARK(Cobpic);

// The same through the call by name with its six parameters, as the layout builder calls it.
void CobpicByName(benchmark::State& state) {
  BenchRun b(vocabulary());
  unsigned char length[4], integer[4], decimal[4], size[4];
  char kind;
  char picture[30];
  for (auto _ : state) {
    for (const std::string& p : kPictures) {
      std::memset(picture, ' ', sizeof picture);
      std::memcpy(picture, p.data(), p.size());
      qm::putSigned32(length, 30);
      b.run->modules.call("COBPIC", {length, picture, &kind, integer, decimal, size});
      benchmark::DoNotOptimize(kind);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPictures.size()));
}
BENCHMARK(CobpicByName);

// One structure of 60 items (groups, OCCURS tables, a REDEFINES, synchronised binaries)
// laid out from scratch.
void Layout(benchmark::State& state) {
  using namespace qm::layout;
  static LayoutTable model;
  model.itemCount = 0;
  auto add = [](int level, const char* name, char kind, std::int64_t size, std::int64_t occurs,
                bool redefines = false, const char* object = "") {
    LayoutItem it;
    it.clear();
    putDigits(it.text + field::Level, 2, level);
    std::memcpy(it.text + field::DataName, name, std::strlen(name));
    it.text[field::ItemKind] = kind;
    it.level = level;
    it.size = size;
    putDigits(it.text + field::ItemSize, 5, size);
    it.occurs = occurs;
    it.hasOccurs = occurs > 0;
    putDigits(it.text + field::OccursCount, 5, occurs);
    it.redefines = redefines;
    it.text[field::RedefinesFlag] = redefines ? 'Y' : 'N';
    std::memcpy(it.text + field::ObjectName, object, std::strlen(object));
    model.add(it);
  };
  add(1, "CUSTOMER-RECORD", 'G', 0, 0);
  for (int g = 0; g < 6; ++g) {
    add(5, "GROUP", 'G', 0, g % 2 ? 12 : 0);
    add(10, "NAME", 'C', 30, 0);
    add(10, "BALANCE", 'P', 6, 0);
    add(10, "COUNT", 'S', 4, 0);
    add(10, "DATE", 'D', 8, 0);
    add(10, "DATE-R", 'G', 0, 0, true, "DATE");
    add(15, "YYYY", 'D', 4, 0);
    add(15, "MM", 'D', 2, 0);
    add(15, "DD", 'D', 2, 0);
    add(10, "FLAGS", 'C', 1, 5);
  }
  LayoutTable& table = *new LayoutTable;  // large: kept off the stack
  for (auto _ : state) {
    table = model;
    benchmark::DoNotOptimize(layOutStructure(table));
  }
  delete &table;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * model.itemCount));
}
BENCHMARK(Layout);

// A whole run in memory through PTHOOK: the banner, the vocabulary, the generated source,
// the report in RECTABLE.DAT.
void WholeRun(benchmark::State& state) {
  const std::string& source = bigSource();
  for (auto _ : state) {
    qm::RunOptions options;
    options.source = "BIG.CBL";
    BenchRun b(vocabulary(), options);
    b.mem.files["BIG.CBL"] = source;
    benchmark::DoNotOptimize(b.run->execute());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
