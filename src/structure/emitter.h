// The operations that generated code is built from: each makes one or more items in the
// current SourceItem and hands them to the output stream.
#pragma once

#include <string_view>

namespace qm {

class Run;

class Emitter {
 public:
  explicit Emitter(Run& run) : run_(run) {}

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
  void structureParagraph();
  void structureLabel();
  void commentLine(std::string_view text);

  // Context comment lines.
  void invalidItemLine();      // from the current item
  void notRecognisedLines();   // from the saved item text and the top structure's name
  void unexpectedEndOfFileLines();

 private:
  void buildStructureLabel();
  Run& run_;
};

// SUBSTR, called by name: (source, source position, length, target, target position).
int substrModule(Run& run, void* const* params, std::size_t count);

}  // namespace qm
