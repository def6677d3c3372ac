#include "driver/data_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "data/check_report.h"
#include "data/code_page.h"
#include "data/record_model.h"
#include "data/record_writers.h"
#include "driver/command_line.h"
#include "driver/run.h"
#include "layout/dialect_rules.h"

namespace qm::data {

const char* const kDataUsage =
    "usage: quillmap data [-I DIR]... [--copy-ext EXT]... [--copybook] [--fold-case]\n"
    "                     [--rules mf|ibm|gnucobol-ibm] [--strtable FILE] [--record NAME]\n"
    "                     [--recfm f|v|vb|gnucobol-v|text] [--lrecl N] [--encoding NAME]\n"
    "                     [--redefines NAME=OTHER]... [--when FIELD=VALUE:NAME]...\n"
    "                     [--csv FILE] [--jsonl FILE] [--dump [--from N] [--count M]]\n"
    "                     [--check] [--threads N] [--offset N] [--length N]\n"
    "                     SOURCE DATAFILE\n";

namespace {

const char* const kDataHelp =
    "\n"
    "Lays SOURCE out as quillmap does (quietly: no RECTABLE.DAT) and reads DATAFILE with\n"
    "one of its records. FILE '-' is standard output.\n"
    "\n"
    "  --record NAME       the 01-level record to read with (needed when there are several)\n"
    "  --rules R           layout rules: mf (default), ibm or gnucobol-ibm\n"
    "  --recfm F           f: fixed length (default); v: a 4-byte RDW before each record;\n"
    "                      vb: blocks with a BDW; gnucobol-v: GnuCOBOL's variable\n"
    "                      records (a header giving the data's length); text: lines\n"
    "  --lrecl N           fixed records of N bytes (default: the record's size, or the\n"
    "                      length its OCCURS DEPENDING ON counts give)\n"
    "  --encoding NAME     cp037, cp273, cp277, cp278, cp280, cp284, cp285, cp297, cp500,\n"
    "                      cp1047, cp1140-cp1149, ascii, latin1 or utf8 (default: cp037\n"
    "                      under ibm, else ascii)\n"
    "  --redefines N=O     read the area of N as O only\n"
    "  --when F=V:N        read N (an alternative of a REDEFINES) in records whose F is V\n"
    "  --csv FILE          one line per record, one column per elementary item\n"
    "  --jsonl FILE        one JSON object per record\n"
    "  --dump              records field by field (--from N, the first; --count M, 10)\n"
    "  --check             report the file's structure and every invalid value\n"
    "  --threads N         decode with N threads (default: the machine's cores)\n"
    "  --offset N, --length N   only the records that start in this byte range\n"
    "\n"
    "Exit status: 0 all valid; 1 invalid values or a file that stops making sense;\n"
    "2 usage; 3 the record cannot be read by these rules; 13 a missing input file;\n"
    "30 an output file that cannot be written.\n";

bool number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || s.size() > 19) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// Layout options handed on to the main command's parser: those with a value, those without.
constexpr std::string_view kLayoutValueOptions[] = {"-I", "--copy-ext", "--rules", "--strtable"};
constexpr std::string_view kLayoutFlags[] = {"--copybook", "--fold-case", "--no-fast-path"};

}  // namespace

bool parseDataArguments(const std::vector<std::string_view>& args, DataOptions& o,
                        std::string& error, bool& help) {
  help = false;
  std::vector<std::string_view> layoutArgs;
  std::vector<std::string> positional;
  bool ended = false;
  bool rulesGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (ended || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      ended = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    }
    std::string_view name = arg, value;
    const bool joined = splitJoinedOption(arg, name, value);
    bool flag = false;
    for (std::string_view f : kLayoutFlags)
      if (name == f && !joined) flag = true;
    if (flag) {
      layoutArgs.push_back(arg);
      continue;
    }
    if (name == "--dump" && !joined) {
      o.dump = true;
      continue;
    }
    if (name == "--check" && !joined) {
      o.check = true;
      continue;
    }
    static constexpr std::string_view kDataValueOptions[] = {
        "--record", "--lrecl", "--recfm",   "--encoding", "--redefines", "--when",
        "--csv",    "--jsonl", "--from",    "--count",    "--threads",   "--offset",
        "--length", "--block-size"};
    bool known = false, layout = false;
    for (std::string_view v : kDataValueOptions) known |= v == name;
    for (std::string_view v : kLayoutValueOptions) layout |= v == name;
    if (!known && !layout) {
      error = "unknown option '" + std::string(joined ? name : arg) + "' of quillmap data";
      return false;
    }
    if (!joined) {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (value.empty()) {
      error = std::string(name) + " needs a value";
      return false;
    }
    if (layout) {
      if (name == "--rules") rulesGiven = true;
      layoutArgs.push_back(name);
      layoutArgs.push_back(value);
      continue;
    }
    std::uint64_t n = 0;
    auto needNumber = [&](std::uint64_t min) {
      if (!number(value, n) || n < min) {
        error = std::string(name) + " needs a number" + (min > 0 ? " of at least " + std::to_string(min) : "") +
                ", not '" + std::string(value) + "'";
        return false;
      }
      return true;
    };
    if (name == "--record") {
      o.record = value;
    } else if (name == "--lrecl") {
      if (!needNumber(1)) return false;
      if (n > static_cast<std::uint64_t>(kLargestRecord)) {
        error = "--lrecl " + std::string(value) + " is longer than the longest record read (" +
                std::to_string(kLargestRecord) + ")";
        return false;
      }
      o.lrecl = static_cast<std::int64_t>(n);
    } else if (name == "--recfm") {
      std::string v(value);
      for (char& c : v)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (v == "f" || v == "fb") o.format = RecordFormat::Fixed;
      else if (v == "v") o.format = RecordFormat::Variable;
      else if (v == "gnucobol-v") o.format = RecordFormat::GnuCobolVariable;
      else if (v == "vb") o.format = RecordFormat::VariableBlocked;
      else if (v == "text") o.format = RecordFormat::Text;
      else {
        error = "--recfm needs f, v, vb, gnucobol-v or text, not '" + std::string(value) + "'";
        return false;
      }
    } else if (name == "--encoding") {
      o.encoding = value;
    } else if (name == "--redefines") {
      const std::size_t eq = value.find('=');
      if (eq == std::string_view::npos || eq == 0 || eq + 1 == value.size()) {
        error = "--redefines needs NAME=OTHER, not '" + std::string(value) + "'";
        return false;
      }
      o.redefines.push_back({std::string(value.substr(0, eq)), std::string(value.substr(eq + 1))});
    } else if (name == "--when") {
      const std::size_t eq = value.find('=');
      const std::size_t colon = value.rfind(':');
      if (eq == std::string_view::npos || eq == 0 || colon == std::string_view::npos ||
          colon < eq || colon + 1 == value.size()) {
        error = "--when needs FIELD=VALUE:NAME, not '" + std::string(value) + "'";
        return false;
      }
      o.whens.push_back({std::string(value.substr(0, eq)),
                         std::string(value.substr(eq + 1, colon - eq - 1)),
                         std::string(value.substr(colon + 1))});
    } else if (name == "--csv") {
      o.csvFile = value;
    } else if (name == "--jsonl") {
      o.jsonFile = value;
    } else if (name == "--from") {
      if (!needNumber(1)) return false;
      o.from = n;
    } else if (name == "--count") {
      if (!needNumber(1)) return false;
      o.count = n;
    } else if (name == "--threads") {
      if (!needNumber(1)) return false;
      o.threads = static_cast<unsigned>(std::min<std::uint64_t>(n, 256));
    } else if (name == "--offset") {
      if (!needNumber(0)) return false;
      o.offset = n;
    } else if (name == "--length") {
      if (!needNumber(1)) return false;
      o.length = n;
    } else if (name == "--block-size") {
      if (!needNumber(64)) return false;
      o.blockSize = static_cast<std::size_t>(std::min<std::uint64_t>(n, 1u << 30));
    }
  }
  if (positional.size() != 2) {
    error = positional.size() < 2 ? "needs SOURCE and DATAFILE" : "takes only SOURCE and DATAFILE";
    return false;
  }
  o.source = positional[0];
  o.dataFile = positional[1];
  if (!rulesGiven) {
    layoutArgs.push_back("--rules");
    layoutArgs.push_back("mf");
  }
  CommandLine cl = parseCommandLine(layoutArgs);
  if (cl.action == CommandAction::UsageError) {
    error = cl.error;
    return false;
  }
  o.layout = cl.options;
  if (o.layout.rules == "classic") {
    error = "--rules classic is the layout builder's own rule set, by which no compiler stores "
            "data: use mf, ibm or gnucobol-ibm";
    return false;
  }
  LayoutRules known;
  if (!layoutRulesByName(o.layout.rules, known)) {
    error = "--rules " + o.layout.rules + " cannot lay out records for reading data here";
    return false;
  }
  if (!o.dump && !o.check && o.csvFile.empty() && o.jsonFile.empty()) {
    error = "nothing to do: give --csv FILE, --jsonl FILE, --dump or --check";
    return false;
  }
  int toStdout = (o.csvFile == "-") + (o.jsonFile == "-") + o.dump;
  if (toStdout > 1) {
    error = "only one of --csv -, --jsonl - and --dump may write to standard output";
    return false;
  }
  if (o.dump && (o.check || !o.csvFile.empty() || !o.jsonFile.empty())) {
    error = "--dump shows records on its own: leave out --csv, --jsonl and --check";
    return false;
  }
  return true;
}

namespace {

// An output of decoded records: a file, or standard output. The decoded blocks are large and
// go to the system as they are; a write that fails is noted.
class Sink {
 public:
  bool open(const std::string& name) {
    name_ = name;
    if (name == "-") {
      std::cout.flush();
      fd_ = 1;
      return true;
    }
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    struct stat st;
    regular_ = fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    return fd_ >= 0;
  }
  void write(std::string_view s) {
    while (fd_ >= 0 && !failed_ && !s.empty()) {
      const ssize_t n = ::write(fd_, s.data(), s.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        break;
      }
      s.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Closes it; false when a write failed. A failed file is removed (a regular file: not a
  // device such as /dev/full), so that none that looks complete is left.
  bool close() {
    if (fd_ < 0) return !failed_;
    if (fd_ != 1 && ::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    if (failed_ && regular_) ::unlink(name_.c_str());
    return !failed_;
  }
  void abandon() {
    if (fd_ > 1) {
      ::close(fd_);
      if (regular_) ::unlink(name_.c_str());
    }
    fd_ = -1;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool regular_ = false;
  bool failed_ = false;
};

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The console lines of the layout run that say nothing is wrong: the banner, the dialogue
// and the closing lines.
bool routineLine(const std::string& line, const std::string& source) {
  static const char* const kRoutine[] = {
      "QUILLMAP : PC Version 1.00 16 June 1993",
      "Record layout tables for COBOL programs, by the QUILLMAP developers",
      "This program reads a COBOL source file and prints a record layout table ",
      "for each 01 level structure found ",
      "It reads a file called STRTABLE.TXTand writes a print file RECTABLE.DAT",
      "All files must be in current directory",
      "SOURCE FILE NAME?",
      "END OF DATA DIVISION",
      "END OF INPUT REACHED",
      "END OF RUN",
  };
  for (const char* r : kRoutine)
    if (line == r) return true;
  return line == source.substr(0, 40);
}

std::string formatText(RecordFormat f, std::int64_t lrecl) {
  switch (f) {
    case RecordFormat::Fixed:
      return lrecl > 0 ? "fixed-length records of " + std::to_string(lrecl) + " bytes"
                       : "records of the length their OCCURS DEPENDING ON counts give";
    case RecordFormat::Variable: return "variable-length records with an RDW";
    case RecordFormat::GnuCobolVariable: return "variable-length records with GnuCOBOL's header";
    case RecordFormat::VariableBlocked: return "variable-length records in blocks with a BDW";
    case RecordFormat::Text: return "lines of text";
  }
  return "";
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void say(const std::string& text) { std::cerr << "quillmap data: " << text << "\n"; }

}  // namespace

namespace {

// The layout run, its console kept: what it says beyond the usual dialogue goes to standard
// error, so that nothing of it mixes into records on standard output. Returns 0 when the
// record asked for was laid out and can be read, else the exit status.
int layOutRecord(DataOptions& o, RecordCapture& capture) {
  if (const char* cobcpy = std::getenv("COBCPY")) appendFolderList(cobcpy, o.layout.copyPath);
  o.layout.source = o.source;
  o.layout.recordSink = &capture;
  std::istringstream noInput;
  std::ostringstream said;
  int code;
  {
    Console console(noInput, said, true);
    FileSystem files;
    auto run = std::make_unique<Run>(o.layout, console, files);
    code = run->execute();
  }
  {
    std::istringstream lines(said.str());
    std::string line;
    while (std::getline(lines, line))
      if (!routineLine(line, o.source)) std::cerr << line << "\n";
  }
  if (code != 0) {
    say("the layout run of " + o.source + " ended with status " + std::to_string(code));
    return code;
  }
  if (!capture.found()) {
    if (capture.names().empty()) {
      say(o.source + ": no 01-level record was laid out");
      return 3;
    }
    std::string names;
    for (const std::string& n : capture.names()) names += (names.empty() ? "" : ", ") + n;
    say(o.source + " has no 01-level record " + o.record + " (it has " + names + ")");
    return 2;
  }
  if (o.record.empty() && capture.names().size() > 1) {
    // Every structure was seen by now: the run has ended.
    std::string names;
    for (const std::string& n : capture.names()) names += (names.empty() ? "" : ", ") + n;
    say(o.source + " has " + std::to_string(capture.names().size()) + " records (" + names +
        "): choose one with --record");
    return 2;
  }
  const DataRecord& record = capture.record();
  if (!record.problems.empty()) {
    // A value decoded at a wrong offset is worse than none: such a record is refused.
    for (const std::string& p : record.problems)
      say(record.name + " cannot be read by the " + o.layout.rules + " rules: " + p);
    return 3;
  }

  return 0;
}

// --dump: the records from --from for --count, field by field, on standard output.
int dumpRecords(const DataOptions& o, const RecordPlan& plan, const CodePage& cp,
                RecordReader& reader) {
  std::vector<RecordRef> refs;
  const unsigned char* base = nullptr;
  FieldDecoder dec(cp);
  RecordPlan::State state;
  plan.initState(state);
  std::string text;
  const std::uint64_t last = o.from + o.count - 1 < o.from ? UINT64_MAX : o.from + o.count - 1;
  bool any = false;
  while (reader.next(refs, base)) {
    for (const RecordRef& r : refs) {
      if (r.number < o.from || r.number > last) continue;
      text.clear();
      if (any) text += '\n';
      dumpRecord(plan, dec, state, base + r.start, r.length, r.number, r.fileOffset, text);
      std::fwrite(text.data(), 1, text.size(), stdout);
      any = true;
    }
    if (!refs.empty() && refs.back().number >= last) break;
  }
  std::fflush(stdout);
  for (const std::string& p : reader.problems()) say(o.dataFile + ": " + p);
  if (!any) {
    say(o.dataFile + " has no record " + std::to_string(o.from) + " (" +
        std::to_string(reader.records()) + " records read)");
    return 1;
  }
  return reader.problems().empty() ? 0 : 1;
}

// Decodes every record of the file to the outputs, `threads` workers at a time; the counts
// of all of them in `total`.
void decodeRecords(const RecordPlan& plan, const CodePage& cp, RecordWorker::Outputs outputs,
                   unsigned threads, RecordReader& reader, Sink& csv, Sink& json, Stats& total) {
  std::vector<RecordRef> refs;
  const unsigned char* base = nullptr;
  // Two sets of workers: one decodes a block while the other's output is written.
  std::vector<std::unique_ptr<RecordWorker>> workers;
  for (unsigned t = 0; t < 2 * threads; ++t)
    workers.push_back(std::make_unique<RecordWorker>(plan, cp, outputs));
  std::future<void> writing[2];
  auto decodeSlice = [&](RecordWorker& w, const unsigned char* b, const RecordRef* first,
                         const RecordRef* end) {
    for (const RecordRef* r = first; r != end; ++r) w.process(b + r->start, r->length, r->number);
  };
  auto writeSet = [&](int set) {
    for (unsigned t = 0; t < threads; ++t) {
      RecordWorker& w = *workers[set * threads + t];
      csv.write(w.csv.view());
      json.write(w.json.view());
    }
  };
  int set = 0;
  bool more = reader.next(refs, base);
  std::vector<RecordRef> nextRefs;
  const unsigned char* nextBase = nullptr;
  while (more) {
    if (writing[set].valid()) writing[set].get();
    for (unsigned t = 0; t < threads; ++t) {
      workers[set * threads + t]->csv.clear();
      workers[set * threads + t]->json.clear();
    }
    if (threads == 1) {
      decodeSlice(*workers[set], base, refs.data(), refs.data() + refs.size());
      more = reader.next(nextRefs, nextBase);
    } else {
      // The block's records in equal runs, one per thread; the next block is read meanwhile.
      std::vector<std::thread> running;
      const std::size_t n = refs.size();
      for (unsigned t = 0; t < threads; ++t) {
        const std::size_t a = n * t / threads, b = n * (t + 1) / threads;
        if (a == b) continue;
        running.emplace_back(decodeSlice, std::ref(*workers[set * threads + t]), base,
                             refs.data() + a, refs.data() + b);
      }
      more = reader.next(nextRefs, nextBase);
      for (std::thread& t : running) t.join();
    }
    for (unsigned t = 0; t < threads; ++t) {
      RecordWorker& w = *workers[set * threads + t];
      total.merge(w.stats);
      w.stats.reset(static_cast<std::size_t>(plan.fieldCount()));
    }
    // The output is written in record order: this block's once the one before is written,
    // while the next block is decoded.
    if (writing[set ^ 1].valid()) writing[set ^ 1].get();
    if (threads == 1) writeSet(set);
    else writing[set] = std::async(std::launch::async, [&writeSet, set] { writeSet(set); });
    refs.swap(nextRefs);
    base = nextBase;
    set ^= 1;
  }
  for (auto& w : writing)
    if (w.valid()) w.get();
}

}  // namespace

int dataCommand(const std::vector<std::string_view>& args) {
  DataOptions o;
  std::string error;
  bool help = false;
  if (!parseDataArguments(args, o, error, help)) {
    std::cerr << "quillmap data: " << error << " (see quillmap data --help)\n";
    return 2;
  }
  if (help) {
    std::cout << kDataUsage << kDataHelp;
    return 0;
  }
  const StorageConventions conventions =
      o.layout.rules == "ibm" ? StorageConventions::Mainframe : StorageConventions::GnuCobol;

  RecordCapture capture(o.record, o.layout.rules, conventions);
  if (const int status = layOutRecord(o, capture); status != 0) return status;
  DataRecord& record = capture.record();

  CodePage cp;
  if (o.encoding.empty()) o.encoding = conventions == StorageConventions::Mainframe ? "cp037" : "ascii";
  if (!cp.load(o.encoding, error)) {
    say(error);
    return 2;
  }
  RecordPlan plan;
  if (!plan.build(record, cp, o.redefines, o.whens, error)) {
    say(error);
    return 2;
  }

  // The file's records.
  RecordReader::Settings settings;
  settings.format = o.format;
  settings.blockSize = o.blockSize;
  settings.offset = o.offset;
  settings.length = o.length;
  if (o.format == RecordFormat::Fixed)
    settings.recordLength = o.lrecl > 0 ? o.lrecl : plan.hasOdo() ? 0 : record.size;
  settings.longestLine = static_cast<std::size_t>(std::max<std::int64_t>(4 * record.size, 1 << 16));
  if (o.format == RecordFormat::Fixed && settings.recordLength > 0 && o.offset > 0 &&
      o.offset % static_cast<std::uint64_t>(settings.recordLength) != 0) {
    std::cerr << "quillmap data: --offset " << o.offset << " is not on a record boundary (a "
              << "multiple of " << settings.recordLength << ") (see quillmap data --help)\n";
    return 2;
  }
  if (o.lrecl > 0 && o.lrecl < record.size)
    say("--lrecl " + std::to_string(o.lrecl) + " is shorter than " + record.name + " (" +
        std::to_string(record.size) + " bytes): the items past it are marked invalid");
  FieldDecoder lengthDecoder(cp);
  RecordPlan::State lengthState;
  plan.initState(lengthState);
  auto lengthOf = [&](const unsigned char* p, std::size_t available) -> std::int64_t {
    // The counts are read from the bytes at hand; a count the bytes do not reach yet
    // needs more of them.
    plan.resolve(p, available, lengthDecoder, lengthState);
    for (Fault f : lengthState.countFault)
      if (f == Fault::PastEnd) return -1;
    return lengthState.length <= static_cast<std::int64_t>(available) ? lengthState.length : -1;
  };
  RecordReader reader;
  if (!reader.open(o.dataFile, settings, lengthOf, error)) {
    std::cout << "Run time error number: 013\n";
    say(error);
    return 13;
  }
  for (const std::string& out : {o.csvFile, o.jsonFile})
    if (!out.empty() && out != "-" && (sameFile(out, o.dataFile) || sameFile(out, o.source))) {
      say(out + " is an input of this run: not written over");
      return 2;
    }

  RecordWorker::Outputs outputs;
  outputs.csv = !o.csvFile.empty();
  outputs.json = !o.jsonFile.empty();
  outputs.check = o.check;
  outputs.padWithSpaces = o.format == RecordFormat::Text;
  outputs.columns = o.layout.fastPath;  // --no-fast-path: every row by the general walk
  using Length = RecordWorker::Outputs::Length;
  outputs.length = o.format == RecordFormat::Text ? Length::NotLonger
                   : o.format == RecordFormat::Fixed ? Length::Any
                                                     : Length::Exact;

  if (o.dump) return dumpRecords(o, plan, cp, reader);

  Sink csv, json;
  if (outputs.csv && !csv.open(o.csvFile)) {
    std::cout << "Cannot write file " << o.csvFile << "\nRun time error number: 030\n";
    return 30;
  }
  if (outputs.json && !json.open(o.jsonFile)) {
    csv.abandon();
    std::cout << "Cannot write file " << o.jsonFile << "\nRun time error number: 030\n";
    return 30;
  }
  if (outputs.csv) csv.write(csvHeader(plan));

  const unsigned threads =
      o.threads > 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency());
  Stats total;
  total.reset(static_cast<std::size_t>(plan.fieldCount()));
  decodeRecords(plan, cp, outputs, threads, reader, csv, json, total);
  const bool csvOk = csv.close();
  const bool jsonOk = json.close();
  if (!csvOk || !jsonOk) {
    std::cout << "Cannot write file " << (!csvOk ? o.csvFile : o.jsonFile)
              << "\nRun time error number: 030\n";
    return 30;
  }

  // What was found.
  CheckFacts facts;
  facts.dataFile = o.dataFile;
  facts.fileSize = reader.fileSize();
  facts.format = formatText(o.format, settings.recordLength);
  facts.record = record.name;
  facts.rules = o.layout.rules;
  facts.encoding = cp.name();
  facts.fileProblems = reader.problems();
  facts.cutLines = reader.cutLines();
  bool invalid = false;
  const std::string report = checkReport(facts, plan, total, invalid);
  if (o.check) {
    // On standard error when the records go to standard output.
    if (o.csvFile == "-" || o.jsonFile == "-") std::cerr << report;
    else std::cout << report;
    std::cout.flush();
    return invalid ? 1 : 0;
  }
  for (const std::string& p : reader.problems()) say(o.dataFile + ": " + p);
  if (total.lengthMismatches > 0)
    say(o.dataFile + ": " + plural(total.lengthMismatches, "record does", "records do") +
        " not have the length its layout gives (see --check)");
  if (total.invalidValues() > 0)
    say(o.dataFile + ": " + plural(total.invalidValues(), "invalid value", "invalid values") +
        " in " + plural(total.invalidRecords, "record", "records") + " (" +
        recordList(total.firstInvalid, total.firstInvalidCount, total.invalidRecords) +
        "), written as the hex of their bytes (see --check)");
  return invalid ? 1 : 0;
}

}  // namespace qm::data
