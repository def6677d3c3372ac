// COPY expansion over copybook libraries of several files, in memory: chains, cycles, the
// depth limit, OF/IN library folders and several -I folders.
//   byte 0: bit 0 --fold-case; bit 1 --copybook; bits 2-3 rules (classic, mf, ibm, classic);
//           bit 4 the general item path (--no-fast-path) as well, compared with the usual one;
//           bit 5 --json and --csv; bits 6-7 how many of the -I folders are searched (1-4)
//   then pieces separated by NUL bytes: the source, then the copybooks, each under the name
//   of its place in kNames (a name of a later place may shadow an earlier one).
// The fan-out is kept small: a file is expanded at most once on any chain of COPY statements,
// so the product over the files of their COPY statements bounds the copies made; inputs
// whose product passes kMaxCopies are passed over (a bound on expansion is another matter).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz_support.h"

namespace {

// Where each copybook of the input is put: in the -I folders, in library folders for
// COPY name OF LIB, beside the source, and long chains' worth of distinct names.
const char* const kNames[] = {
    "cpy/A.cpy",     "cpy/B.cpy",     "cpy2/C.cpy",    "cpy/LIB/D.cpy", "cpy2/LIB/A.cpy",
    "E.cpy",         "cpy3/F.CBL",    "cpy4/G",        "cpy/B.CPY",     "cpy2/H.cob",
    "cpy/C1.cpy",    "cpy/C2.cpy",    "cpy/C3.cpy",    "cpy/C4.cpy",    "cpy/C5.cpy",
    "cpy/C6.cpy",    "cpy/C7.cpy",    "cpy/C8.cpy",    "cpy/C9.cpy",    "cpy2/C10.cpy",
    "cpy2/C11.cpy",  "cpy2/C12.cpy",  "cpy3/C13.cpy",  "cpy3/C14.cpy",  "cpy4/C15.cpy",
    "cpy4/C16.cpy",  "cpy4/C17.cpy",  "cpy4/C18.cpy",
};
constexpr std::size_t kPlaces = sizeof kNames / sizeof kNames[0];
constexpr double kMaxCopies = 20000;

// How many statements a piece may start: every COPY and INCLUDE, in any case, as words or not.
unsigned statements(const std::string& text) {
  unsigned n = 0;
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    auto at = [&](const char* word) {
      for (std::size_t k = 0; word[k]; ++k)
        if (i + k >= text.size() || std::toupper(static_cast<unsigned char>(text[i + k])) != word[k])
          return false;
      return true;
    };
    if (at("COPY") || at("INCLUDE")) ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned flags = data[0];
  std::vector<std::string> pieces(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      if (pieces.size() == kPlaces + 1) break;  // every place is taken
      pieces.emplace_back();
    }
    else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  double copies = 1;
  for (const std::string& p : pieces) copies *= std::max(1u, statements(p));
  if (copies > kMaxCopies) return 0;

  qm::RunOptions options;
  options.source = "SRC.CBL";
  options.foldCase = flags & 1;
  options.copybook = flags & 2;
  const char* const rules[] = {"classic", "mf", "ibm", "classic"};
  options.rules = rules[(flags >> 2) & 3];
  if (flags & 32) {
    options.jsonFile = "OUT.JSON";
    options.csvFile = "OUT.CSV";
  }
  const char* const folders[] = {"cpy", "cpy2", "cpy3", "cpy4"};
  for (unsigned i = 0; i <= ((flags >> 6) & 3); ++i) options.copyPath.push_back(folders[i]);

  std::map<std::string, std::string> files = {{"SRC.CBL", pieces[0]}};
  for (std::size_t i = 1; i < pieces.size(); ++i) files[kNames[i - 1]] = pieces[i];
  if (qmfuzz::runBothPaths(options, files, flags & 16)->status != 0)
    qmfuzz::finding("a run over copybooks did not end normally");
  return 0;
}
