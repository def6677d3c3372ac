// Text replacement by the COBOL rules, as COPY ... REPLACING and the REPLACE statement apply
// it: text words compared one by one (separators and comment lines passed over, words
// regardless of case, literals exactly), the first operand that matches wins, matching goes
// on after the replaced text; LEADING and TRAILING replace part of a word.
//
// The replacer works on a stream of lines: it holds back only the lines that a match still
// being decided may reach, so that its memory is bounded by its longest operand, however
// long the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scan/text_lines.h"

namespace qm::fixed {

enum class ParseResult { Complete, Incomplete, Invalid };

// The operand pairs of one REPLACING phrase or REPLACE statement, their texts kept in one
// string: parsing and matching allocate nothing once the storage has grown.
class ReplacingRules {
 public:
  enum class Kind : char { Text, Leading, Trailing };
  struct Word {
    WordKind kind;
    std::uint32_t at;
    std::uint32_t size;
  };
  struct Rule {
    Kind kind;
    std::uint32_t firstWord;
    std::uint32_t wordCount;
    std::uint32_t toAt;
    std::uint32_t toSize;
    // The first word's kind, length and first character (in upper case): most words are
    // told apart by these alone.
    WordKind firstKind;
    std::uint32_t firstSize;
    unsigned char firstUpper;
  };

  void clear() {
    text_.clear();
    words_.clear();
    rules_.clear();
    patterns_.clear();
    firstChars_[0] = firstChars_[1] = firstChars_[2] = firstChars_[3] = 0;
    shortest_ = 0;
    partial_ = false;
  }
  bool empty() const { return rules_.empty(); }
  const std::vector<Rule>& rules() const { return rules_; }
  const Word& word(std::size_t i) const { return words_[i]; }
  std::string_view text(const Word& w) const { return std::string_view(text_).substr(w.at, w.size); }
  std::string_view to(const Rule& r) const { return std::string_view(text_).substr(r.toAt, r.toSize); }

  // Parses operand pairs from words[k] until the full stop that ends the phrase (k is left
  // on it).
  ParseResult parsePairs(const WindowWords& words, std::size_t& k);

  // Whether two phrases have the same patterns (kinds and words, words regardless of case;
  // the replacement texts may differ): they then match the same text words.
  bool samePatterns(const ReplacingRules& other) const;

  // Whether a text word may start a match: its first character and length are those of some
  // operand's first word (a LEADING or TRAILING operand: any word at least as long).
  bool mayStart(WordKind kind, const char* text, std::uint32_t size) const {
    const unsigned char c = static_cast<unsigned char>(kind == WordKind::Word ? kUpper[static_cast<unsigned char>(*text)] : *text);
    if (size < shortest_) return false;
    const bool first = (firstChars_[c >> 6] >> (c & 63)) & 1;
    return first || (partial_ && kind == WordKind::Word);
  }

 private:
  ParseResult parseOperand(const WindowWords& words, std::size_t& k, bool pattern);

  std::string text_;
  std::vector<Word> words_;
  std::vector<Rule> rules_;
  std::string patterns_;  // the patterns alone, words in upper case, for samePatterns
  // For mayStart: the first characters of the operands' first words (in upper case for
  // words), the shortest of those words, and whether a LEADING or TRAILING operand is given.
  std::uint64_t firstChars_[4] = {};  // a bit for each character
  std::uint32_t shortest_ = 0;
  bool partial_ = false;
};

// Where the REPLACE statements that a replacer meets are reported.
class ReplaceStatements {
 public:
  virtual void notUnderstood(const Origin& at) = 0;

 protected:
  ~ReplaceStatements() = default;
};

// An edit a replacer decided, by the position of its lines among those it was given (from
// 0) and the index of the rule that matched.
struct RecordedEdit {
  std::uint32_t startLine;
  std::uint32_t startPos;
  std::uint32_t endLine;
  std::uint32_t endPos;
  std::uint32_t rule;
  bool join;  // what follows it on its last line touches it (see Replacer::emitLine)
};

class Replacer : public LineSink {
 public:
  // Lines waited on at most for a match to be decided (a pattern whose words are far apart,
  // comment lines between them); a REPLACE statement may run over as many records.
  static constexpr std::size_t kMaxHeldRecords = 1000;

  explicit Replacer(LinePool& pool) : pool_(pool) {}

  // Where the lines go on to.
  void setOutput(LineSink* out) { out_ = out; }
  // Recognise REPLACE statements: each sets the rules from the word after it on (REPLACE
  // OFF clears them), and is taken out of the text, what follows it keeping its columns.
  void watchReplaceStatements(ReplaceStatements* statements) { statements_ = statements; }
  ReplacingRules& rules() { return rules_; }

  void put(TextLine* line) override;
  // The end of the text: every held line is decided and handed on. The rules stay; a
  // recording or replay ends.
  void finish();

  // From the next line on, every edit decided is also noted in `into`.
  void record(std::vector<RecordedEdit>* into);
  // From the next line on, lines are not matched: the edits noted when the same patterns
  // were matched over the same lines are made, with the replacement texts of the rules now
  // set. The lines must come one by one, as they came then.
  void replay(const std::vector<RecordedEdit>* edits);
  bool replaying() const { return replaying_ != nullptr; }
  std::size_t heldRecords() const { return held_; }
  // Nothing held, no rules in force: a line that holds no statement word passes unchanged.
  bool idle() const { return window_.empty() && rules_.empty() && !replaying_ && !recording_; }

 private:
  enum class Try { Matched, NoMatch, Wait };
  struct Edit {
    std::uint64_t startSeq;
    unsigned startPos;
    std::uint64_t endSeq;
    unsigned endPos;
    std::size_t textAt;
    std::size_t textSize;
    bool remove;  // a statement taken out: the text after it keeps its columns
    bool join;    // over lines, and what follows it on its last line touches it
  };
  struct At {
    std::size_t line;
    std::size_t word;
  };

  void advance(bool atEnd);
  bool nextWord(At& at) {
    while (at.line < window_.size() && at.word >= window_[at.line]->words().size()) {
      ++at.line;
      at.word = 0;
    }
    return at.line < window_.size();
  }
  bool candidate();
  Try tryRules(bool decide);
  Try replaceStatement(bool decide);
  void addEdit(const At& from, unsigned startPos, const At& to, unsigned endPos,
               std::string_view text, bool remove, std::uint32_t rule = 0);
  void emitFront();
  void emitLine(TextLine* line, std::uint64_t seq);
  void flush(TextLine* model, TextLine* line, bool freeOfReplace = false);
  const TextWord& wordAt(const At& at) { return window_[at.line]->words()[at.word]; }
  std::string_view textAt(const At& at) {
    const TextWord& w = wordAt(at);
    return std::string_view(window_[at.line]->text()).substr(w.start, w.end - w.start);
  }

  LinePool& pool_;
  LineSink* out_ = nullptr;
  ReplaceStatements* statements_ = nullptr;
  ReplacingRules rules_;
  ReplacingRules next_;  // a REPLACE statement's rules while it is parsed
  std::vector<TextLine*> window_;  // few lines: taken from the front by erasing
  std::size_t held_ = 0;        // records of the held lines
  std::uint64_t firstSeq_ = 0;  // the sequence number of window_[0]
  At cursor_{0, 0};
  std::vector<Edit> edits_;  // edits_[editHead_] on are still to be written
  std::size_t editHead_ = 0;
  std::string editText_;  // the replacement texts of the edits not yet written
  bool inside_ = false;  // within an edit that started on a line already written
  Edit open_{};
  // The edit's first line, held with its text until its last line, which it goes on with.
  bool joined_ = false;
  TextLine* heldLine_ = nullptr;
  std::string heldText_;
  bool heldFree_ = false;
  std::string buf_;
  std::vector<std::pair<std::size_t, std::size_t>> inserted_;  // replacement texts put in buf_
  WindowWords ww_;
  std::vector<RecordedEdit>* recording_ = nullptr;
  const std::vector<RecordedEdit>* replaying_ = nullptr;
  std::size_t replayNext_ = 0;
  std::uint64_t base_ = 0;  // the sequence number of the first line recorded or replayed
};

}  // namespace qm::fixed
