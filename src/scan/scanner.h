// The item scanner: logical lines cut into items, one per request, each classified through
// the level-number rule, the data-name rule and the format table.
#pragma once

#include <cstdint>

#include "scan/line_scan.h"
#include "scan/sentence_state.h"
#include "scan/source_item.h"
#include "scan/source_reader.h"

namespace qm {

class FormatTable;
struct SourceItem;

enum class ScannerState { NewLine, InLine, CommentPending, Ended };

class Scanner {
 public:
  Scanner(SourceItem& item, SourceReader& reader, FormatTable& format, SentenceState& sentence);

  void fetchItem();     // the next item into the item
  void scanItem();      // the raw next item (also used directly when reading ahead)
  void classifyItem();  // level numbers, data names, the format table

  class LineCursor;

  ScannerState state = ScannerState::NewLine;
  unsigned scanPosition = 1;
  // Labels are taken only inside a structured procedure, the only place where a structure can
  // follow them; elsewhere a word beginning with a colon (an SQL host variable, a reference
  // modification written with a space before its colon) is an ordinary item.
  bool inProcedure = false;

 private:
  friend class LineCursor;
  // The last position of the current line that is scanned.
  unsigned lineLimit() const { return limit_; }
  // At the end of the current line (state InLine, no item left in it): the next line, begun as
  // fetchItem begins it. True when its items follow; otherwise the item is the line break of a
  // comment line ("X") or the end of input ("$"), its Subtype left to the caller.
  bool nextLine();
  // The full stop, comma or semicolon at position p of the current line (the scan position),
  // in front of a space or the end of the line, cut into `item` as fetchItem fetches it (it is
  // never classified); false, with nothing done, for any other item.
  bool cutPunctuation(SourceItem& item, const char* line, unsigned p, unsigned limit) {
    if (!linescan::isPunctuation(line[p - 1]) || !(p + 1 > limit || line[p] == ' ')) return false;
    cutCharacter(item, line, p);
    item.subtype = ' ';
    return true;
  }
  // cutPunctuation for a full stop known to stand at position p in front of a space or the
  // end of the line.
  void cutFullStop(SourceItem& item, unsigned p) {
    startItem(item, p);
    item.type = '.';
    item.size = 1;
    item.setChar('.');
    item.subtype = ' ';
    scanPosition = p + 1;
  }

  // What cutting an item from the current line gave.
  enum class Cut { LineUsedUp, Separator, Other };
  bool fetchShort(SourceItem& item);
  void fetchWord(SourceItem& item, const char* line, unsigned p, unsigned limit);
  void fetchAny(SourceItem& item);
  bool startLine(SourceItem& item);
  bool beginLine(SourceItem& item, LineRead got);
  Cut cutItem();
  void cutOther(const char* line, unsigned p, unsigned limit);
  // The item of the one character at position p (punctuation, a parenthesis, "=").
  void cutCharacter(SourceItem& item, const char* line, unsigned p) {
    startItem(item, p);
    item.type = line[p - 1];
    item.size = 1;
    item.setTextFrom(line + (p - 1), 1);
    scanPosition = p + 1;
  }
  // Fields every item cut from a line starts with (the text is set by the caller).
  static void startItem(SourceItem& item, unsigned position) {
    item.inputColumn = position;
    item.outputColumn = 0;
    item.indent = 0;
  }
 public:
  // A run of spaces at `position` that reaches the end of the line: the scan begins an item
  // there (InputColumn, OutputColumn and Indent, a blank text of Size 0) before it finds that
  // the run makes none and reads the next line. So a line break or the end of input that
  // follows carries that blank item; a line that ends in a word or literal (at column 72, or
  // a continued line filled to its end) leaves the item as that word made it.
  static void startTrailingSpaces(SourceItem& item, unsigned position) {
    startItem(item, position);
    item.size = 0;
    item.clearText();
  }

 private:
  void cutWord(SourceItem& item, const char* line, unsigned p, unsigned limit, char division);
  void classifyWord(SourceItem& item, char division);
  void classify(SourceItem& item, char division);

  SourceItem& item_;
  SourceReader& reader_;
  FormatTable& format_;
  SentenceState& sentence_;
  unsigned limit_ = 0;  // the last position of the current line that is scanned
};

// What the main loop's plain-item loop needs of the scanner: the position in the current line,
// the step to the next line, and the punctuation it cuts as fetchItem cuts it.
class Scanner::LineCursor {
 public:
  explicit LineCursor(Scanner& scanner) : s_(scanner) {}

  bool inLine() const { return s_.state == ScannerState::InLine; }
  unsigned position() const { return s_.scanPosition; }
  void setPosition(unsigned p) { s_.scanPosition = p; }
  // The last position of the current line that is scanned.
  unsigned lineLimit() const { return s_.lineLimit(); }
  // At the end of the current line (no item left in it): the next line, begun as fetchItem
  // begins it. True when its items follow; otherwise the item is the line break of a comment
  // line ("X") or the end of input ("$"), and the caller clears its Subtype as fetchItem does.
  bool nextLine() { return s_.nextLine(); }
  // The full stop, comma or semicolon at position p of the current line (the scan position),
  // in front of a space or the end of the line, cut into `item` as fetchItem fetches it (it is
  // never classified); false, with nothing done, for any other item.
  bool cutPunctuation(SourceItem& item, const char* line, unsigned p, unsigned limit) {
    return s_.cutPunctuation(item, line, p, limit);
  }
  // cutPunctuation for a full stop known to stand at position p in front of a space or the
  // end of the line.
  void cutFullStop(SourceItem& item, unsigned p) { s_.cutFullStop(item, p); }

 private:
  Scanner& s_;
};

}  // namespace qm
