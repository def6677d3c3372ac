// Runs of the real binary over small programs in the structured notation, read back through
// the trace hook HOOKDUMP.
#pragma once

#include <string>
#include <vector>

#include "structure/dump_words.h"
#include "support/harness.h"

namespace qmtest {

// One STRTABLE.TXT record: Division, Key (30), Subtype.
inline std::string tableRecord(char division, const std::string& key, char subtype) {
  std::string r(1, division);
  r += key;
  r.resize(31, ' ');
  r += subtype;
  return r;
}

// The vocabulary of these tests: every keyword of the notation (UNTIL, SEQUENCE and RETURN
// included), a few verbs and level numbers.
inline std::string structureTable() {
  std::vector<std::string> records;
  for (const char* k :
       {"PROC", "IPROC", "RPROC", "EPROC", "RESET", "PSVNAME", "PSVTHREAD", "PROCBEGIN", "WHILE",
        "UNTIL", "SELECT", "SELECTCASE", "POSIT", "SEQUENCE", "BEGIN", "CASE", "UNLESS",
        "OTHERWISE", "ADMIT", "ENDITER", "ENDSELECT", "ENDPOSIT", "ENDSEQ", "FI", "QUIT", "SREAD",
        "SWRITE", "RCALL", "RETURN"})
    records.push_back(tableRecord('P', k, 'J'));
  for (const char* v : {"ADD", "DISPLAY", "EXIT", "GO", "IF", "MOVE", "PERFORM", "READ", "SUBTRACT"})
    records.push_back(tableRecord('P', v, 'V'));
  for (const char* l : {"01", "05", "77"}) records.push_back(tableRecord(' ', l, 'L'));
  return lines(records);
}

// A statement line in area B (column 12) and a header line in area A (column 8).
inline std::string areaB(const std::string& text) { return std::string(11, ' ') + text; }
inline std::string areaA(const std::string& text) { return std::string(7, ' ') + text; }

// A program whose PROCEDURE DIVISION holds the given area-B lines.
inline std::string program(const std::vector<std::string>& body) {
  std::vector<std::string> records = {areaA("IDENTIFICATION DIVISION."), areaA("PROGRAM-ID. T."),
                                      areaA("ENVIRONMENT DIVISION."), areaA("DATA DIVISION."),
                                      areaA("PROCEDURE DIVISION.")};
  for (const std::string& b : body) records.push_back(areaB(b));
  return lines(records);
}

struct TraceRun {
  RunResult result;
  std::string dump;         // HOOKDUMP.TXT
  std::string words;        // after the PROCEDURE DIVISION header
  std::string diagnostics;  // numbers shown on the console
};

inline TraceRun traceSource(const std::string& source, const std::string& table = structureTable()) {
  TraceRun t;
  t.result = runBinary({"--hook", "HOOKDUMP", "SRC.CBL"}, {{"STRTABLE.TXT", table}, {"SRC.CBL", source}});
  auto it = t.result.files.find("HOOKDUMP.TXT");
  if (it != t.result.files.end()) t.dump = it->second;
  t.words = procedureWords(t.dump);
  t.diagnostics = diagnosticNumbers(t.result.console);
  return t;
}

inline TraceRun trace(const std::vector<std::string>& body) { return traceSource(program(body)); }

}  // namespace qmtest
