// The item scanner: logical lines cut into items, one per request, each classified through
// the level-number rule, the data-name rule and the format table.
#pragma once

#include <cstdint>

namespace qm {

class Run;
struct SourceItem;

enum class ScannerState { NewLine, InLine, CommentPending, Ended };

class Scanner {
 public:
  explicit Scanner(Run& run);

  void fetchItem();     // the next item into run.item
  void scanItem();      // the raw next item (also used directly when reading ahead)
  void classifyItem();  // level numbers, data names, the format table

  ScannerState state = ScannerState::NewLine;
  unsigned scanPosition = 1;
  char endOfInputFlag = '0';
  std::uint32_t sentenceWordCount = 0;
  char pendingLabel[20];
  // Labels are taken only inside a structured procedure, the only place where a structure can
  // follow them; elsewhere a word beginning with a colon (an SQL host variable, a reference
  // modification written with a space before its colon) is an ordinary item.
  bool inProcedure = false;

 private:
  // What cutting an item from the current line gave.
  enum class Cut { LineUsedUp, Separator, Other };
  Cut cutItem(Run& run);
  void cutOther(Run& run, const char* line, unsigned p, unsigned limit);
  static void startItem(SourceItem& item, unsigned position);
  void cutWord(Run& run, const char* line, unsigned p, unsigned limit);
  void classifyWord(Run& run, SourceItem& item);
  void classify(Run& run, SourceItem& item);

  Run& run_;
};

}  // namespace qm
