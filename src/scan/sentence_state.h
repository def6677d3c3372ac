// What the stages of the main module share about the sentence under way: the division, the
// two word counts of the sentence, the label waiting for the next structure, what the batcher
// last appended, and whether the input has ended. One object, owned by the run, handed to each
// stage that reads or changes it; each change is a named operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qm {

class SentenceState {
 public:
  static constexpr std::size_t kLabelSize = 20;
  static constexpr std::size_t kVerbSize = 30;

  SentenceState() {
    std::memset(pendingLabel_, ' ', sizeof pendingLabel_);
    std::memset(lastVerb_, ' ', sizeof lastVerb_);
  }

  // DivisionState: " " before the first division header, then "I", "E", "D" or "P". Set by
  // division recognition (and by the COPY stages for a bare copybook), read by the scanner,
  // the format table and the formatter.
  char division() const { return division_; }
  void enterDivision(char letter) { division_ = letter; }

  // SentenceWordCount (words looked up since the last full stop, counted by the scanner) and
  // OutputWordCount (area-B words the output stream passed since then).
  std::uint32_t sentenceWords() const { return sentenceWords_; }
  std::uint32_t outputWords() const { return outputWords_; }
  void countSentenceWord() { ++sentenceWords_; }
  void countOutputWord() { ++outputWords_; }
  // n words that were looked up and passed at once (the plain-item loop).
  void countPassedWords(std::uint32_t n) {
    sentenceWords_ += n;
    outputWords_ += n;
  }
  // A word has been counted since the last full stop.
  bool sentenceOpen() const { return sentenceWords_ > 0 || outputWords_ > 0; }
  // A full stop passed, or one was inserted or emitted: both counts start again.
  void endSentence() {
    sentenceWords_ = 0;
    outputWords_ = 0;
  }
  // The scanner's count alone starts again: at the start of the main processing, and at a
  // procedure's name, which is passed on as a paragraph header.
  void restartSentenceWords() { sentenceWords_ = 0; }

  // PendingLabel: the first 20 characters of the last label item, spaces when none waits.
  const char* pendingLabel() const { return pendingLabel_; }
  void takeLabel(const char* text) { std::memcpy(pendingLabel_, text, kLabelSize); }
  void clearPendingLabel() { std::memset(pendingLabel_, ' ', kLabelSize); }

  // LastItemSubtype and LastVerb: what the batcher last appended (layout items aside).
  char lastItemSubtype() const { return lastItemSubtype_; }
  const char* lastVerb() const { return lastVerb_; }
  void noteAppended(char subtype, const char* text) {
    lastItemSubtype_ = subtype;
    if (subtype == 'V') std::memcpy(lastVerb_, text, kVerbSize);
  }
  // The same for an appended word whose Subtype is not "V".
  void noteAppendedSubtype(char subtype) { lastItemSubtype_ = subtype; }

  // EndOfInputFlag: "1" once the end-of-input item has been delivered a second time.
  bool inputEnded() const { return endOfInputFlag_ == '1'; }
  char endOfInputFlag() const { return endOfInputFlag_; }
  void markInputEnded() { endOfInputFlag_ = '1'; }

 private:
  char division_ = ' ';
  std::uint32_t sentenceWords_ = 0;
  std::uint32_t outputWords_ = 0;
  char pendingLabel_[kLabelSize];
  char lastItemSubtype_ = ' ';
  char lastVerb_[kVerbSize];
  char endOfInputFlag_ = '0';
};

}  // namespace qm
