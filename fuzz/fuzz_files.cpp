// Whole runs against real files in a scratch folder (the current folder of each run): the 64 KB
// input refill, the output blocks, the write-and-rename, and the 013, 030 and usage-error
// paths, each run compared with the same run over an in-memory folder.
//   byte 0: bits 0-1 the hook (PTHOOK, HOOKDUMP, SRCHOOK, PTHOOK); bit 2 --json and --csv;
//           bit 3 earlier outputs in the folder; bits 4-6 a fault (see Fault); bit 7 the
//           source repeated past the input buffer (150 KB or more)
//   bytes 1-2: the length of the STRTABLE.TXT part; the rest is the source.
// Checked: no temporary file is left; a run ended by an error leaves every file as it was;
// otherwise console, exit status and every output are those of the in-memory run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {

enum Fault {
  kNone,
  kNoVocabulary,    // 013 before the prompt
  kNoSource,        // 013 after it
  kFullDevice,      // the JSON goes to /dev/full: 030
  kFolderInTheWay,  // a folder where the hook's file would go: 030
  kJsonIsSource,    // --json names the source: usage error
  kCsvLinksTable,   // --csv names a link to the vocabulary: usage error
  kLinkedOutput,    // the hook's file is a link into sub/: written through
};

const char* const kHooks[] = {"PTHOOK", "HOOKDUMP", "SRCHOOK", "PTHOOK"};
const char* const kHookFiles[] = {"RECTABLE.DAT", "HOOKDUMP.TXT", "REFORMAT.CBL", "RECTABLE.DAT"};

// The scratch folder is the current folder only while an input runs, so that the fuzzer's
// own relative paths (corpus folders, artifacts) keep their meaning.
std::string scratch;
int scratchFolder = -1, fuzzerFolder = -1;

void removeScratch() {
  std::error_code ec;
  fs::remove_all(scratch, ec);
}

struct InScratch {
  InScratch() {
    if (fchdir(scratchFolder) != 0) std::abort();
  }
  ~InScratch() {
    if (fchdir(fuzzerFolder) != 0) std::abort();
  }
};

void put(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Every entry of the folder: a file's contents, a link's target, a folder as such.
std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    const std::string rel = fs::relative(e.path(), ".").string();
    if (rel.find(".tmp") != std::string::npos) qmfuzz::finding("a temporary file was left");
    if (e.is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      out[rel] = "<folder>";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out[rel] = s.str();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/tmp/quillmap-fuzz-files-XXXXXX";
  if (!mkdtemp(templ)) std::abort();
  scratch = templ;
  scratchFolder = open(templ, O_RDONLY | O_DIRECTORY);
  fuzzerFolder = open(".", O_RDONLY | O_DIRECTORY);
  if (scratchFolder < 0 || fuzzerFolder < 0) std::abort();
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned flags = data[0];
  const Fault fault = static_cast<Fault>((flags >> 4) & 7);
  std::size_t tableLength = (std::size_t(data[1]) << 8) | data[2];
  data += 3;
  size -= 3;
  if (tableLength > size) tableLength = size;
  const std::string table(reinterpret_cast<const char*>(data), tableLength);
  std::string source(reinterpret_cast<const char*>(data + tableLength), size - tableLength);
  if ((flags & 128) && !source.empty()) {
    const std::string once = source;
    while (source.size() < 150000) source += once;
  }

  qm::RunOptions options;
  options.hook = kHooks[flags & 3];
  const std::string hookFile = kHookFiles[flags & 3];
  options.source = "SRC.CBL";
  if ((flags & 4) || fault == kFullDevice) options.jsonFile = "OUT.JSON";
  if (flags & 4) options.csvFile = "OUT.CSV";
  if (fault == kFullDevice) options.jsonFile = "FULL";
  if (fault == kJsonIsSource) options.jsonFile = "./SRC.CBL";
  if (fault == kCsvLinksTable) options.csvFile = "TABLE.LINK";

  const InScratch inScratch;
  // The folder as the run finds it.
  for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
  if (fault != kNoVocabulary) put("STRTABLE.TXT", table);
  if (fault != kNoSource) put("SRC.CBL", source);
  if (flags & 8)
    for (const char* f : {"RECTABLE.DAT", "HOOKDUMP.TXT", "REFORMAT.CBL", "OUT.JSON", "OUT.CSV"})
      put(f, std::string("earlier ") + f);
  if (fault == kFullDevice) fs::create_symlink("/dev/full", "FULL");
  if (fault == kFolderInTheWay) {
    fs::remove(hookFile);
    fs::create_directory(hookFile);
  }
  if (fault == kCsvLinksTable) fs::create_symlink("STRTABLE.TXT", "TABLE.LINK");
  if (fault == kLinkedOutput) {
    fs::create_directory("sub");
    put("sub/REAL.DAT", "earlier");
    fs::remove(hookFile);
    fs::create_symlink("sub/REAL.DAT", hookFile);
  }
  const auto before = snapshot();

  std::istringstream in;
  std::ostringstream out;
  qm::Console console(in, out, true, &out);
  qm::FileSystem files;
  int status;
  {
    qm::Run run(options, console, files);
    status = run.execute();
  }
  const auto after = snapshot();
  if (status == 2 || status == 13 || status == 30) {
    if (after != before) qmfuzz::finding("a run ended by an error changed the folder");
    return 0;
  }
  if (fault != kNone && fault != kLinkedOutput) return 0;

  // The same run in memory.
  qmfuzz::KeptRun memory;
  memory.mem.files["STRTABLE.TXT"] = table;
  memory.mem.files["SRC.CBL"] = source;
  // The outputs of an earlier run too: a run that lays out no record removes its report.
  std::vector<std::string> earlier;
  if (flags & 8)
    for (const char* f : {"RECTABLE.DAT", "HOOKDUMP.TXT", "REFORMAT.CBL", "OUT.JSON", "OUT.CSV"}) {
      memory.mem.files[f] = std::string("earlier ") + f;
      earlier.push_back(f);
    }
  if (fault == kLinkedOutput) {
    memory.mem.files[hookFile] = "earlier";
    earlier.push_back(hookFile);
  }
  memory.execute(options);
  if (memory.status != status) qmfuzz::finding("the exit status differs from the run in memory");
  if (memory.console != out.str()) qmfuzz::finding("the console differs from the run in memory");
  for (const auto& [name, contents] : memory.mem.files) {
    if (name == "STRTABLE.TXT" || name == "SRC.CBL") continue;
    const std::string real = fault == kLinkedOutput && name == hookFile ? "sub/REAL.DAT" : name;
    auto it = after.find(real);
    if (it == after.end() || it->second != contents) qmfuzz::finding("an output differs from the run in memory");
  }
  // What the run in memory removed is gone from the folder (a link itself, not what it names).
  for (const std::string& name : earlier)
    if (!memory.mem.files.count(name) && after.count(name)) qmfuzz::finding("an output removed in memory is left");
  return 0;
}
