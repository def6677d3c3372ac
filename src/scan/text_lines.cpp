#include "scan/text_lines.h"

#include <algorithm>

namespace qm::fixed {

void TextLine::clear() {
  records.clear();
  origin = Origin{};
  text_.clear();
  words_.clear();
  rebuilt_ = hasText_ = classified_ = comment_ = cut_ = false;
  mayHold_ = mayReplace_ = -1;
}

void TextLine::swapText(std::string& text) {
  text_.swap(text);
  hasText_ = true;
  rebuilt_ = true;
  classified_ = cut_ = false;
  mayHold_ = mayReplace_ = -1;
  if (records.size() > 1) records.erase(records.begin() + 1, records.end());
}

void TextLine::setText(std::string_view text) {
  text_.assign(text.data(), text.size());
  hasText_ = true;
  rebuilt_ = true;
  classified_ = cut_ = false;
  mayHold_ = mayReplace_ = -1;
  if (records.size() > 1) records.erase(records.begin() + 1, records.end());
}

void TextLine::blankBefore(std::size_t pos, std::size_t firstKept) {
  words();
  text();
  std::fill(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, text_.size())), ' ');
  words_.erase(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(std::min(firstKept, words_.size())));
  rebuilt_ = true;
  mayHold_ = mayReplace_ = -1;
  if (records.size() > 1) records.erase(records.begin() + 1, records.end());
}

void TextLine::makeText() {
  text_.assign(records[0].data() + kTextColumn - 1, kTextWidth);
  for (std::size_t i = 1; i < records.size(); ++i) appendContinuation(records[i], text_);
  hasText_ = true;
}

void TextLine::classify() {
  if (rebuilt_) {
    // Rewritten records start with a space in column 7.
    comment_ = isListingControl(' ', text());
  } else {
    const Record& r = records[0];
    const char indicator = r[kIndicatorColumn - 1];
    comment_ = isBlankRecord(r) || isCommentIndicator(indicator) || isListingControl(indicator, text());
  }
  classified_ = true;
}

void TextLine::cut() {
  words_.clear();
  if (!comment()) cutLineWords(text(), 0, words_);
  cut_ = true;
}

bool TextLine::mayHoldStatement() {
  if (mayHold_ < 0) {
    if (!rebuilt_ && records.size() == 1)
      mayHold_ = recordMayHoldStatement(records[0].data());
    else
      mayHold_ = fixed::mayHoldStatement(text());
  }
  return mayHold_ != 0;
}

void TextLine::setPrepared(std::string_view text, bool comment, const TextWord* words,
                           std::size_t n, bool mayHold) {
  text_.assign(text.data(), text.size());
  if (words) words_.assign(words, words + n);
  hasText_ = classified_ = true;
  cut_ = words != nullptr;
  comment_ = comment;
  mayHold_ = mayHold;
}

TextLine* LinePool::take() {
  if (free_.empty()) {
    all_.push_back(std::make_unique<TextLine>());
    return all_.back().get();
  }
  TextLine* line = free_.back();
  free_.pop_back();
  line->clear();
  return line;
}

void WindowWords::add(TextLine& line, std::size_t from) {
  const auto index = static_cast<unsigned>(texts.size());
  texts.push_back(line.text());
  firstIndex.push_back(words.size());
  firstWord.push_back(from);
  const std::vector<TextWord>& w = line.words();
  if (from >= w.size()) return;
  const std::size_t at = words.size();
  words.insert(words.end(), w.begin() + static_cast<std::ptrdiff_t>(from), w.end());
  for (std::size_t i = at; i < words.size(); ++i) words[i].line = index;
}

}  // namespace qm::fixed
