#include "scan/replacing.h"

#include <algorithm>

namespace qm::fixed {

ParseResult ReplacingRules::parseOperand(const WindowWords& w, std::size_t& k, bool pattern) {
  const std::size_t n = w.size();
  if (k >= n) return ParseResult::Incomplete;
  std::size_t first = k;
  std::size_t last = k;  // one past the operand's words
  switch (w.kind(k)) {
    case WordKind::PseudoDelim: {
      first = ++k;
      while (k < n && w.kind(k) != WordKind::PseudoDelim) ++k;
      if (k >= n) return ParseResult::Incomplete;
      last = k++;
      break;
    }
    case WordKind::Literal:
      last = ++k;
      break;
    case WordKind::Word: {
      // A data name with its qualifiers and subscripts.
      ++k;
      while (w.isKeyword(k, "OF") || w.isKeyword(k, "IN")) {
        if (k + 1 >= n) return ParseResult::Incomplete;
        if (w.kind(k + 1) != WordKind::Word) break;
        k += 2;
      }
      if (k < n && w.kind(k) == WordKind::Punct && w.text(k) == "(") {
        int depth = 0;
        for (; k < n; ++k) {
          const std::string_view t = w.text(k);
          if (w.kind(k) == WordKind::Punct && t == "(") ++depth;
          if (w.kind(k) == WordKind::Punct && t == ")" && --depth == 0) break;
          if (w.kind(k) == WordKind::Period) return ParseResult::Invalid;
        }
        if (k >= n) return ParseResult::Incomplete;
        ++k;
      }
      last = k;
      break;
    }
    default:
      return ParseResult::Invalid;
  }
  if (pattern) {
    for (std::size_t i = first; i < last; ++i) {
      const std::string_view t = w.text(i);
      words_.push_back({w.kind(i), static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(t.size())});
      text_ += t;
      patterns_ += static_cast<char>(w.kind(i));
      const std::size_t at = patterns_.size();
      patterns_ += t;
      if (w.kind(i) == WordKind::Word)
        for (std::size_t c = at; c < patterns_.size(); ++c) patterns_[c] = upper(patterns_[c]);
      patterns_ += '\n';
    }
    return ParseResult::Complete;
  }
  // The replacement as one text: words that touch stay together, others get one space.
  for (std::size_t i = first; i < last; ++i) {
    if (i > first && !(w.words[i - 1].line == w.words[i].line && w.words[i - 1].end == w.words[i].start))
      text_.push_back(' ');
    text_ += w.text(i);
  }
  return ParseResult::Complete;
}

ParseResult ReplacingRules::parsePairs(const WindowWords& w, std::size_t& k) {
  const std::size_t n = w.size();
  do {
    Rule rule{Kind::Text, static_cast<std::uint32_t>(words_.size()), 0, 0, 0, WordKind::Word, 0, 0};
    if (w.isKeyword(k, "LEADING") || w.isKeyword(k, "TRAILING")) {
      if (k + 1 >= n) return ParseResult::Incomplete;
      if (w.kind(k + 1) == WordKind::PseudoDelim) {
        rule.kind = w.isKeyword(k, "LEADING") ? Kind::Leading : Kind::Trailing;
        ++k;
      }
    }
    // Each rule opens with two line ends (no word holds one) and its kind; each of its words
    // is its kind, its text and a line end.
    patterns_ += "\n\n";
    patterns_ += static_cast<char>(rule.kind);
    ParseResult r = parseOperand(w, k, true);
    if (r != ParseResult::Complete) return r;
    rule.wordCount = static_cast<std::uint32_t>(words_.size()) - rule.firstWord;
    if (rule.wordCount == 0) return ParseResult::Invalid;
    const Word& head = words_[rule.firstWord];
    rule.firstKind = head.kind;
    rule.firstSize = head.size;
    rule.firstUpper = kUpper[static_cast<unsigned char>(text_[head.at])];
    if (rule.kind != Kind::Text && (rule.wordCount != 1 || words_[rule.firstWord].kind != WordKind::Word))
      return ParseResult::Invalid;
    if (k >= n) return ParseResult::Incomplete;
    if (!w.isKeyword(k, "BY")) return ParseResult::Invalid;
    ++k;
    rule.toAt = static_cast<std::uint32_t>(text_.size());
    r = parseOperand(w, k, false);
    if (r != ParseResult::Complete) return r;
    rule.toSize = static_cast<std::uint32_t>(text_.size()) - rule.toAt;
    rules_.push_back(rule);
    shortest_ = rules_.size() == 1 ? rule.firstSize : std::min(shortest_, rule.firstSize);
    if (rule.kind == Kind::Text) {
      const unsigned char c = head.kind == WordKind::Word ? rule.firstUpper : static_cast<unsigned char>(text_[head.at]);
      firstChars_[c >> 6] |= std::uint64_t{1} << (c & 63);
    } else {
      partial_ = true;
    }
    if (k >= n) return ParseResult::Incomplete;
  } while (w.kind(k) != WordKind::Period);
  return ParseResult::Complete;
}

bool ReplacingRules::samePatterns(const ReplacingRules& other) const { return patterns_ == other.patterns_; }

void Replacer::record(std::vector<RecordedEdit>* into) {
  recording_ = into;
  base_ = firstSeq_ + window_.size();
}

void Replacer::replay(const std::vector<RecordedEdit>* edits) {
  replaying_ = edits;
  replayNext_ = 0;
  base_ = firstSeq_ + window_.size();
}

void Replacer::put(TextLine* line) {
  if (replaying_) {
    const std::uint64_t seq = firstSeq_++;
    const auto k = static_cast<std::uint32_t>(seq - base_);
    const std::vector<RecordedEdit>& r = *replaying_;
    for (; replayNext_ < r.size() && r[replayNext_].startLine == k; ++replayNext_) {
      const RecordedEdit& e = r[replayNext_];
      const std::string_view to = rules_.to(rules_.rules()[e.rule]);
      edits_.push_back({base_ + e.startLine, e.startPos, base_ + e.endLine, e.endPos, editText_.size(), to.size(),
                        false, e.join});
      editText_.append(to.data(), to.size());
    }
    emitLine(line, seq);
    return;
  }
  if (window_.empty() && rules_.empty() && (!statements_ || !line->mayHoldReplace())) {
    ++firstSeq_;
    out_->put(line);
    return;
  }
  window_.push_back(line);
  held_ += line->records.size();
  advance(false);
}

void Replacer::finish() {
  if (!replaying_) advance(true);
  inside_ = joined_ = false;
  recording_ = nullptr;
  replaying_ = nullptr;
}

void Replacer::advance(bool atEnd) {
  for (;;) {
    nextWord(cursor_);
    while (cursor_.line > 0) emitFront();  // the lines before the cursor are decided
    if (window_.empty()) {
      cursor_ = At{0, 0};
      return;
    }
    if (!candidate()) continue;  // on to the next line
    const bool decide = atEnd || held_ > kMaxHeldRecords;
    if (statements_ && wordAt(cursor_).kind == WordKind::Word && sameWord(textAt(cursor_), "REPLACE")) {
      if (replaceStatement(decide) == Try::Wait) return;
      continue;
    }
    const Try t = tryRules(decide);
    if (t == Try::Wait) return;
    if (t == Try::NoMatch) ++cursor_.word;
  }
}

// Moves the cursor over the words of its line that can start no match (nor a REPLACE
// statement); false when it reaches the line's end.
bool Replacer::candidate() {
  TextLine& line = *window_[cursor_.line];
  const std::vector<TextWord>& words = line.words();
  const char* const text = line.text().data();
  const bool replace = statements_ && line.mayHoldReplace();
  std::size_t j = cursor_.word;
  for (; j < words.size(); ++j) {
    const TextWord& w = words[j];
    const auto size = w.end - w.start;
    if (rules_.mayStart(w.kind, text + w.start, size)) break;
    if (replace && w.kind == WordKind::Word && size == 7 && sameWord(std::string_view(text + w.start, 7), "REPLACE")) break;
  }
  cursor_.word = j;
  return j < words.size();
}

Replacer::Try Replacer::tryRules(bool decide) {
  TextLine& line = *window_[cursor_.line];
  const TextWord first = line.words()[cursor_.word];
  const char* const firstText = line.text().data() + first.start;
  const std::uint32_t firstSize = first.end - first.start;
  const unsigned char firstUpper = kUpper[static_cast<unsigned char>(firstText[0])];
  const std::vector<ReplacingRules::Rule>& rules = rules_.rules();
  for (std::uint32_t index = 0; index < rules.size(); ++index) {
    const ReplacingRules::Rule& rule = rules[index];
    if (rule.kind == ReplacingRules::Kind::Text) {
      if (rule.firstKind != first.kind || rule.firstSize != firstSize) continue;
      if (first.kind == WordKind::Word ? rule.firstUpper != firstUpper
                                       : rules_.text(rules_.word(rule.firstWord))[0] != firstText[0])
        continue;
      At at = cursor_;
      bool matched = true;
      for (std::uint32_t j = 0; j < rule.wordCount; ++j) {
        if (j > 0) {
          ++at.word;
          if (!nextWord(at)) {
            if (!decide) return Try::Wait;
            matched = false;
            break;
          }
        }
        const ReplacingRules::Word& pw = rules_.word(rule.firstWord + j);
        const WordKind kind = wordAt(at).kind;
        if (pw.kind != kind) {
          matched = false;
          break;
        }
        const std::string_view t = textAt(at);
        if (!(kind == WordKind::Word ? sameWord(rules_.text(pw), t) : rules_.text(pw) == t)) {
          matched = false;
          break;
        }
      }
      if (!matched) continue;
      addEdit(cursor_, first.start, at, wordAt(at).end, rules_.to(rule), false, index);
      cursor_ = at;
      ++cursor_.word;
      return Try::Matched;
    }
    if (first.kind != WordKind::Word || rule.firstSize > firstSize) continue;
    const std::string_view t(firstText, firstSize);
    const std::string_view part = rules_.text(rules_.word(rule.firstWord));
    const bool leading = rule.kind == ReplacingRules::Kind::Leading;
    const auto size = static_cast<unsigned>(part.size());
    const unsigned at = leading ? first.start : first.end - size;
    if (!sameWord(t.substr(at - first.start, size), part)) continue;
    addEdit(cursor_, at, cursor_, at + size, rules_.to(rule), false, index);
    ++cursor_.word;
    return Try::Matched;
  }
  return Try::NoMatch;
}

// A REPLACE statement at the cursor: REPLACE OFF. or REPLACE followed by operand pairs.
Replacer::Try Replacer::replaceStatement(bool decide) {
  ww_.clear();
  ww_.add(*window_[0], cursor_.word);
  for (std::size_t i = 1; i < window_.size(); ++i) ww_.add(*window_[i]);
  std::size_t k = 1;
  ParseResult r;
  next_.clear();
  if (ww_.isKeyword(1, "OFF")) {
    k = 2;
    r = k >= ww_.size() ? ParseResult::Incomplete
                        : ww_.kind(k) == WordKind::Period ? ParseResult::Complete : ParseResult::Invalid;
  } else {
    r = next_.parsePairs(ww_, k);
  }
  if (r == ParseResult::Incomplete && !decide) return Try::Wait;
  if (r != ParseResult::Complete) {
    statements_->notUnderstood(window_[0]->origin);
    ++cursor_.word;
    return Try::NoMatch;
  }
  const At end{ww_.words[k].line, ww_.wordInLine(k)};
  addEdit(cursor_, wordAt(cursor_).start, end, ww_.words[k].end, std::string_view(), true);
  std::swap(rules_, next_);
  cursor_ = end;
  ++cursor_.word;
  return Try::Matched;
}

void Replacer::addEdit(const At& from, unsigned startPos, const At& to, unsigned endPos,
                       std::string_view text, bool remove, std::uint32_t rule) {
  // The edit's last line is held now: whether what follows the match there touches it.
  const std::string& last = window_[to.line]->text();
  const bool join = !remove && to.line != from.line && endPos < last.size() && last[endPos] != ' ';
  edits_.push_back({firstSeq_ + from.line, startPos, firstSeq_ + to.line, endPos, editText_.size(),
                    text.size(), remove, join});
  editText_.append(text.data(), text.size());
  if (recording_)
    recording_->push_back({static_cast<std::uint32_t>(firstSeq_ + from.line - base_), startPos,
                           static_cast<std::uint32_t>(firstSeq_ + to.line - base_), endPos, rule, join});
}

void Replacer::emitFront() {
  TextLine* line = window_.front();
  window_.erase(window_.begin());
  held_ -= line->records.size();
  const std::uint64_t seq = firstSeq_++;
  if (cursor_.line > 0) --cursor_.line;
  emitLine(line, seq);
}

// Writes one decided line with the edits that touch it: the text before an edit, its
// replacement, the text after it; a line wholly inside an edit goes (a comment line inside
// one stays as it stands). After an edit that ended on this line having started on an
// earlier one, or after a statement taken out, what follows keeps its columns; but when it
// touches the replaced text (a pattern ending in X of X(10)), it goes on right after the
// replacement, on the line the edit started on, which waits for it.
void Replacer::emitLine(TextLine* line, std::uint64_t seq) {
  const bool starts = editHead_ < edits_.size() && edits_[editHead_].startSeq == seq;
  if ((!inside_ && !starts) || line->comment()) {
    out_->put(line);
    return;
  }
  if (inside_ && open_.endSeq != seq) {
    pool_.give(line);  // wholly inside the edit
    return;
  }
  const std::string& text = line->text();
  // A line that holds no REPLACE can hold one afterwards only where text was put in.
  bool free = line->freeOfReplace();
  TextLine* target = line;  // the line the text is written as
  std::size_t pos = 0;
  if (inside_ && joined_) {
    // Goes on from the line the edit started on.
    inside_ = joined_ = false;
    buf_.swap(heldText_);
    target = heldLine_;
    free = free && heldFree_;
    pos = open_.endPos;
  } else {
    inserted_.clear();
    buf_.clear();
    if (inside_) {
      inside_ = false;
      buf_.assign(open_.endPos, ' ');
      pos = open_.endPos;
    }
  }
  while (!inside_ && editHead_ < edits_.size() && edits_[editHead_].startSeq == seq) {
    const Edit e = edits_[editHead_++];
    buf_.append(text, pos, e.startPos - pos);
    if (e.remove) {
      flush(target, nullptr);
      buf_.clear();
      inserted_.clear();
    } else {
      inserted_.push_back({buf_.size(), e.textSize});
      buf_.append(editText_, e.textAt, e.textSize);
    }
    if (e.endSeq != seq) {
      inside_ = true;
      open_ = e;
      if (e.join) {
        joined_ = true;
        heldLine_ = target;
        heldText_.swap(buf_);
        heldFree_ = free;
        if (target != line) pool_.give(line);
        return;
      }
    } else if (e.remove) {
      buf_.assign(e.endPos, ' ');
      pos = e.endPos;
    } else {
      pos = e.endPos;
    }
  }
  if (!inside_ && pos < text.size()) buf_.append(text, pos);
  if (editHead_ == edits_.size()) {
    edits_.clear();
    editHead_ = 0;
    editText_.clear();
  }
  for (const auto& [at, size] : inserted_) {
    if (!free) break;
    free = !mayHoldReplaceAround(buf_, at, size);
  }
  if (target != line) pool_.give(line);
  flush(target, target, free);
}

// The text built in buf_ as a rewritten line after the model's columns; `line` (the model
// itself, or none) is taken for it. A text of spaces only writes nothing.
void Replacer::flush(TextLine* model, TextLine* line, bool freeOfReplace) {
  if (isBlank(buf_)) {
    if (line) pool_.give(line);
    return;
  }
  if (!line) {
    line = pool_.take();
    line->records.assign(1, model->records[0]);
    line->origin = model->origin;
    line->setText(buf_);
  } else {
    line->swapText(buf_);  // (buf_ takes the line's old text, to be written over next time)
  }
  if (freeOfReplace) line->setFreeOfReplace();
  out_->put(line);
}

}  // namespace qm::fixed
