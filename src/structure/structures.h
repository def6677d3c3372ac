// Translation of the structured commands (WHILE, UNTIL, SELECT, POSIT, SEQUENCE, QUIT),
// nested on an explicit stack of 36 levels.
#pragma once

#include <cstdint>

namespace qm {

class Run;

inline constexpr unsigned kStackLevels = 36;

struct StructureLevel {
  std::uint32_t resumeState = 0;
  char labelSuffix[20];
  char name[20];
  char prefix[3];
  char caseCounter[4];
  char caseKeyword[9];
  char unconditional = 'N';
};

class Structures {
 public:
  explicit Structures(Run& run);

  // Entered from a procedure body with a structure-start keyword current; returns when the
  // outermost structure of the nest is complete.
  void translate();

  std::uint32_t depth = 1;
  StructureLevel levels[kStackLevels + 1];  // 1-based; level 1 is the procedure

 private:
  Run& run_;
};

}  // namespace qm
