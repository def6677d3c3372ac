// Translation of structured procedures (PROC, IPROC, RPROC) into COBOL.
#pragma once

#include <cstdint>

namespace qm {

class Run;

struct ProcedureState {
  std::uint32_t procedureCount = 0;  // kept across procedures
  char letter = 'A';
  char kind[5];
  char labelWord[10];
  char psvName[20];
  char threadName[20];
  char quitLabel[20];
  char jumpIndex[4];
  char resumeCounter[4];
  char savedText[30];
  std::uint32_t structuresPerDepth[36];
};

class Procedures {
 public:
  explicit Procedures(Run& run);

  // Entered with "PROC", "IPROC" or "RPROC" current; returns when the exit code has been
  // generated, or with the end-of-input flag set.
  void translate();
  // "SREAD", "SWRITE", "RCALL" or "RETURN" current: generates its code, fetches the next item.
  void pseudoInputOutput();

  ProcedureState state;

 private:
  Run& run_;
};

}  // namespace qm
