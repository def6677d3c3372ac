// The CardDemo programs and copybooks, read with their copybook folders: every run reaches
// its end, the record sizes agree with GnuCOBOL's (where both lay the record out by the same
// rules), and the copybooks that state their record length in a comment agree with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace qmtest;

const fs::path kCorpus = corpusRoot() / "carddemo";

bool hasExtension(const fs::path& p, std::initializer_list<const char*> extensions) {
  std::string e = p.extension().string();
  for (char& c : e) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::any_of(extensions.begin(), extensions.end(), [&](const char* x) { return e == x; });
}

struct Corpus {
  std::vector<fs::path> programs;
  std::vector<fs::path> copybooks;
  std::vector<std::string> copyDirs;  // every folder that holds copybooks
};

const Corpus& corpus() {
  static Corpus c = [] {
    Corpus c;
    std::set<std::string> dirs;
    if (!fs::is_directory(kCorpus)) return c;
    for (const auto& e : fs::recursive_directory_iterator(kCorpus)) {
      if (!e.is_regular_file()) continue;
      if (hasExtension(e.path(), {".CBL"})) c.programs.push_back(e.path());
      if (hasExtension(e.path(), {".CPY"})) {
        c.copybooks.push_back(e.path());
        dirs.insert(fs::canonical(e.path().parent_path()).string());
      }
    }
    std::sort(c.programs.begin(), c.programs.end());
    std::sort(c.copybooks.begin(), c.copybooks.end());
    c.copyDirs.assign(dirs.begin(), dirs.end());
    return c;
  }();
  return c;
}

#define SKIP_WITHOUT_CORPUS() QM_REQUIRE_CORPUS(kCorpus)

// The tool on one file of the corpus, with -I at every copybook folder.
RunResult runTool(const fs::path& file) {
  const bool copybook = hasExtension(file, {".CPY"});
  std::vector<std::string> args;
  for (const std::string& d : corpus().copyDirs) args.insert(args.end(), {"-I", d});
  if (copybook) args.push_back("--copybook");
  args.push_back(file.filename().string());
  return runBinary(args, {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                          {file.filename().string(), readFile(file.string())}});
}

// The records the tool reported, in order: name and size.
std::vector<std::pair<std::string, long>> toolSizes(const std::string& console) {
  static const std::regex line(R"(^   (\S+) +Structure \(Max\) size is +(\d+)$)");
  std::vector<std::pair<std::string, long>> out;
  std::istringstream in(console);
  std::string l;
  std::smatch m;
  while (std::getline(in, l))
    if (std::regex_match(l, m, line)) out.emplace_back(m[1], std::stol(m[2]));
  return out;
}

std::string lastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') + 1);
}

const std::map<fs::path, RunResult>& toolRuns() {
  static std::map<fs::path, RunResult> runs = [] {
    std::map<fs::path, RunResult> r;
    for (const auto* list : {&corpus().programs, &corpus().copybooks})
      for (const fs::path& f : *list) r[f] = runTool(f);
    return r;
  }();
  return runs;
}

bool inCorpus(const std::string& copybook) {
  for (const fs::path& c : corpus().copybooks)
    if (c.stem().string() == copybook) return true;
  return false;
}

TEST(CardDemo, EveryFileIsReadToItsEnd) {
  SKIP_WITHOUT_CORPUS();
  static const std::regex notFound(R"(^COPYBOOK (\S+) NOT FOUND - COPY AT LINE \d+ OF .*$)");
  std::set<std::string> missing;
  for (const auto& [file, r] : toolRuns()) {
    EXPECT_EQ(r.exitCode, 0) << file;
    const std::string last = lastLine(r.console);
    EXPECT_TRUE(last == "END OF DATA DIVISION" || last == "END OF RUN") << file << ": " << last;
    std::istringstream in(r.console);
    std::string l;
    std::smatch m;
    while (std::getline(in, l)) {
      EXPECT_EQ(l.find("NOT UNDERSTOOD"), std::string::npos) << file << ": " << l;
      if (std::regex_match(l, m, notFound)) {
        EXPECT_FALSE(inCorpus(m[1])) << file << ": " << l;
        missing.insert(m[1]);
      }
    }
  }
  std::cout << "[ CardDemo ] " << toolRuns().size() << " files read; copybooks not in the corpus:";
  for (const std::string& name : missing) std::cout << " " << name;
  std::cout << "\n";
  // CUSTREC.cpy has tabs that push its pictures past column 72.
  const RunResult& custrec = toolRuns().at(kCorpus / "app" / "cpy" / "CUSTREC.cpy");
  EXPECT_NE(custrec.console.find("TABS PUSH TEXT PAST COLUMN 72 IN CUSTREC.cpy - FIRST AT LINE 6\n"),
            std::string::npos);
}

// Copybooks that say "(RECLN 300)", "(RECLN = 50)" or "Total Record Length: 500 bytes".
TEST(CardDemo, StatedRecordLengthsAgree) {
  SKIP_WITHOUT_CORPUS();
  static const std::regex stated(R"((?:RECLN *=? *|Record Length: *)(\d+))", std::regex::icase);
  int checked = 0;
  for (const fs::path& c : corpus().copybooks) {
    std::smatch m;
    const std::string text = readFile(c.string());
    if (!std::regex_search(text, m, stated)) continue;
    const RunResult& r = toolRuns().at(c);
    const auto sizes = toolSizes(r.console);
    ASSERT_FALSE(sizes.empty()) << c;
    if (r.console.find("TABS PUSH TEXT PAST COLUMN 72") != std::string::npos) {
      std::cout << "[ CardDemo ] " << c.filename().string() << " states " << m[1]
                << "; the tool says " << sizes[0].second << ": tabs push text past column 72\n";
      continue;
    }
    ++checked;
    EXPECT_EQ(sizes[0].second, std::stol(m[1])) << c;
  }
  std::cout << "[ CardDemo ] " << checked << " stated record lengths checked\n";
  EXPECT_EQ(checked, 11);
}

// ----- GnuCOBOL as the independent checker -----

int sh(const std::string& command) { return std::system(command.c_str()); }

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct CobolRecord {
  std::string name;
  std::vector<std::string> sentences;
  std::string note;  // why the tool may see this record differently
};

// Put in place of an EXEC ... END-EXEC block that no full stop ends.
const char* const kOpenExec = "QM-EXEC-WITHOUT-FULL-STOP";

// Words of a sentence outside literals, upper case.
std::vector<std::string> wordsOf(const std::string& sentence) {
  std::vector<std::string> words;
  std::string w;
  char q = 0;
  for (char c : sentence) {
    if (q) {
      if (c == q) q = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      q = c;
    } else if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
      if (!w.empty()) words.push_back(w);
      w.clear();
      continue;
    } else {
      w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      continue;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// The 01 records of a preprocessed source (cobc -E), up to the PROCEDURE DIVISION.
std::vector<CobolRecord> recordsOf(const std::string& preprocessed) {
  std::vector<std::string> sentences;
  std::string s;
  char q = 0;
  std::istringstream in(preprocessed);
  std::string line;
  std::string text;
  while (std::getline(in, line))
    if (line.rfind("#", 0) != 0) text += line + "\n";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    s += c;
    if (q) {
      if (c == q) q = 0;
    } else if (c == '"' || c == '\'') {
      q = c;
    } else if (c == '.' && (i + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 1])))) {
      sentences.push_back(s);
      s.clear();
    }
  }
  std::vector<CobolRecord> records;
  bool open = false;
  std::string pendingNote;
  for (const std::string& sentence : sentences) {
    std::vector<std::string> w = wordsOf(sentence);
    if (w.empty()) continue;
    if (w[0] == "PROCEDURE") break;
    if (w[0] == std::string(kOpenExec) + ".") {
      // The tool reads on to the next area-A word as one sentence: the entries after the
      // block join the record before it, and the 01 right after it is not taken as a level.
      pendingNote = "follows an EXEC ... END-EXEC without a full stop";
      if (!records.empty()) records.back().note = "an EXEC ... END-EXEC without a full stop follows it";
      continue;
    }
    const bool level = w[0].size() <= 2 && std::all_of(w[0].begin(), w[0].end(), ::isdigit);
    const int n = level ? std::stoi(w[0]) : 0;
    if (n == 1) {
      std::string name = w.size() > 1 ? w[1] : "FILLER";
      if (name.back() == '.') name.pop_back();
      records.push_back({name, {sentence}, pendingNote});
      pendingNote.clear();
      open = true;
    } else if (open && ((n >= 2 && n <= 49) || n == 66 || n == 88)) {
      records.back().sentences.push_back(sentence);
    } else {
      open = false;
    }
  }
  return records;
}

// Why GnuCOBOL and the tool may lay a record out differently: a usage, SYNC or another
// clause whose rules the two do not share. Empty when the record uses only DISPLAY, COMP,
// COMP-3, OCCURS and REDEFINES.
std::string unsharedConstruct(const CobolRecord& r) {
  static const std::set<std::string> unshared = {
      "SYNC", "SYNCHRONIZED", "SYNCHRONISED", "COMP-1", "COMP-2", "COMP-4", "COMP-5", "COMP-X",
      "COMPUTATIONAL-1", "COMPUTATIONAL-2", "COMPUTATIONAL-4", "COMPUTATIONAL-5", "BINARY",
      "PACKED-DECIMAL", "POINTER", "PROCEDURE-POINTER", "INDEX", "NATIONAL", "SEPARATE",
      "RENAMES", "BINARY-SHORT", "BINARY-LONG", "BINARY-DOUBLE", "FLOAT-SHORT", "FLOAT-LONG"};
  static const std::set<std::string> usages = {"USAGE", "COMP", "COMPUTATIONAL", "COMP-3",
                                                "COMPUTATIONAL-3", "DISPLAY"};
  for (const std::string& s : r.sentences) {
    bool picture = false, usage = false;
    std::vector<std::string> words = wordsOf(s);
    for (std::string w : words) {
      if (!w.empty() && w.back() == '.') w.pop_back();
      if (unshared.count(w)) return w;
      picture = picture || w == "PIC" || w == "PICTURE";
      usage = usage || usages.count(w);
    }
    if (usage && !picture && words[0] != "88") return "USAGE on a group (its items take it)";
  }
  return "";
}

// The sizes GnuCOBOL gives the 01 records of a small program that holds `records`.
bool cobcSizes(const fs::path& dir, const std::vector<const CobolRecord*>& records,
               const std::set<std::string>& extraNames, std::vector<long>& sizes,
               std::string& error) {
  std::ofstream src(dir / "R.cob");
  src << " IDENTIFICATION DIVISION.\n PROGRAM-ID. QMSIZES.\n DATA DIVISION.\n"
         " WORKING-STORAGE SECTION.\n";
  for (const std::string& n : extraNames) src << " 77 " << n << " PIC S9(4) COMP.\n";
  // An 01 that redefines another 01 has its own size; the other one is not in this program.
  static const std::regex redefines(R"(\bREDEFINES\s+[A-Za-z0-9-]+)", std::regex::icase);
  for (const CobolRecord* r : records)
    for (std::size_t i = 0; i < r->sentences.size(); ++i)
      src << " " << (i ? r->sentences[i] : std::regex_replace(r->sentences[i], redefines, "")) << "\n";
  src << " PROCEDURE DIVISION.\n GOBACK.\n";
  src.close();
  const std::string d = quote(dir.string());
  const int rc = sh("cd " + d + " && cobc -std=mf -free -fsyntax-only -ftsymbols -t R.lst R.cob "
                    ">/dev/null 2>R.err");
  if (rc != 0) {
    std::string err = readFile((dir / "R.err").string());
    std::smatch m;
    static const std::regex firstError(R"(error: ([^\n]*))");
    error = std::regex_search(err, m, firstError) ? std::string(m[1]) : lastLine(err);
    return false;
  }
  static const std::regex symbol(R"(^(\d{5,}) .{14} 01 +(\S+))");
  std::istringstream in(readFile((dir / "R.lst").string()));
  std::string l;
  std::smatch m;
  sizes.clear();
  while (std::getline(in, l))
    if (std::regex_search(l, m, symbol)) sizes.push_back(std::stol(m[1]));
  return sizes.size() == records.size();
}

TEST(CardDemo, RecordSizesAgreeWithGnuCOBOL) {
  SKIP_WITHOUT_CORPUS();
  if (sh("cobc --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "cobc (GnuCOBOL) not found; skipped";
  char templ[] = "/tmp/quillmap-carddemo-XXXXXX";
  const fs::path dir = mkdtemp(templ);
  fs::create_directories(dir / "stub");
  std::string includes;
  for (const std::string& d : corpus().copyDirs) includes += " -I " + quote(d);
  includes += " -I " + quote((dir / "stub").string());

  int compared = 0, agree = 0;
  std::map<std::string, int> excluded;     // construct -> records
  std::vector<std::string> notCompiled;    // record: cobc's error
  std::vector<std::string> differences;    // record: both sizes
  std::vector<std::string> explained;      // the same, with the reason
  for (const auto& [file, run] : toolRuns()) {
    // The source cobc preprocesses: the program with its EXEC ... END-EXEC blocks made
    // comments (the tool passes over them too), or a program that copies the copybook.
    fs::path source = dir / file.filename();
    if (!hasExtension(file, {".CPY"})) {
      std::istringstream in(readFile(file.string()));
      std::ofstream out(source);
      std::string l;
      static const std::regex exec(R"(\bEXEC\b)"), endExec(R"(\bEND-EXEC\b)");
      static const std::regex closed(R"(\bEND-EXEC *\.)");
      std::vector<std::string> lines;
      std::size_t start = 0;
      bool inExec = false;
      while (std::getline(in, l)) {
        if (!inExec && l.size() > 7 && l[6] != '*' && std::regex_search(l.substr(7), exec)) {
          inExec = true;
          start = lines.size();
        }
        if (inExec) {
          const bool ends = std::regex_search(l, endExec);
          if (ends && !std::regex_search(l, closed)) {
            lines.resize(start);
            lines.push_back(std::string("       ") + kOpenExec + ".");
            l = "      *";
          }
          if (l.size() < 7) l.resize(7, ' ');
          l[6] = '*';
          inExec = !ends;
        }
        lines.push_back(l);
      }
      for (const std::string& line : lines) out << line << "\n";
    } else {
      source = dir / "W.cbl";
      std::ofstream w(source);
      w << "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. W.\n       DATA DIVISION.\n"
           "       WORKING-STORAGE SECTION.\n";
      if (run.console.find(" LAID OUT UNDER 01 ") != std::string::npos)
        w << "       01  " << file.stem().string() << ".\n";
      w << "       COPY '" << file.filename().string() << "'.\n       PROCEDURE DIVISION.\n";
    }
    // Copybooks that are not in the corpus (CICS, MQ, DB2) are copied as empty files.
    std::string err;
    for (int attempt = 0; attempt < 10; ++attempt) {
      sh("cobc -std=mf -E" + includes + " -I " + quote(file.parent_path().string()) + " " +
         quote(source.string()) + " -o " + quote((dir / "E.txt").string()) + " 2>" +
         quote((dir / "E.err").string()));
      err = readFile((dir / "E.err").string());
      std::smatch m;
      static const std::regex missing(R"(error: (\S+): No such file or directory)");
      if (!std::regex_search(err, m, missing)) break;
      std::ofstream(dir / "stub" / m[1].str());
    }
    if (!fs::exists(dir / "E.txt")) {
      notCompiled.push_back(file.filename().string() + " (the whole file): " + lastLine(err));
      continue;
    }
    const auto records = recordsOf(readFile((dir / "E.txt").string()));
    fs::remove(dir / "E.txt");
    auto tool = toolSizes(run.console);
    std::vector<const CobolRecord*> shared;
    for (const CobolRecord& r : records) {
      const std::string why = unsharedConstruct(r);
      if (why.empty())
        shared.push_back(&r);
      else
        ++excluded[why];
    }
    // All shared records in one program; one by one when that does not compile. Names
    // that a record uses but another program defines (EIBCALEN) are given as 77 items.
    std::vector<long> sizes;
    std::vector<long> one;
    std::vector<std::string> errors(shared.size());
    std::vector<bool> ok(shared.size(), false);
    if (cobcSizes(dir, shared, {}, sizes, err)) {
      std::fill(ok.begin(), ok.end(), true);
    } else {
      sizes.assign(shared.size(), 0);
      for (std::size_t i = 0; i < shared.size(); ++i) {
        std::set<std::string> extra;
        for (int attempt = 0; attempt < 3; ++attempt) {
          if ((ok[i] = cobcSizes(dir, {shared[i]}, extra, one, errors[i]))) break;
          std::smatch m;
          static const std::regex undefined(R"('([A-Z0-9-]+)' is not defined)");
          if (!std::regex_search(errors[i], m, undefined)) break;
          extra.insert(m[1]);
        }
        if (ok[i]) sizes[i] = one[0];
      }
    }
    for (std::size_t i = 0; i < shared.size(); ++i) {
      const std::string label = file.filename().string() + " " + shared[i]->name;
      if (!ok[i]) {
        notCompiled.push_back(label + ": " + errors[i]);
        continue;
      }
      auto it = std::find_if(tool.begin(), tool.end(),
                             [&](const auto& t) { return t.first == shared[i]->name; });
      ++compared;
      std::string d;
      if (it == tool.end()) {
        d = label + ": not reported by the tool, GnuCOBOL " + std::to_string(sizes[i]);
      } else {
        if (it->second == sizes[i])
          ++agree;
        else
          d = label + ": tool " + std::to_string(it->second) + ", GnuCOBOL " + std::to_string(sizes[i]);
        tool.erase(it);
      }
      if (d.empty()) continue;
      if (shared[i]->note.empty())
        differences.push_back(d);
      else
        explained.push_back(d + " (" + shared[i]->note + ")");
    }
  }
  fs::remove_all(dir);

  std::cout << "[ CardDemo ] " << compared << " records compared with GnuCOBOL, " << agree
            << " agree\n";
  for (const std::string& d : explained) std::cout << "[ CardDemo ]   differs: " << d << "\n";
  for (const std::string& d : differences) std::cout << "[ CardDemo ]   DIFFERS: " << d << "\n";
  for (const auto& [why, n] : excluded)
    std::cout << "[ CardDemo ]   not compared, uses " << why << ": " << n << "\n";
  for (const std::string& e : notCompiled) std::cout << "[ CardDemo ]   cobc cannot compile " << e << "\n";
  EXPECT_GT(compared, 0);
  EXPECT_TRUE(differences.empty());
  EXPECT_EQ(agree + static_cast<int>(explained.size()), compared);
}

}  // namespace
