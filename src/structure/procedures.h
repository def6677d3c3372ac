// Translation of structured procedures (PROC, IPROC, RPROC) into COBOL.
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/source_item.h"

namespace qm {

class Console;
class Diagnostics;
class Emitter;
class Formatter;
class Scanner;
class SentenceState;
class Structures;

inline constexpr unsigned kProcedureLimit = 36;
// Letters of procedures, depths and structures at one depth.
inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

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
  bool threadDefaulted = false;  // an RPROC's missing PSVTHREAD has been reported

  ProcedureState();
  // Everything but the procedure count, as at the start of a procedure.
  void reset();
  bool isKind(std::string_view k) const;
  void setLabelWord(std::string_view word);
  unsigned resumeNumber() const;
  void setResumeCounter(unsigned n);  // four digits, counted modulo 10000
};

class Procedures {
 public:
  Procedures(Console& console, Diagnostics& diagnostics, Emitter& emitter, Formatter& formatter, SourceItem& item, Scanner& scanner, SentenceState& sentence, Structures& structures);

  // Entered with "PROC", "IPROC" or "RPROC" current; returns when the exit code has been
  // generated, or with the end-of-input flag set.
  void translate();
  // "SREAD", "SWRITE", "RCALL" or "RETURN" current: generates its code, fetches the next item.
  void pseudoInputOutput();

  ProcedureState state;

 private:
  enum class Header { Ended, Body, Exit };
  void translateProcedure();
  bool endOfInput() const;
  void headerEndOfInput();
  bool readName();
  Header readHeaderTail();
  Header readHeaderOptions();
  void entryCode();
  void body();
  void exitCode(bool reset);
  void defaultThread();
  void statementEnd();
  void goToLabel(std::string_view suffix);
  void emitProcedureParagraph(std::string_view suffix);
  void numberWord(unsigned n);

  Console& console_;
  Diagnostics& diagnostics_;
  Emitter& emitter_;
  Formatter& formatter_;
  SourceItem& item_;
  Scanner& scanner_;
  SentenceState& sentence_;
  Structures& structures_;
  SourceItem kept_;  // an item still to be handled while code is emitted
};

}  // namespace qm
