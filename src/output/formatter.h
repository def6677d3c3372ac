// The output formatter: the entry to the output stream. Sets indentation from IF/ELSE nesting,
// fixes output columns, breaks lines after commas, and hands items to the batcher.
#pragma once

#include <cstdint>

namespace qm {

class Run;

enum class FormatterResume { Normal, WorkingStorageHeader, ParagraphHeader };

inline constexpr unsigned kIfLevels = 20;

class Formatter {
 public:
  explicit Formatter(Run& run);

  void formatOutputItem();  // takes run.item

  FormatterResume resume = FormatterResume::Normal;
  // Open IF, WHEN and AT levels. It never exceeds kIfLevels: a level opened beyond the 20th
  // still indents the items after it, but is not recorded, so an ELSE matches the deepest
  // recorded level.
  std::uint32_t ifDepth = 0;
  char ifLevelFlags[kIfLevels];  // level i at ifLevelFlags[i - 1]
  std::uint32_t indentStep = 3;
  std::int32_t currentIndent = 0;

 private:
  void formatOrdinary();  // an item that is not an area-A item, from the word rules on
  void formatWord();
  void openLevel();       // IF, WHEN, AT
  void elseWord();
  void fullStopResets();
  void pass();

  Run& run_;
};

}  // namespace qm
