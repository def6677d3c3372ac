// A run whose output stream goes to the trace hook HOOKDUMP, fed item by item, with the
// trace read back as calls and entries.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run.h"

namespace qmtest {

struct TracedEntry {
  std::string type, subtype, mark;
  long size = 0, inputColumn = 0, outputColumn = 0, indent = 0;
  std::string text;
};

struct TracedCall {
  long count = 0;
  char first = 0;
  std::vector<TracedEntry> entries;
};

// Reads HOOKDUMP.TXT back.
inline std::vector<TracedCall> parseTrace(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("CALL ", 0) == 0) {
      TracedCall c;
      std::size_t at = line.find(" COUNT ");
      std::size_t first = line.find(" FIRST ");
      c.count = std::stol(line.substr(at + 7, first - at - 7));
      c.first = line.at(first + 7);
      calls.push_back(c);
      continue;
    }
    std::vector<std::string> f;
    std::size_t start = 0;
    for (int i = 0; i < 8; ++i) {
      std::size_t tab = line.find('\t', start);
      f.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    f.push_back(line.substr(start));
    TracedEntry e{f[1], f[2], f[3], std::stol(f[4]), std::stol(f[5]), std::stol(f[6]),
                  std::stol(f[7]), f[8]};
    calls.back().entries.push_back(e);
  }
  return calls;
}

// One STRTABLE.TXT record: Division, Key, Subtype, Column, Length, Replacement.
inline std::string tableRecord(char division, std::string key, char subtype,
                               std::string column = "  ", std::string length = "  ",
                               std::string replacement = "") {
  key.resize(30, ' ');
  return std::string(1, division) + key + subtype + column + length + replacement;
}

// A small vocabulary: level numbers 01 and 05, four verbs, the procedure starts and two
// structure keywords.
inline std::string streamTable() {
  std::string t;
  for (const char* level : {"01", "05"}) t += tableRecord(' ', level, 'L') + "\n";
  for (const char* verb : {"MOVE", "GO", "DISPLAY", "STOP"}) t += tableRecord(' ', verb, 'V') + "\n";
  for (const char* kw : {"PROC", "IPROC", "RPROC", "WHILE", "UNTIL"}) t += tableRecord(' ', kw, 'J') + "\n";
  t += tableRecord(' ', "TO", ' ', "30") + "\n";
  return t;
}

// The console after the typed source name, one line each, trailing spaces removed; a
// diagnostic line reads "#<number>@<line count>".
inline std::vector<std::string> consoleLines(const std::string& console, const std::string& source) {
  std::vector<std::string> out;
  std::istringstream in(console);
  std::string line;
  bool started = false;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!started) {
      started = line == source;
      continue;
    }
    if (line.rfind("** ", 0) == 0 && line.size() > 35) {
      std::string count = line.substr(25, 10);
      count.erase(0, count.find_first_not_of(' '));
      line = "#" + line.substr(3, 4) + "@" + count;
    }
    out.push_back(line);
  }
  return out;
}

class StreamRun {
 public:
  explicit StreamRun(std::string hook = "HOOKDUMP") {
    qm::RunOptions options;
    options.hook = std::move(hook);
    run = std::make_unique<qm::Run>(options, console, fileSystem);
  }

  // Makes the current item: Type, text, Subtype; Size is the text's length, the columns and
  // the indentation are 0.
  qm::SourceItem& item(char type, std::string_view text, char subtype = ' ') {
    qm::SourceItem& it = run->item;
    it.type = type;
    it.subtype = subtype;
    it.setText(text);
    it.size = static_cast<std::uint32_t>(text.size());
    it.inputColumn = 0;
    it.outputColumn = 0;
    it.indent = 0;
    return it;
  }
  void add(char type, std::string_view text, char subtype = ' ') {
    item(type, text, subtype);
    run->batcher.addOutputItem();
  }
  void format(char type, std::string_view text, char subtype = ' ') {
    item(type, text, subtype);
    run->formatter.formatOutputItem();
  }
  // Words and full stops of a sentence as the scanner gives them: a space item before each
  // word after the first, "." and "," as punctuation items.
  void formatSentence(std::string_view words) {
    bool first = true;
    std::size_t pos = 0;
    while (pos < words.size()) {
      std::size_t end = words.find(' ', pos);
      if (end == std::string_view::npos) end = words.size();
      std::string_view w = words.substr(pos, end - pos);
      pos = end + 1;
      if (w.empty()) continue;
      char last = w.back();
      bool punct = w.size() > 1 && (last == '.' || last == ',');
      if (punct) w.remove_suffix(1);
      if (!first) format(' ', " ");
      first = false;
      if (w == "." || w == ",")
        format(w[0], w);
      else
        format('W', w);
      if (punct) format(last, std::string(1, last));
    }
  }

  std::string trace() const {
    auto it = files.files.find("HOOKDUMP.TXT");
    return it == files.files.end() ? std::string() : it->second;
  }
  std::vector<TracedCall> calls() const { return parseTrace(trace()); }

  qm::MemoryFiles files;
  qm::FileSystem fileSystem{&files};
  std::istringstream in;
  std::ostringstream out;
  qm::Console console{in, out, true};
  std::unique_ptr<qm::Run> run;
};

}  // namespace qmtest
