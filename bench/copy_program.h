// A program of many COPY ... REPLACING statements of one small copybook, for the benchmarks
// of COPY expansion: every record of its WORKING-STORAGE is an 01 whose fields come from the
// copybook, named after the record by the REPLACING. The same arguments always give the
// same program.
#pragma once

#include <cstdio>
#include <string>

namespace qmbench {

// The copybook the program copies: FIELDS.cpy.
inline const char* const kFieldsCopybook =
    "           05  :P:-ID          PIC 9(5).\n"
    "           05  :P:-NAME        PIC X(20).\n"
    "           05  :P:-AMT         PIC S9(7)V99 COMP-3.\n";

// Appends a program of `copies` COPY statements to `out`.
inline void copyProgram(long long copies, std::string& out) {
  out += "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. MANY.\n       DATA DIVISION.\n"
         "       WORKING-STORAGE SECTION.\n";
  char line[96];
  for (long long i = 0; i < copies; ++i) {
    std::snprintf(line, sizeof line, "       01  REC-%06lld.\n", i % 1000000);
    out += line;
    std::snprintf(line, sizeof line, "           COPY FIELDS REPLACING ==:P:== BY ==R%06lld==.\n", i % 1000000);
    out += line;
  }
  out += "       PROCEDURE DIVISION.\n           STOP RUN.\n";
}

}  // namespace qmbench
