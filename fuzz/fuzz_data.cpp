// `quillmap data` on arbitrary copybook text and data bytes, through every record format, rule
// set and encoding, with --when and --redefines choices, byte ranges, the dump and the check.
//   byte 0: bits 0-2 --recfm (f, v, vb, gnucobol-v, text; 5-7 f), bits 3-4 --rules (mf, ibm,
//           gnucobol-ibm, mf), bit 5 --fold-case, bit 6 --lrecl (byte 3 times 4), bit 7 the
//           source is a program, not --copybook
//   byte 1: bits 0-4 --encoding (one of kEncodings, or none), bits 5-7 the outputs (kOutputs)
//   byte 2: bits 0-1 --threads (1-3), bits 2-3 --block-size, bits 4-5 --offset/--length,
//           bit 6 --from/--count for the dump
//   byte 3: a number for --lrecl, --offset, --length and --from
//   bytes 4-5: the length of the data (little-endian, cut to what is there)
//   then the copybook text up to the first NUL, the data bytes, and lines of choices:
//   "W FIELD=VALUE:NAME" (--when), "R NAME=OTHER" (--redefines), "C NAME" (--record).
// Checked: the run ends with one of the statuses of the command; CSV and JSON lines written
// through the column list are the same, byte for byte and with the same status, as those of
// the general walk (--no-fast-path) and of one thread.
// Each input runs in a scratch folder made once per process, with the shipped vocabulary.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "driver/data_command.h"

namespace fs = std::filesystem;

namespace {

const char* const kFormats[] = {"f", "v", "vb", "gnucobol-v", "text", "f", "f", "f"};
const char* const kRules[] = {"mf", "ibm", "gnucobol-ibm", "mf"};
const char* const kEncodings[] = {"",      "cp037",  "037",    "IBM-1047", "cp273",  "cp277",
                                  "cp278", "cp280",  "cp284",  "cp285",    "cp297",  "cp500",
                                  "cp1140", "cp1141", "cp1142", "cp1143",  "cp1144", "cp1145",
                                  "cp1146", "cp1147", "cp1148", "cp1149",  "ascii",  "latin1",
                                  "utf8",   "UTF-8",  "ebcdic", "",        "",       "",
                                  "",       ""};
const char* const kBlockSizes[] = {"", "--block-size=64", "--block-size=333", "--block-size=4096"};

// Discards what it is given, but aborts when one input makes the command write without bound
// (counted from reset(), which each input calls: the buffer serves the whole fuzzing run).
class NullBuffer : public std::streambuf {
 public:
  void reset() { written_ = 0; }

 protected:
  int overflow(int c) override {
    if (++written_ > (64u << 20)) std::abort();
    return c == traits_type::eof() ? 0 : c;
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    written_ += static_cast<std::size_t>(n);
    if (written_ > (64u << 20)) std::abort();
    return n;
  }

 private:
  std::size_t written_ = 0;
};

struct Scratch {
  fs::path dir;
  Scratch() {
    char name[] = "/tmp/fuzz_data.XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    dir = name;
    fs::copy_file(fs::path(QUILLMAP_SOURCE_DIR) / "data" / "STRTABLE.TXT", dir / "STRTABLE.TXT");
    // Standard output goes nowhere (the dump and "-" outputs write to it); libFuzzer and the
    // sanitizers report on standard error, which the command's own lines leave through cerr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    saved = std::cerr.rdbuf(&errors);
  }
  NullBuffer errors;
  std::streambuf* saved = nullptr;
  ~Scratch() {
    std::cerr.rdbuf(saved);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// A file of the scratch folder (the current folder stays libFuzzer's, whose corpus paths are
// relative).
std::string at(const char* name) { return (scratch().dir / name).string(); }

void put(const char* name, std::string_view bytes) {
  std::ofstream(at(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const char* name) {
  std::ifstream in(at(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int run(const std::vector<std::string>& args) {
  std::vector<std::string_view> views(args.begin(), args.end());
  std::error_code ec;
  fs::remove(at("OUT.CSV"), ec);
  fs::remove(at("OUT.JSONL"), ec);
  const int status = qm::data::dataCommand(views);
  std::fflush(stdout);
  switch (status) {
    case 0: case 1: case 2: case 3: case 13: case 30:
      break;
    default:
      std::fprintf(stderr, "finding: status %d\n", status);
      std::abort();
  }
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  scratch().errors.reset();
  const std::uint8_t b0 = data[0], b1 = data[1], b2 = data[2], n = data[3];
  std::size_t dataLength = data[4] | (data[5] << 8);
  std::string_view rest(reinterpret_cast<const char*>(data) + 6, size - 6);
  const std::size_t nul = rest.find('\0');
  const std::string_view text = rest.substr(0, std::min<std::size_t>(nul, 16384));
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  dataLength = std::min(dataLength, rest.size());
  const std::string_view bytes = rest.substr(0, dataLength);
  const std::string_view choices = rest.substr(dataLength);

  put("SRC.CPY", text);
  put("DATA.DAT", bytes);

  const std::string csvFile = at("OUT.CSV"), jsonFile = at("OUT.JSONL");
  std::vector<std::string> args{"--strtable=" + at("STRTABLE.TXT")};
  if (!(b0 & 128)) args.push_back("--copybook");
  args.push_back(std::string("--recfm=") + kFormats[b0 & 7]);
  args.push_back(std::string("--rules=") + kRules[(b0 >> 3) & 3]);
  if (b0 & 32) args.push_back("--fold-case");
  if (b0 & 64) args.push_back("--lrecl=" + std::to_string(1 + 4 * n));
  if (*kEncodings[b1 & 31]) args.push_back(std::string("--encoding=") + kEncodings[b1 & 31]);
  if (*kBlockSizes[(b2 >> 2) & 3]) args.push_back(kBlockSizes[(b2 >> 2) & 3]);
  switch ((b2 >> 4) & 3) {
    case 1: args.push_back("--offset=" + std::to_string(n)); break;
    case 2: args.push_back("--length=" + std::to_string(1 + n)); break;
    case 3:
      args.push_back("--offset=" + std::to_string(n & 15));
      args.push_back("--length=" + std::to_string(1 + (n >> 4) * 16));
      break;
    default: break;
  }
  std::size_t lineStart = 0;
  int lineCount = 0;
  while (lineStart < choices.size() && lineCount < 8) {
    std::size_t end = choices.find('\n', lineStart);
    if (end == std::string_view::npos) end = choices.size();
    const std::string_view line = choices.substr(lineStart, std::min<std::size_t>(end - lineStart, 200));
    lineStart = end + 1;
    ++lineCount;
    if (line.size() < 3 || line[1] != ' ') continue;
    const std::string value(line.substr(2));
    if (line[0] == 'W') args.push_back("--when=" + value);
    else if (line[0] == 'R') args.push_back("--redefines=" + value);
    else if (line[0] == 'C') args.push_back("--record=" + value);
  }
  const unsigned threads = 1 + (b2 & 3) % 3;
  args.push_back("--threads=" + std::to_string(threads));

  bool compare = false;
  switch (b1 >> 5) {
    case 0: args.insert(args.end(), {"--csv=" + csvFile, "--jsonl=" + jsonFile}); compare = true; break;
    case 1: args.insert(args.end(), {"--csv=" + csvFile, "--check"}); compare = true; break;
    case 2: args.push_back("--dump"); break;
    case 3: args.insert(args.end(), {"--jsonl=" + jsonFile, "--check"}); compare = true; break;
    case 4: args.push_back("--check"); break;
    case 5:
      args.insert(args.end(), {"--dump", "--from=" + std::to_string(1 + (n & 7)),
                               "--count=" + std::to_string(1 + (n >> 3))});
      break;
    case 6: args.insert(args.end(), {"--csv=-", "--check"}); break;
    default: args.insert(args.end(), {"--jsonl=-", "--csv=" + csvFile}); compare = true; break;
  }
  args.insert(args.end(), {at("SRC.CPY"), at("DATA.DAT")});

  const int status = run(args);
  if (!compare) return 0;
  const std::string csv = slurp("OUT.CSV"), json = slurp("OUT.JSONL");

  // The same records by the general walk and on one thread: the same bytes and status.
  std::vector<std::string> general = args;
  general.insert(general.begin(), "--no-fast-path");
  for (std::string& a : general)
    if (a.rfind("--threads=", 0) == 0) a = "--threads=1";
  const int generalStatus = run(general);
  if (generalStatus != status || slurp("OUT.CSV") != csv || slurp("OUT.JSONL") != json) {
    std::fprintf(stderr, "finding: --no-fast-path on one thread gives other output (status %d, %d)\n",
                 status, generalStatus);
    std::abort();
  }
  return 0;
}
