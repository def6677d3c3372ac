// Reading HOOKDUMP.TXT and the console of a run in the words a reader of the generated COBOL
// would use: "ABA-WHILE . IF A = 1 THEN NEXT SENTENCE ELSE GO TO ABA-END . ...".
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"

namespace qmtest {

struct DumpEntry {
  char type = ' ';
  char subtype = ' ';
  char mark = ' ';
  long size = 0, inputColumn = 0, outputColumn = 0, indent = 0;
  std::string text;
};

struct DumpCall {
  long count = 0;
  char first = ' ';
  std::vector<DumpEntry> entries;
};

inline std::vector<DumpCall> parseDump(const std::string& dump) {
  std::vector<DumpCall> calls;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("CALL ", 0) == 0) {
      DumpCall c;
      std::size_t at = line.find(" COUNT ");
      c.count = std::stol(line.substr(at + 7));
      c.first = line.back();
      calls.push_back(c);
      continue;
    }
    if (calls.empty()) continue;
    std::vector<std::string> f;
    std::size_t pos = 0;
    for (int i = 0; i < 8; ++i) {
      std::size_t tab = line.find('\t', pos);
      f.push_back(line.substr(pos, tab - pos));
      pos = tab + 1;
    }
    DumpEntry e;
    e.type = f[1].empty() ? ' ' : f[1][0];
    e.subtype = f[2].empty() ? ' ' : f[2][0];
    e.mark = f[3].empty() ? ' ' : f[3][0];
    e.size = std::stol(f[4]);
    e.inputColumn = std::stol(f[5]);
    e.outputColumn = std::stol(f[6]);
    e.indent = std::stol(f[7]);
    e.text = line.substr(pos);
    calls.back().entries.push_back(e);
  }
  return calls;
}

inline std::string collapseSpaces(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Words, literals and punctuation of every batch; a batch closed by a full stop ends with
// " ." (a sentence of exactly 500 entries reads as a slice); comment lines show as [text]; the end-of-input signal as "$". Separators, line breaks
// and continuation items are left out.
inline std::string dumpWords(const std::string& dump) {
  std::vector<DumpCall> calls = parseDump(dump);
  std::string out;
  auto add = [&](const std::string& token) {
    if (!out.empty()) out += ' ';
    out += token;
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const DumpCall& c = calls[i];
    if (c.first == '$') {
      if (c.count == 1) add("$");
      continue;
    }
    for (const DumpEntry& e : c.entries) {
      switch (e.type) {
        case ' ':
        case 'X':
        case 'T':
          break;
        case '*':
          add("[" + collapseSpaces(e.text) + "]");
          break;
        default:
          add(e.text);
          break;
      }
    }
    // A batch is closed by a full stop, by the end of input (the next call is the end signal)
    // or by the batch limit of 500 entries (a slice of a longer sentence).
    bool closedByEnd = i + 1 < calls.size() && calls[i + 1].first == '$' && calls[i + 1].count == 0;
    if (!closedByEnd && c.count != 500) add(".");
  }
  return out;
}

// The words after the PROCEDURE DIVISION header.
inline std::string procedureWords(const std::string& dump) {
  std::string all = dumpWords(dump);
  const std::string header = "PROCEDURE DIVISION . ";
  std::size_t at = all.find(header);
  return at == std::string::npos ? all : all.substr(at + header.size());
}

// The numbers of the diagnostics on the console, in order, separated by spaces.
inline std::string diagnosticNumbers(const std::string& console) {
  std::istringstream in(console);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("** ", 0) != 0 || line.size() < 7) continue;
    if (!out.empty()) out += ' ';
    out += line.substr(3, 4);
  }
  return out;
}

}  // namespace qmtest
