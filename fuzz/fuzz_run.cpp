// A whole run in one process on arbitrary bytes: byte 0 picks the hook and the options,
// bytes 1-2 give the length of the STRTABLE.TXT part, the rest is the source. Ending the run
// unwinds to Run::execute(), so every input is one complete run.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const char* hooks[] = {"PTHOOK", "HOOKDUMP", "SRCHOOK", "PTHOOK"};
  qm::RunOptions options;
  options.hook = hooks[data[0] & 3];
  options.foldCase = (data[0] & 4) != 0;
  options.copybook = (data[0] & 8) != 0;
  if (data[0] & 16) options.rules = (data[0] & 32) ? "mf" : "ibm";
  if (data[0] & 64) options.copyPath = {"cpy"};
  if (data[0] & 128) {
    options.jsonFile = "OUT.JSON";
    options.csvFile = "OUT.CSV";
    options.listingFile = "OUT.LST";
    options.htmlFile = "OUT.HTML";
  }
  options.source = "SOURCE.CBL";
  std::size_t tableLength = (std::size_t(data[1]) << 8) | data[2];
  data += 3;
  size -= 3;
  if (tableLength > size) tableLength = size;

  qmfuzz::FuzzRun f(options);
  qm::MemoryFiles& mem = f.mem;
  mem.files["STRTABLE.TXT"] = std::string(reinterpret_cast<const char*>(data), tableLength);
  const std::string source(reinterpret_cast<const char*>(data + tableLength), size - tableLength);
  mem.files["SOURCE.CBL"] = source;
  if (!options.copyPath.empty()) {
    // COPY SELF copies the source into itself (a cycle); COPY REC a small record.
    mem.files["cpy/SELF.cpy"] = source;
    mem.files["cpy/REC.cpy"] = "       01  REC.\n           05  A PIC X(4).\n           05  B PIC 9(3).\n";
  }
  qmfuzz::executeBothWays(f, options);
  for (const auto& [name, contents] : mem.files)
    if (contents.size() > (256u << 20)) std::abort();  // unbounded output
  return 0;
}
