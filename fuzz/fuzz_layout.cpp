// Record structures made from arbitrary bytes, up to 2,000 entries, so that structures pass
// the 500-item layout table: every level, PICTURE, USAGE, OCCURS, REDEFINES, SYNC and VALUE
// in any order.
//   byte 0: bits 0-1 rules (classic, mf, ibm, gnucobol-ibm); bit 2 --fold-case (and the
//           program in lower case)
//   then three bytes an entry: level, picture, clauses.
// Checked: the run ends normally; the general item path gives the same console and files;
// the JSON document is valid against docs/layout.schema.json.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/run.h"
#include "fuzz_support.h"
#include "layout/json_check.h"

namespace {

const char* const kLevels[] = {"01", "05", "05", "10", "10", "15", "49", "66", "77", "88",
                               "03", "07", "02", "04", "06", "08"};
const char* const kPictures[] = {"X",        "X(10)",   "9(5)",    "S9(7)V99", "S9(18)", "9(4)V9(2)",
                                 "ZZZ9",     "-9(4)",   "ZZ,ZZ9.99", "A(4)",  "N(3)",   "X(65535)",
                                 "S9(4)",    "99V",     "PPP999",  "9(5)PPP"};
const char* const kUsages[] = {"",          " COMP",          " COMP-3",       " COMP-1", " COMP-2",
                               " BINARY",   " COMP-5",        " PACKED-DECIMAL", " INDEX", " POINTER",
                               " COMP-4",   " DISPLAY",       " BINARY-LONG", " COMP-6", " FLOAT-LONG",
                               " SIGN LEADING SEPARATE"};

std::string lowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string program(const std::uint8_t* data, std::size_t size) {
  std::string p = "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. F.\n       DATA DIVISION.\n"
                  "       WORKING-STORAGE SECTION.\n";
  const std::size_t entries = std::min<std::size_t>(size / 3, 2000);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t level = data[3 * i], picture = data[3 * i + 1], clauses = data[3 * i + 2];
    const std::string lv = i == 0 ? "01" : kLevels[level & 15];
    std::string e = (lv == "01" || lv == "77" ? "       " : "           ") + lv + "  F" + std::to_string(i);
    if (lv == "66") e += " RENAMES F" + std::to_string(i / 2);
    if (lv == "88") e += " VALUE 'Y'";
    if ((level & 16) && i > 0) e += " REDEFINES F" + std::to_string(i - 1);
    if (picture & 16) e += " PIC " + std::string(kPictures[picture & 15]);
    e += kUsages[clauses & 15];
    if (clauses & 16) e += " SYNC";
    if (clauses & 32) e += " OCCURS " + std::to_string(1 + (picture >> 5) * (level >> 5) * 37);
    if ((clauses & 64) && (level & 32)) e += " DEPENDING ON F0";
    if (clauses & 128) e += " VALUE ZERO";
    // Entries longer than the line go on in area B of the next one.
    while (e.size() > 72) {
      std::size_t cut = e.rfind(' ', 72);
      if (cut == std::string::npos || cut <= 11) cut = 72;
      p += e.substr(0, cut) + "\n";
      e = "           " + e.substr(cut);
    }
    p += e + ".\n";
  }
  return p + "       PROCEDURE DIVISION.\n           STOP RUN.\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned flags = data[0];
  std::string source = program(data + 1, size - 1);
  qm::RunOptions options;
  options.source = "F.CBL";
  const char* const rules[] = {"classic", "mf", "ibm", "gnucobol-ibm"};
  options.rules = rules[flags & 3];
  if (flags & 4) {
    options.foldCase = true;
    source = lowerCase(source);
  }
  options.jsonFile = "F.JSON";
  options.csvFile = "F.CSV";
  const auto usual = qmfuzz::runBothPaths(options, {{"F.CBL", source}}, true);
  if (usual->status != 0) qmfuzz::finding("a run over records did not end normally");

  static const qmtest::json::Value schema =
      qmtest::json::Parser(qmfuzz::projectFile("docs/layout.schema.json")).parse();
  std::vector<std::string> errors;
  try {
    qmtest::json::validate(qmtest::json::Parser(usual->mem.files["F.JSON"]).parse(), schema, "$", errors);
  } catch (const std::runtime_error&) {
    qmfuzz::finding("the JSON document does not parse");
  }
  if (!errors.empty()) qmfuzz::finding(("the JSON document breaks its schema: " + errors[0]).c_str());
  return 0;
}
