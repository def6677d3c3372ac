// Translation of the structured commands (WHILE, UNTIL, SELECT, POSIT, SEQUENCE, QUIT),
// nested on an explicit stack of 36 levels.
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/source_item.h"

namespace qm {

class Diagnostics;
class Emitter;
class Formatter;
class Procedures;
class Scanner;
class SentenceState;

inline constexpr unsigned kStackLevels = 36;

struct StructureLevel {
  std::uint32_t resumeState = 0;
  char labelSuffix[20];
  char name[20];
  char prefix[3];
  char caseCounter[4];
  char caseKeyword[9];
  char unconditional = 'N';

  StructureLevel() { clear(); }
  void clear();
  bool isNamed(std::string_view n) const;
  unsigned caseNumber() const;
  void setCaseNumber(unsigned n);
};

// Keyword sets shared with the procedure translator.
bool isStructureStart(const SourceItem& item);     // Subtype "J" and a structure start
bool isPseudoInputOutput(const SourceItem& item);  // Subtype "J" and SREAD, SWRITE, RCALL, RETURN
bool isProcedureEnd(const SourceItem& item);       // EPROC or RESET, by the text alone

// Resume states of a level whose body has opened a nested structure.
enum ResumeState : std::uint32_t {
  kWhileBody = 1,
  kUntilBody = 2,
  kSequenceBody = 3,
  kCaseBody = 4,
  kUnconditionalBody = 5,
  kPositPart = 6,
  kAdmitPart = 7,
};

class Structures {
 public:
  Structures(Diagnostics& diagnostics, Emitter& emitter, Formatter& formatter, SourceItem& item, Procedures& procedures, Scanner& scanner, SentenceState& sentence);

  // Entered from a procedure body with a structure-start keyword current; returns when the
  // outermost structure of the nest is complete.
  void translate();

  StructureLevel& top() { return levels[depth]; }

  std::uint32_t depth = 1;
  StructureLevel levels[kStackLevels + 1];  // 1-based; level 1 is the procedure

 private:
  // Where the loop goes on with the current item.
  enum class Step {
    Open,            // a structure-start keyword
    Condition,       // WHILE, UNTIL or a conditional case, up to BEGIN
    CaseStart,       // SELECT, before its first case keyword
    CaseKeyword,     // a case keyword that begins a case
    Body,            // the body named by the top level's current part
    Skip,            // a structure with no place on the stack, passed over
    Pop,             // the top level is complete or abandoned
    Return,          // the outermost structure is complete
  };

  bool endOfInput() const;
  void fetch();
  void pass();
  void report(const char* number);
  Step open();
  Step condition();
  Step caseStart();
  Step caseKeyword();
  Step body();
  Step skip();
  Step pop();
  Step resumeEnclosing();
  Step ownKeyword();
  Step endSelect();
  Step generalRecovery(const char* cause);
  Step selectRecovery(const char* cause);
  Step bodyRecovery(const char* cause);
  void notRecognised();
  void quit();
  void saveKeyword();
  void restoreKeyword();

  Diagnostics& diagnostics_;
  Emitter& emitter_;
  Formatter& formatter_;
  SourceItem& item_;
  Procedures& procedures_;
  Scanner& scanner_;
  SentenceState& sentence_;
  std::uint32_t part_ = 0;      // resume state of the top level's part now being translated
  std::uint32_t skipDepth_ = 0; // structures open inside a skipped one
  bool skipQuit_ = false;       // a skipped QUIT's target word is still to come
  SourceItem kept_;             // an item still to be handled while code is emitted
};

}  // namespace qm
