// SRCHOOK: writes the output stream, batch by batch, as a fixed-format COBOL source in
// REFORMAT.CBL. The items are laid out as their fields ask: "X" ends a line, "*" is a whole
// comment line, an OutputColumn places an item, Indent places the first item of a line.
// A sentence's full stop ends its line, and a verb, ELSE or WHEN starts a new one, so that
// the nesting that Indent carries shows.
// Items written without a separator between them (X"41", A(1), B.) form a group that is
// never split by a line break; a group too long for its line is continued by the COBOL
// rules, which the source reader of this system joins back into the same logical line, so
// that writing the output through SRCHOOK again gives the same file.
#include "hooks/srchook.h"

#include <cstring>
#include <string>

#include "runtime/console.h"
#include "runtime/files.h"
#include "scan/source_item.h"
#include "output/hook_table.h"
#include "runtime/modules.h"

namespace qm {

namespace {

constexpr const char* kFileName = "REFORMAT.CBL";
constexpr int kIndicator = 7;
constexpr int kAreaA = 8;
constexpr int kAreaB = 12;
constexpr int kLastColumn = 72;     // nothing of a statement beyond this column
constexpr int kCommentLength = 66;  // a comment line's text: columns 7 to 72
constexpr int kMaxBaseColumn = 60;  // deep indentation stops here
constexpr int kLiteralMinRoom = 4;  // a continued literal starts on a line only with this room
constexpr std::size_t kGroupMax = 2048;
constexpr std::uint32_t kItemCut = 80;  // entry text width

bool isQuote(char c) { return c == '"' || c == '\''; }

}  // namespace

struct SrcHookState {
  OutputFile file;
  Console* console;
  FileSystem& files;
  const SourceItem& item;
  bool started = false;
  std::uint32_t linesWritten = 0;

  // The line being built, columns 1 to 80 (index 0 unused).
  char line[81];
  int lineLength = 0;    // last column written; 0: the line holds nothing yet
  int anchor = 0;        // column reserved for the next text of the line, 0: none
  bool pendingStop = false;  // the last batch ended with a full stop not yet written

  // The group being gathered: characters written without a separator between them.
  char group[kGroupMax];
  char openQuote[kGroupMax];  // the quotation mark of a literal open before this character
  std::size_t groupLength = 0;
  std::uint32_t groupIndent = 0;
  bool groupArea = false;  // the group's first item is an area-A word without a column
  bool groupGlued = false;  // the group goes on from text already written (a full buffer)
  // An item of the group that reached the hook cut to 80 characters, told when it is placed.
  std::uint32_t cutSize = 0;
  char cutText[30];

  SrcHookState(Console& console, FileSystem& files, const SourceItem& item)
      : console(&console), files(files), item(item) {
    std::memset(line, ' ', sizeof line);
  }
  ~SrcHookState() {
    finishLayout();
    file.close();
  }

  // ----- lines

  void endLine() {
    if (lineLength > 0 && file.isOpen()) {
      int n = lineLength;
      while (n > 0 && line[n] == ' ') --n;
      file.writeRaw(std::string_view(line + 1, static_cast<std::size_t>(n)));
      file.writeRaw("\n");
      ++linesWritten;
    }
    std::memset(line, ' ', sizeof line);
    lineLength = 0;
    anchor = 0;
  }

  void writeCommentLine(const char* text, std::size_t n) {
    endLine();
    if (!file.isOpen()) return;
    // The source reader turns a blank record into the comment line *BLANK: give it back
    // as the blank line it was.
    if (n >= 6 && std::memcmp(text, "*BLANK", 6) == 0 &&
        trimmed(text + 6, n - 6).empty()) {
      file.writeRaw("\n");
    } else {
      std::string_view body = trimmed(text, n);
      file.writeRaw("      ");
      file.writeRaw(body);
      file.writeRaw("\n");
    }
    ++linesWritten;
  }

  int baseColumn(std::uint32_t indent) const {
    if (indent > static_cast<std::uint32_t>(kMaxBaseColumn - kAreaB)) return kMaxBaseColumn;
    return kAreaB + static_cast<int>(indent);
  }

  // Reserves `column` for the next text: on a new line when the line already reaches it
  // (a space must stay between the line's text and the column).
  void positionAt(int column) {
    if (lineLength > 0 && lineLength + 2 > column) endLine();
    anchor = column;
  }

  // ----- groups

  void startGroupItem(std::uint32_t indent, bool areaA) {
    if (groupLength == 0) {
      groupIndent = indent;
      groupArea = areaA;
    }
  }

  void appendChar(char c, char open) {
    if (groupLength == kGroupMax) {
      placeGroup();  // a run of glued items this long: write it, the rest follows directly
      groupGlued = true;
    }
    group[groupLength] = c;
    openQuote[groupLength] = open;
    ++groupLength;
  }

  // Writes the group's characters from column `start` on, continuing on new lines with
  // "-" in the indicator column when column 72 is reached.
  void writeGroup(int start) {
    for (int c = lineLength + 1; c < start; ++c) line[c] = ' ';
    if (cutSize > 0) reportCut(linesWritten + 1);
    int col = start;
    for (std::size_t i = 0; i < groupLength; ++i) {
      if (col > kLastColumn) {
        char open = openQuote[i];
        endLine();
        if (open) {
          // A literal: the continuation starts with its quotation mark in area B.
          line[kIndicator] = '-';
          line[kAreaB] = open;
          col = kAreaB + 1;
        } else if (!isQuote(group[i])) {
          // A word: its next character follows column 72 directly.
          line[kIndicator] = '-';
          col = kAreaB;
        } else {
          // A literal that begins right at the break cannot follow a continued word:
          // the continuation would read as the literal's own. Break the line there.
          col = kAreaB;
        }
      }
      line[col] = group[i];
      lineLength = col;
      ++col;
    }
  }

  void reportCut(std::uint32_t lineNumber) {
    if (console) {
      std::string text = "SRCHOOK: ITEM OF " + std::to_string(cutSize) +
                         " CHARACTERS CUT TO 80, REFORMAT.CBL LINE " +
                         std::to_string(lineNumber) + ": ";
      text.append(trimmed(cutText, sizeof cutText));
      console->display(text);
    }
    cutSize = 0;
  }

  void noteCut(std::uint32_t size, const char* text) {
    if (cutSize > 0) reportCut(linesWritten + 1);
    cutSize = size;
    std::memcpy(cutText, text, sizeof cutText);
  }

  // Puts the gathered group on the line.
  void placeGroup() {
    if (groupLength == 0) return;
    if (groupGlued && lineLength > 0) {
      writeGroup(lineLength + 1);
      groupLength = 0;
      groupGlued = false;
      return;
    }
    groupGlued = false;
    int n = static_cast<int>(groupLength);
    int base = groupArea ? kAreaA : baseColumn(groupIndent);
    int start;
    if (anchor > 0)
      start = anchor;
    else if (lineLength > 0)
      start = lineLength + 2;
    else
      start = base;
    if (start + n - 1 > kLastColumn) {
      bool hasLiteral = false;
      for (std::size_t i = 0; i < groupLength && !hasLiteral; ++i) hasLiteral = openQuote[i] != 0;
      int freshRoom = kLastColumn - kAreaB + 1;
      if (hasLiteral && n > freshRoom && lineLength > 0 && anchor == 0 &&
          kLastColumn - start + 1 >= kLiteralMinRoom) {
        // Too long for any line: continue it from here.
      } else {
        int column = anchor > 0 ? anchor : base;
        if (lineLength > 0) endLine();
        start = column;
        if (start + n - 1 > kLastColumn && start > kAreaB) start = kAreaB;
      }
    }
    writeGroup(start);
    groupLength = 0;
    anchor = 0;
  }

  // A separator ends the group; the next one goes one space further (or to the anchor).
  void separator() { placeGroup(); }

  // ----- full stops

  // The sentence's full stop, straight after its last item; the sentence ends its line.
  void writeStop() {
    placeGroup();
    if (lineLength > 0) {
      if (lineLength + 1 > kLastColumn) {
        endLine();
        line[kAreaB] = '.';
        lineLength = kAreaB;
      } else {
        line[lineLength + 1] = '.';
        ++lineLength;
      }
    } else {
      int column = anchor > 0 ? anchor : kAreaB;
      line[column] = '.';
      lineLength = column;
    }
    endLine();
  }

  void finishLayout() {
    if (pendingStop) writeStop();
    pendingStop = false;
    placeGroup();
    endLine();
  }
};

void SrcHookStateDeleter::operator()(SrcHookState* p) const { delete p; }
std::unique_ptr<SrcHookState, SrcHookStateDeleter> makeSrcHookState(Console& console, FileSystem& files,
                                                                    const SourceItem& item) {
  return std::unique_ptr<SrcHookState, SrcHookStateDeleter>(new SrcHookState(console, files, item));
}

namespace {

// A column the line can honour: area A or B, up to column 72.
int usableColumn(std::uint32_t column) {
  if (column < kAreaA || column > kLastColumn) return 0;
  return static_cast<int>(column);
}

// A verb, ELSE or WHEN begins a line of its own, where its Indent shows the nesting.
bool startsStatement(const HookEntryView& e) {
  if (e.type() != 'W') return false;
  if (e.subtype() == 'V') return true;
  return isWordAnyCase(e.text(), 30, "ELSE") || isWordAnyCase(e.text(), 30, "WHEN");
}

void writeItem(SrcHookState& s, const HookEntryView& e) {
  char type = e.type();
  switch (type) {
    case ' ':
      s.separator();
      return;
    case 'X':
      s.placeGroup();
      s.endLine();
      return;
    case '*': {
      // Columns 7 to 72: what the source reader reads back of a comment line.
      std::uint32_t n = e.size();
      if (n == 0 || n > kCommentLength) n = kCommentLength;
      s.placeGroup();
      s.writeCommentLine(e.text(), n);
      return;
    }
    case '$':
      return;
    default:
      break;
  }

  // Text of the item: Size characters, of which at most 80 reach the hook.
  std::uint32_t size = e.size();
  std::size_t n;
  bool cut = false;
  if (size > 1000) {
    n = trimmed(e.text(), kItemCut).size();  // a size never set: the text alone
  } else {
    n = size < kItemCut ? size : kItemCut;
    cut = size > kItemCut;
    if (cut) s.noteCut(size, e.text());
  }
  const char* text = e.text();
  int column = usableColumn(e.outputColumn());
  std::uint32_t indent = e.indent() > 1000 ? 0 : e.indent();

  if (column > 0) {
    s.placeGroup();
    s.positionAt(column);
  }
  // An area-A word without a column stays in area A, so that it reads back the same.
  bool areaA = type == 'P' && column == 0;
  if (areaA) {
    s.placeGroup();
    s.endLine();
  } else if (column == 0 && startsStatement(e)) {
    s.placeGroup();
    if (s.lineLength > 0) s.endLine();
  }
  if (n == 0) return;

  bool literal = type == 'L' && isQuote(text[0]);
  if (literal) {
    char q = text[0];
    s.startGroupItem(indent, areaA);
    s.appendChar(q, 0);
    bool open = true;
    for (std::size_t i = 1; i < n; ++i) {
      char c = text[i];
      s.appendChar(c, open ? q : 0);
      if (open && c == q) {
        if (i + 1 < n && text[i + 1] == q) {
          s.appendChar(q, q);  // a doubled quotation mark stays inside
          ++i;
        } else {
          open = false;
        }
      }
    }
    // A literal cut to 80 characters lost its closing quotation mark: close it, so that the
    // damage (told on the console) stays inside this one item.
    if (open && cut) s.appendChar(q, q);
    return;
  }
  // A word (or punctuation): spaces inside its text separate it as the source would.
  while (n > 0 && text[n - 1] == ' ') --n;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == ' ') {
      if (s.groupLength > 0) s.separator();
      continue;
    }
    s.startGroupItem(indent, areaA);
    s.appendChar(text[i], 0);
  }
}

}  // namespace

int srcHookModule(void* state, void* const* params, std::size_t count) {
  if (count < 1 || !params[0] || !state) return 0;
  SrcHookState& s = *static_cast<SrcHookState*>(state);
  HookTable& table = *static_cast<HookTable*>(params[0]);
  if (!s.started) {
    s.started = true;
    if (!s.file.open(s.files, kFileName)) fileWriteError(*s.console, kFileName);
  }
  std::uint32_t entries = table.entryCount();
  char firstType = static_cast<char>(table.entry(1)[hookentry::kType]);

  if (firstType == '$' && entries == 0) {
    // The end of input closed the batch before: it had no full stop.
    s.pendingStop = false;
    return 0;
  }
  if (firstType == '$' && entries == 1) {
    s.finishLayout();
    s.file.flush();  // the last call: nothing may stay unwritten
    if (s.file.failed()) fileWriteError(*s.console, kFileName);
    return 0;
  }

  if (entries == 0) return 0;  // no batch: nothing to write, no full stop to give
  if (s.pendingStop) s.writeStop();
  s.pendingStop = false;
  if (entries > kHookEntries) entries = kHookEntries;
  for (std::uint32_t i = 1; i <= entries; ++i) writeItem(s, HookEntryView{table.entry(i)});

  // A batch ends with its sentence's full stop, unless the batch was delivered because it
  // was full (the current item then is the sentence's next item, not the full stop) or the
  // end of input closed it (the next call tells).
  s.pendingStop = entries < table.effectiveBatchLimit() || s.item.type == '.';
  if (s.file.failed()) fileWriteError(*s.console, kFileName);
  return 0;
}

}  // namespace qm
