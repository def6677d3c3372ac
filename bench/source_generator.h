// Large, realistic fixed-format COBOL sources for benchmarks. The DATA DIVISION holds record
// structures of the kinds found in business programs (customer and account records, tables
// under OCCURS, REDEFINES of dates, packed and binary amounts, condition names, comments)
// until the requested number of records has been written; a PROCEDURE DIVISION follows, in
// the structured notation when asked. The same arguments always give the same source.
#pragma once

#include <cstdio>
#include <string>

namespace qmbench {

class SourceGenerator {
 public:
  // Appends the whole source, LF after every 72-column record, to `out`.
  void generate(long long lines, bool structured, std::string& out) {
    out_ = &out;
    record(" IDENTIFICATION DIVISION.");
    record(" PROGRAM-ID. BIGSRC.");
    record(" ENVIRONMENT DIVISION.");
    record(" DATA DIVISION.");
    record(" WORKING-STORAGE SECTION.");
    record(" 01  WS-MORE PIC X VALUE 'Y'.");
    record(" 01  WS-CODE PIC 9(4) COMP.");
    record(" 01  WS-COUNT PIC S9(9) COMP-3.");
    int rec = 1;
    while (written_ < lines - 12) structure(rec++);
    record(" PROCEDURE DIVISION.");
    if (structured) {
      record(" PROC MAIN-LINE.");
      record("     WHILE WS-MORE = 'Y' BEGIN");
      record("         SELECT CASE WS-CODE = 1 BEGIN");
      record("             ADD 1 TO WS-COUNT");
      record("         OTHERWISE");
      record("             MOVE 'N' TO WS-MORE");
      record("         ENDSELECT");
      record("     ENDITER");
      record(" EPROC");
    } else {
      record(" MAIN-LINE.");
      record("     DISPLAY 'DONE'.");
      record("     STOP RUN.");
    }
  }

 private:
  static constexpr const char* kWords[] = {"CUST", "ACCT", "TRAN", "ADDR", "BAL",  "DATE",
                                           "NAME", "CODE", "STAT", "AMT",  "QTY",  "RATE",
                                           "DESC", "TYPE", "ID",   "LIMIT"};

  unsigned next(unsigned n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<unsigned>(state_ % n);
  }

  // Columns 1-6 a sequence number, the text from column 7 on, cut at column 72.
  void record(const std::string& text) {
    char line[80];
    std::snprintf(line, sizeof line, "%06lld%-66.66s\n", (written_ + 1) % 1000000, text.c_str());
    out_->append(line);
    ++written_;
  }

  std::string name(int rec, int item) {
    return std::string(kWords[next(16)]) + "-" + kWords[next(16)] + "-" + std::to_string(rec) +
           "-" + std::to_string(item);
  }

  // An elementary item (or one with its condition names) at `level`, indented by `pad`.
  void field(const std::string& pad, const char* level, int rec, int item) {
    const std::string head = " " + pad + level + "  " + name(rec, item);
    switch (next(10)) {
      case 0: case 1: case 2:
        record(head + " PIC X(" + std::to_string(1 + next(40)) + ").");
        break;
      case 3:
        record(head + " PIC 9(" + std::to_string(1 + next(9)) + ").");
        break;
      case 4:
        record(head + " PIC S9(" + std::to_string(1 + next(11)) + ")V99 COMP-3.");
        break;
      case 5:
        record(head + " PIC S9(" + std::to_string(1 + next(9)) + ") COMP.");
        break;
      case 6:
        record(head + " PIC 9(" + std::to_string(1 + next(5)) + ") OCCURS " +
               std::to_string(2 + next(12)) + ".");
        break;
      case 7:
        record(head + " PIC X.");
        record(" " + pad + "    88  " + head.substr(pad.size() + 5) + "-YES VALUE 'Y'.");
        record(" " + pad + "    88  " + head.substr(pad.size() + 5) + "-NO  VALUE 'N'.");
        break;
      case 8:
        record(" " + pad + level + "  FILLER PIC X(" + std::to_string(1 + next(10)) +
               ") VALUE SPACES.");
        break;
      default:
        record(head + " PIC S9(7)V99 COMP SYNC.");
        break;
    }
  }

  void structure(int rec) {
    record("*----------------------------------------------------------------");
    record(" 01  " + name(rec, 0) + ".");
    const int items = 4 + static_cast<int>(next(20));
    for (int i = 1; i <= items; ++i) {
      switch (next(6)) {
        case 0: {
          record("     05  " + name(rec, i) + " OCCURS " + std::to_string(2 + next(30)) + ".");
          const int members = 1 + static_cast<int>(next(4));
          for (int m = 0; m < members; ++m) field("        ", "10", rec, i * 10 + m);
          break;
        }
        case 1: {
          const std::string d = name(rec, i);
          record("     05  " + d + " PIC 9(8).");
          record("     05  " + d + "-R REDEFINES " + d + ".");
          record("         10  " + d + "-YYYY PIC 9(4).");
          record("         10  " + d + "-MM   PIC 99.");
          record("         10  " + d + "-DD   PIC 99.");
          break;
        }
        default:
          field("    ", "05", rec, i);
      }
    }
  }

  std::string* out_ = nullptr;
  long long written_ = 0;
  unsigned long long state_ = 88172645463325252ull;
};

}  // namespace qmbench
