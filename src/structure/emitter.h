// The operations that generated code is built from: each makes one or more items in the
// current SourceItem and hands them to the output stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

class FormatTable;
class Formatter;
class Modules;
class Procedures;
class SentenceState;
class Structures;
struct SourceItem;
struct StructureLevel;

class Emitter {
 public:
  Emitter(SourceItem& item, FormatTable& format, Formatter& formatter, Modules& modules, Procedures& procedures, SentenceState& sentence, Structures& structures);

  void separator();
  void word(std::string_view text);
  void wordSp(std::string_view text);
  void fullStop();
  void comma();
  void lineBreak();
  void paragraph(std::string_view text);
  void goTo();
  void ifWord() { wordSp("IF"); }
  void thenWord() { wordSp("THEN"); }
  void elseWord() { wordSp("ELSE"); }
  void nextSentence();
  void exit();
  void stateVectorRef();
  void setResumePoint();
  void resumeParagraph();
  // The structure label for the procedure state's LabelWord, built from the structure on top
  // of the stack (or the level given), as a paragraph header or as a word. Both carry Mark "E".
  void structureParagraph();
  void structureLabel();
  void structureLabel(const StructureLevel& level);
  // A SELECT label built directly (prefix, "-TEST-" or "-CASE-", four digits): as a paragraph
  // header followed by a full stop, or as a word. Both carry Mark "E".
  void caseParagraph(std::string_view text);
  void caseLabel(std::string_view text);
  void commentLine(std::string_view text);

  // Context comment lines.
  void invalidItemLine();      // from the current item
  void notRecognisedLines();   // from the saved item text and the top structure's name
  void unexpectedEndOfFileLines();

 private:
  void buildStructureLabel(const StructureLevel& level);
  void callSubstr(const char* source, std::size_t length, std::size_t targetPosition);
  void caseItem(std::string_view text, char type, std::uint32_t column);
  void paragraphFromText();  // the current text as an area-A header, full stop, separator
  void pass();
  SourceItem& item_;
  FormatTable& format_;
  Formatter& formatter_;
  Modules& modules_;
  Procedures& procedures_;
  SentenceState& sentence_;
  Structures& structures_;
};

// SUBSTR, called by name: (source, source position, length, target, target position).
int substrModule(void* self, void* const* params, std::size_t count);

}  // namespace qm
