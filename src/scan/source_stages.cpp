#include "scan/source_stages.h"

#include <algorithm>

#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/run_notes.h"
#include "scan/sentence_state.h"
#include "scan/source_reader.h"

namespace qm {

SourceStages::SourceStages(const FrontOptions& options, Console& console, FileSystem& files,
                           RunNotes& notes, SourceReader& reader, SentenceState& sentence)
    : options_(options),
      console_(console),
      files_(files),
      notes_(notes),
      reader_(reader),
      sentence_(sentence),
      copy(options_, console, files, notes, reader, *this),
      copybook(console) {
  files_.setNotices(this);
}

SourceStages::~SourceStages() {
  if (files_.notices() == this) files_.setNotices(nullptr);
}

void SourceStages::start() {
  const FrontOptions& options = options_;
  if (options.copyPath.empty() && !options.copybook && !options.foldCase) return;
  copy.start(!options.copyPath.empty());
  top_ = &copy;
  if (options.foldCase) {
    fold.attach(top_);
    top_ = &fold;
  }
  if (options.copybook) {
    // The source is DATA DIVISION text from its first line on: the column-11 rule and the
    // rest behave as in a DATA DIVISION, and no division header is missed.
    sentence_.enterDivision('D');
    copybook.attach(top_, reader_.file().name());
    top_ = &copybook;
  }
  spans_.reserve(kMaxSpans);
  reader_.setRecordSource(this);
}

bool SourceStages::readRecord(char* record) {
  // (The COPY stage alone, the usual case, is called without the virtual calls.)
  Origin o;
  if (top_ == &copy) {
    if (!copy.readRecord(record)) return false;
    o = copy.origin();
  } else {
    if (!top_ || !top_->readRecord(record)) return false;
    o = top_->origin();
  }
  const std::uint32_t n = ++handed_;
  if (!spans_.empty()) {
    Span& s = spans_[newest_];
    if (s.file == o.file && s.first + s.count == n && s.line + s.count == o.line) {
      ++s.count;
      return true;
    }
  }
  const Span span{n, 1, o.file, o.line};
  if (spans_.size() < kMaxSpans) {
    spans_.push_back(span);
    newest_ = spans_.size() - 1;
  } else {
    newest_ = (newest_ + 1) % kMaxSpans;
    spans_[newest_] = span;
  }
  return true;
}

SourcePosition SourceStages::position(std::uint32_t n) const {
  if (spans_.empty()) return {reader_.file().name(), n};
  // From the newest run back: the record asked for is nearly always among the last few.
  std::size_t i = newest_;
  for (std::size_t k = 0; k < spans_.size(); ++k) {
    const Span& s = spans_[i];
    if (n >= s.first) {
      const std::uint32_t into = n - s.first < s.count ? n - s.first : s.count - 1;
      return {names_[s.file], s.line + into};
    }
    i = i == 0 ? spans_.size() - 1 : i - 1;
  }
  // Older than every run kept: the oldest known place.
  const Span& oldest = spans_[(newest_ + 1) % spans_.size()];
  return {names_[oldest.file], oldest.line};
}

std::uint32_t SourceStages::fileIndex(const std::string& name) {
  if (auto it = indexOf_.find(name); it != indexOf_.end()) return it->second;
  const auto index = static_cast<std::uint32_t>(names_.size());
  names_.push_back(name);
  indexOf_.emplace(name, index);
  return index;
}

void SourceStages::strayControlZ(const std::string& file, unsigned long long line) {
  // A copybook copied again is read again: it was named the first time.
  if (std::find(strayToldFor_.begin(), strayToldFor_.end(), file) != strayToldFor_.end()) return;
  strayToldFor_.push_back(file);
  console_.display("CTRL-Z INSIDE " + file + " DROPPED - FIRST AT LINE " + std::to_string(line));
  ++notes_.warnings;
}

void SourceStages::noText(const std::string& file, unsigned long long dropped) {
  console_.display("SOURCE HOLDS NO TEXT - " + std::to_string(dropped) + " CONTROL BYTES AND NO RECORD IN " +
                       file + ", READ AS ITS END");
  ++notes_.warnings;
}

}  // namespace qm
