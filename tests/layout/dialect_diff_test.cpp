// The GnuCOBOL rules against the compiler: random record structures are compiled with GnuCOBOL
// (`cobc -std=mf` for `--rules mf` and for the default rules, `cobc -std=ibm` for
// `--rules gnucobol-ibm`) into small
// programs that print every item's offset (a C helper gets the record and the item by
// reference) and length. The same structures are laid out by the engine from their words, and
// the same programs are read by the whole tool with those rules and `--json`. Skipped where
// cobc is not installed. The default rules part from the mf dialect where the original rules
// define a size of their own; records that hold such an entry are left out by the name of the
// difference and counted, and every other record must agree; their SYNC clauses are taken out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "layout/dialect_rules.h"
#include "layout/json_check.h"
#include "layout/record_generator.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStructuresPerDialect = 2000;
constexpr int kStructuresPerProgram = 50;

// GnuCOBOL behaviours that differ from the dialect it imitates; the values they touch are left
// out of the comparison (and counted), the engine keeps the dialect's static layout.
//
// "odo-run-time-address": in a record with an OCCURS DEPENDING ON table, GnuCOBOL computes the
// address and length of every item after the table at run time by adding up the lengths of the
// items before it; REDEFINES overlays and SYNC padding are not taken into account there, so
// such items come out shifted once a REDEFINES or a slack byte precedes them.
constexpr const char* kOdoRunTimeAddress = "odo-run-time-address";
// "renames-negative-length": GnuCOBOL accepts a RENAMES ... THRU whose THRU item ends before the
// first item begins (a REDEFINES of something earlier) and gives it a negative length; the
// engine gives such a RENAMES the length 0. Its start is still compared.
constexpr const char* kRenamesNegativeLength = "renames-negative-length";

// Whether the entry's text holds `word` (upper case) in any case.
bool holds(const std::string& text, const std::string& word) {
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(word) != std::string::npos;
}

// Whether item j falls under a known divergence; `sizeOnly` when only its length does.
const char* divergence(const qmtest::GeneratedRecord& rec, const qm::RecordLayout& layout, int j,
                       bool& sizeOnly) {
  sizeOnly = false;
  if (rec.counters.empty()) return nullptr;
  const int n = static_cast<int>(rec.entries.size());
  auto subtreeEnd = [&](int k) {
    int end = k + 1;
    while (end < n && rec.entries[end].level > rec.entries[k].level && rec.entries[end].level != 66)
      ++end;
    return end;
  };
  int odo = -1;
  for (int k = 0; k < n; ++k)
    if (holds(rec.entries[k].text, " DEPENDING ON ")) odo = k;
  auto disturbed = [&](int upTo) {
    for (int k = 0; k < upTo; ++k)
      if (holds(rec.entries[k].text, " REDEFINES ") ||
          layout.placement(k).slack > 0)
        return true;
    return false;
  };
  if (j == 0) {
    sizeOnly = true;
    return disturbed(n) ? kOdoRunTimeAddress : nullptr;
  }
  if (j < subtreeEnd(odo)) return nullptr;
  return disturbed(subtreeEnd(j)) ? kOdoRunTimeAddress : nullptr;
}

// The picture string of an entry's text (upper case), or "".
std::string pictureOf(const std::string& upper) {
  for (const char* key : {" PIC ", " PICTURE "}) {
    const std::size_t at = upper.find(key);
    if (at == std::string::npos) continue;
    const std::size_t start = at + std::string_view(key).size();
    return upper.substr(start, upper.find(' ', start) - start);
  }
  return "";
}

// The 9s of a picture (repeat counts expanded), not its Ps.
int digitsOf(const std::string& picture) {
  int digits = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (picture[i] != '9') continue;
    if (i + 1 < picture.size() && picture[i + 1] == '(') {
      digits += std::atoi(picture.c_str() + i + 2);
      i = picture.find(')', i);
    } else {
      ++digits;
    }
  }
  return digits;
}

bool binaryUsageWord(const std::string& upper) {
  for (const char* w : {" COMP", " COMPUTATIONAL", " BINARY", " COMP-4", " COMP-5",
                        " COMPUTATIONAL-4", " COMPUTATIONAL-5"})
    for (std::size_t at = upper.find(w); at != std::string::npos; at = upper.find(w, at + 1)) {
      const std::size_t end = at + std::string_view(w).size();
      if (end == upper.size() || upper[end] == ' ') return true;
    }
  return false;
}

bool anyUsageWord(const std::string& upper) {
  return upper.find(" COMP") != std::string::npos || upper.find(" BINARY") != std::string::npos ||
         upper.find(" PACKED") != std::string::npos || upper.find(" DISPLAY") != std::string::npos ||
         upper.find(" INDEX") != std::string::npos || upper.find(" POINTER") != std::string::npos ||
         upper.find(" FLOAT") != std::string::npos;
}

// Where the default rules part from `cobc -std=mf` by the original rules' definition, the
// difference a record holds, or null: SYNC anywhere; BLANK WHEN ZERO on a picture with
// decimal places (a V or a leading P); an unsigned binary of 7 or 12 digits, by its own usage
// or its group's.
const char* classicDifference(const qmtest::GeneratedRecord& rec) {
  const int n = static_cast<int>(rec.entries.size());
  std::vector<std::string> upper(n);
  for (int k = 0; k < n; ++k) {
    upper[k] = rec.entries[k].text;
    for (char& c : upper[k]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  for (int k = 0; k < n; ++k)
    if (upper[k].find(" SYNC") != std::string::npos) return "classic-sync";
  for (int k = 0; k < n; ++k) {
    const std::string pic = pictureOf(upper[k]);
    if (upper[k].find(" BLANK ") != std::string::npos &&
        (pic.find('V') != std::string::npos || (!pic.empty() && pic[0] == 'P')))
      return "classic-blank-when-zero-decimals";
    if (pic.empty() || pic[0] == 'S' || pic.find('9') == std::string::npos) continue;
    const int digits = digitsOf(pic);
    if (digits != 7 && digits != 12) continue;
    bool binary = binaryUsageWord(upper[k]);
    if (!anyUsageWord(upper[k]))
      // The usage of the nearest enclosing group that gives one.
      for (int a = k - 1, level = rec.entries[k].level; a >= 0; --a) {
        if (rec.entries[a].level >= level || rec.entries[a].level == 66) continue;
        level = rec.entries[a].level;
        if (anyUsageWord(upper[a])) {
          binary = binaryUsageWord(upper[a]);
          break;
        }
      }
    if (binary) return "classic-unsigned-binary-7-or-12-digits";
  }
  return nullptr;
}

// The record without its SYNC clauses, for the default rules (whose SYNC is the original
// rules' own, not the compiler's).
void dropSync(qmtest::GeneratedRecord& rec) {
  for (auto& e : rec.entries)
    for (const char* word : {" SYNCHRONIZED", " synchronized", " SYNC", " sync"})
      for (std::size_t at = e.text.find(word); at != std::string::npos; at = e.text.find(word, at)) {
        const std::size_t end = at + std::string_view(word).size();
        if (end == e.text.size() || e.text[end] == ' ') e.text.erase(at, end - at);
        else at = end;
      }
}

bool haveCobc() { return std::system("command -v cobc >/dev/null 2>&1") == 0; }

struct Observed {
  long long offset = -1;
  long long size = -1;
};

// Every record of one program: item -> (offset, size) as the compiled program printed them.
using Observations = std::map<std::pair<int, int>, Observed>;

std::string programText(const std::vector<qmtest::GeneratedRecord>& records, int programNo) {
  std::vector<std::string> out = {"       IDENTIFICATION DIVISION.",
                                  "       PROGRAM-ID. DIFF" + std::to_string(programNo) + ".",
                                  "       DATA DIVISION.", "       WORKING-STORAGE SECTION."};
  for (const auto& rec : records)
    for (const auto& [name, value] : rec.constants)
      qmtest::appendEntryLines("78 " + name + " VALUE " + std::to_string(value), out);
  for (const auto& rec : records)
    for (const auto& e : rec.entries) qmtest::appendEntryLines(e.text, out);
  for (const auto& rec : records)
    for (const auto& [counter, max] : rec.counters)
      qmtest::appendEntryLines("01 " + counter + " PIC 9(4) COMP-5", out);
  out.push_back("       PROCEDURE DIVISION.");
  for (const auto& rec : records)
    for (const auto& [counter, max] : rec.counters)
      qmtest::appendEntryLines("MOVE " + std::to_string(max) + " TO " + counter, out);
  for (std::size_t r = 0; r < records.size(); ++r) {
    const auto& rec = records[r];
    for (std::size_t j = 0; j < rec.entries.size(); ++j) {
      const auto& e = rec.entries[j];
      if (!e.referable) continue;
      std::string ref = e.name;
      if (e.subscripts > 0) {
        ref += "(";
        for (int s = 0; s < e.subscripts; ++s) ref += s ? " 1" : "1";
        ref += ")";
      }
      out.push_back("           DISPLAY \"" + std::to_string(r) + " " + std::to_string(j) +
                    " \" WITH NO ADVANCING");
      if (j == 0)
        out.push_back("           DISPLAY \"0\" WITH NO ADVANCING");
      else
        qmtest::appendEntryLines("    CALL \"QMOFF\" USING " + rec.name + " " + ref, out);
      qmtest::appendEntryLines("    DISPLAY \" \" LENGTH OF " + ref, out);
    }
  }
  out.push_back("           STOP RUN.");
  std::string text;
  for (const auto& l : out) text += l + "\n";
  return text;
}

const char* const kHelper =
    "#include <stdio.h>\n"
    "int QMOFF(unsigned char *record, unsigned char *item) {\n"
    "  printf(\"%ld\", (long)(item - record));\n"
    "  return 0;\n"
    "}\n";

class DialectDiff : public ::testing::TestWithParam<const char*> {};

TEST_P(DialectDiff, EngineMatchesGnuCobolOnGeneratedStructures) {
  if (!haveCobc()) GTEST_SKIP() << "cobc (GnuCOBOL) not found: the differential test is skipped";
  const std::string dialect = GetParam();
  const std::string standard = dialect == "gnucobol-ibm" ? "ibm" : "mf";  // cobc's -std
  qm::LayoutRules rules;
  ASSERT_TRUE(qm::layoutRulesByName(dialect, rules));

  char templ[] = "/tmp/quillmap-diff-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  fs::path dir(templ);
  std::ofstream(dir / "helper.c") << kHelper;

  // Structures: seeds 1 to kStructuresPerDialect, so both dialects see the same ones.
  qmtest::RecordGenerator gen;
  const int programs = kStructuresPerDialect / kStructuresPerProgram;
  std::vector<std::vector<qmtest::GeneratedRecord>> batches(programs);
  for (int p = 0; p < programs; ++p) {
    for (int k = 0; k < kStructuresPerProgram; ++k) {
      int seed = p * kStructuresPerProgram + k + 1;
      batches[p].push_back(gen.generate(static_cast<std::uint64_t>(seed), k));
      if (dialect == "classic") dropSync(batches[p].back());
    }
    std::ofstream(dir / ("p" + std::to_string(p) + ".cbl")) << programText(batches[p], p);
  }

  // Compile and run all programs in parallel.
  std::string script = "cd '" + dir.string() + "' && for i in $(seq 0 " +
                       std::to_string(programs - 1) +
                       "); do ( cobc -x -std=" + standard +
                       " -w p$i.cbl helper.c -o p$i >p$i.err 2>&1 && ./p$i >p$i.out 2>>p$i.err;"
                       " echo $? >p$i.rc ) & done; wait";
  ASSERT_EQ(std::system(script.c_str()), 0);

  auto layout = std::make_unique<qm::RecordLayout>();
  const std::string strtable = qmtest::projectFile("data/STRTABLE.TXT");
  int toolItems = 0;
  int compared = 0;
  int items = 0;
  std::map<std::string, int> excluded;
  std::map<std::string, int> excludedRecords;  // the default rules: records left out
  std::vector<std::string> mismatches;
  for (int p = 0; p < programs; ++p) {
    std::ifstream rcFile(dir / ("p" + std::to_string(p) + ".rc"));
    int rc = -1;
    rcFile >> rc;
    std::ifstream errFile(dir / ("p" + std::to_string(p) + ".err"));
    std::stringstream err;
    err << errFile.rdbuf();
    ASSERT_EQ(rc, 0) << "program " << p << " failed:\n" << err.str().substr(0, 4000);

    Observations seen;
    std::ifstream outFile(dir / ("p" + std::to_string(p) + ".out"));
    std::string line;
    while (std::getline(outFile, line)) {
      std::istringstream in(line);
      int r, j;
      std::string off, len;
      in >> r >> j >> off >> len;
      seen[{r, j}] = Observed{std::atoll(off.c_str()), std::atoll(len.c_str())};
    }

    // The whole tool on the same program: its JSON, record by record.
    qm::RunOptions options;
    options.source = "P.CBL";
    options.rules = dialect;
    options.jsonFile = "L.JSON";
    std::ifstream program(dir / ("p" + std::to_string(p) + ".cbl"));
    std::stringstream programText;
    programText << program.rdbuf();
    qmtest::RunResult tool = qmtest::runInProcess(
        options, {{"STRTABLE.TXT", strtable}, {"P.CBL", programText.str()}});
    ASSERT_EQ(tool.exitCode, 0) << tool.console;
    qmtest::json::Value doc = qmtest::json::Parser(tool.files["L.JSON"]).parse();
    std::map<std::string, const qmtest::json::Value*> toolRecords;
    for (const auto& rv : doc.get("records")->items) toolRecords[rv.get("name")->text] = &rv;

    for (int r = 0; r < kStructuresPerProgram; ++r) {
      const auto& rec = batches[p][r];
      if (dialect == "classic") {
        if (const char* differs = classicDifference(rec)) {
          ++excludedRecords[differs];
          ++compared;
          continue;
        }
      }
      const qmtest::json::Value* toolRecord = toolRecords.count(rec.name) ? toolRecords[rec.name] : nullptr;
      const std::vector<qmtest::json::Value>* toolList =
          toolRecord ? &toolRecord->get("items")->items : nullptr;
      if (!toolList || toolList->size() != rec.entries.size())
        mismatches.push_back(rec.name + ": the tool's JSON does not list its " +
                             std::to_string(rec.entries.size()) + " items");
      layout->clear();
      qm::ConstantTable constants;
      for (const auto& [name, value] : rec.constants) constants.define(name, value);
      layout->setConstants(&constants);
      std::vector<std::vector<std::string>> words;
      for (const auto& e : rec.entries) {
        auto w = qmtest::entryWords(e.text);
        std::vector<std::string_view> views(w.begin(), w.end());
        qm::ItemDescription d;
        qm::describeEntry(views, d);
        layout->add(d);
      }
      layout->layOut(rules);
      ++compared;
      for (int j = 0; j < static_cast<int>(rec.entries.size()); ++j) {
        const auto& e = rec.entries[j];
        if (!e.referable) continue;
        bool sizeOnly = false;
        const char* known = divergence(rec, *layout, j, sizeOnly);
        if (known && !sizeOnly) {
          ++excluded[known];
          continue;
        }
        auto it = seen.find({r, j});
        if (it == seen.end()) {
          mismatches.push_back(e.name + ": no output from the compiled program");
          continue;
        }
        ++items;
        const auto& pl = layout->placement(j);
        if (!known && e.level == 66 && it->second.size < 0 && pl.size == 0)
          known = kRenamesNegativeLength;
        if (known) ++excluded[known];
        if (toolList && toolList->size() == rec.entries.size()) {
          const auto& ti = (*toolList)[j];
          ++toolItems;
          if (ti.get("offset")->integer != it->second.offset ||
              (!known && ti.get("size")->integer != it->second.size))
            mismatches.push_back("tool: seed " + std::to_string(p * kStructuresPerProgram + r + 1) +
                                 " " + e.text + ": cobc " + std::to_string(it->second.offset) +
                                 "/" + std::to_string(it->second.size) + ", quillmap " +
                                 std::to_string(ti.get("offset")->integer) + "/" +
                                 std::to_string(ti.get("size")->integer));
        }
        if (pl.offset != it->second.offset || (!known && pl.size != it->second.size)) {
          std::ostringstream m;
          m << "seed " << (p * kStructuresPerProgram + r + 1) << " " << e.text << ": cobc "
            << it->second.offset << "/" << it->second.size << ", engine " << pl.offset << "/"
            << pl.size;
          mismatches.push_back(m.str());
        }
      }
    }
  }
  std::error_code ec;
  if (mismatches.empty()) fs::remove_all(dir, ec);

  std::ostringstream report;
  for (std::size_t i = 0; i < mismatches.size() && i < 40; ++i) report << mismatches[i] << "\n";
  EXPECT_EQ(mismatches.size(), 0u) << report.str() << "(kept " << dir.string() << ")";
  EXPECT_EQ(compared, kStructuresPerDialect);
  std::string left;
  for (const auto& [name, n] : excluded) left += " " + std::to_string(n) + " " + name + ";";
  for (const auto& [name, n] : excludedRecords)
    left += " " + std::to_string(n) + " records " + name + ";";
  std::printf("[ %s ] %d structures, %d items compared (engine), %d (quillmap --json), %zu"
              " mismatches; left out:%s\n",
              dialect.c_str(), compared, items, toolItems, mismatches.size(), left.c_str());
}

INSTANTIATE_TEST_SUITE_P(Dialects, DialectDiff, ::testing::Values("mf", "gnucobol-ibm", "classic"),
                         [](const auto& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
