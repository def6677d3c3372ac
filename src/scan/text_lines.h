// Logical lines on their way through the COPY and REPLACE stages: each one keeps its records
// as they stand until a stage changes its text; its text and text words are made only when
// a stage asks for them. Lines come from a pool and go back to it, so that none is
// allocated per line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scan/fixed_text.h"
#include "scan/record_stage.h"

namespace qm::fixed {

class TextLine {
 public:
  // The records as they stand; when rebuilt, records[0] alone, as the model whose columns
  // 1-6 and 73-80 the rewritten records keep.
  std::vector<Record> records;
  Origin origin;  // of its first record

  void clear();
  // A line whose text a stage has changed: `text` is written anew as records.
  bool rebuilt() const { return rebuilt_; }
  void setText(std::string_view text);  // makes it rebuilt
  void swapText(std::string& text);     // the same, taking text's contents (and giving its own)

  // Logical line positions 8 on (continuation text joined as the reader joins it).
  const std::string& text() {
    if (!hasText_) makeText();
    return text_;
  }
  // A comment, blank or listing-control line: no text words, passed on as it stands.
  bool comment() {
    if (!classified_) classify();
    return comment_;
  }
  // Its text words (TextWord::line is 0); none for a comment line.
  const std::vector<TextWord>& words() {
    if (!cut_) cut();
    return words_;
  }
  // Whether it may hold a statement word of the stages (see mayHoldStatement), or the word
  // REPLACE.
  bool mayHoldStatement();
  void setMayHoldStatement() { mayHold_ = 1; }
  bool mayHoldReplace() {
    if (mayHold_ == 0) return false;
    if (mayReplace_ < 0) mayReplace_ = fixed::mayHoldReplace(text());
    return mayReplace_ != 0;
  }
  // Known to hold no REPLACE (a rewritten line is known so from where its text changed).
  bool freeOfReplace() const { return mayHold_ == 0 || mayReplace_ == 0; }
  void setFreeOfReplace() { mayReplace_ = 0; }
  // Blanks the text before `pos` (what follows keeps its columns) and drops the words before
  // word `firstKept`, which all lie before pos.
  void blankBefore(std::size_t pos, std::size_t firstKept);

  // Fills in what a prepared copybook line already knows (its words only when given: else
  // they are cut again if they are asked for).
  void setPrepared(std::string_view text, bool comment, const TextWord* words, std::size_t n,
                   bool mayHold);

 private:
  void makeText();
  void classify();
  void cut();

  std::string text_;
  std::vector<TextWord> words_;
  bool rebuilt_ = false;
  bool hasText_ = false;
  bool classified_ = false;
  bool comment_ = false;
  bool cut_ = false;
  signed char mayHold_ = -1;  // unknown
  signed char mayReplace_ = -1;
};

class LinePool {
 public:
  TextLine* take();
  void give(TextLine* line) { free_.push_back(line); }

 private:
  std::vector<std::unique_ptr<TextLine>> all_;
  std::vector<TextLine*> free_;
};

// Where a stage hands its lines on; the receiver owns them from then on.
class LineSink {
 public:
  virtual void put(TextLine* line) = 0;

 protected:
  ~LineSink() = default;
};

// The text words of consecutive lines of a window as one sequence, for the statement
// parsers: TextWord::line is the line's index in the window.
struct WindowWords {
  std::vector<TextWord> words;
  std::vector<std::string_view> texts;
  // For each line: the index in `words` of its first word added, and that word's index among
  // the line's own words.
  std::vector<std::size_t> firstIndex;
  std::vector<std::size_t> firstWord;

  void clear() {
    words.clear();
    texts.clear();
    firstIndex.clear();
    firstWord.clear();
  }
  // Word i's index among the words of its own line.
  std::size_t wordInLine(std::size_t i) const {
    const unsigned line = words[i].line;
    return i - firstIndex[line] + firstWord[line];
  }
  // Adds the next line of the window, its words from word `from` on.
  void add(TextLine& line, std::size_t from = 0);
  std::size_t size() const { return words.size(); }
  WordKind kind(std::size_t i) const { return words[i].kind; }
  std::string_view text(std::size_t i) const {
    const TextWord& w = words[i];
    return texts[w.line].substr(w.start, w.end - w.start);
  }
  bool isKeyword(std::size_t i, std::string_view keyword) const {
    return i < words.size() && words[i].kind == WordKind::Word && sameWord(text(i), keyword);
  }
};

}  // namespace qm::fixed
