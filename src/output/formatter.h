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
  std::uint32_t ifDepth = 0;
  char ifLevelFlags[kIfLevels];
  std::uint32_t indentStep = 3;
  std::int32_t currentIndent = 0;

 private:
  Run& run_;
};

}  // namespace qm
