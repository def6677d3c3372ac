#include "scan/copybook_mode.h"

#include <cctype>
#include <cstring>

#include "runtime/console.h"

namespace qm {

using namespace fixed;

void CopybookMode::attach(RecordStage* upstream, const std::string& fileName) {
  upstream_ = upstream;
  fileName_ = fileName;
}

std::string CopybookMode::recordName(const std::string& fileName) {
  std::string base = fileName.substr(fileName.rfind('/') + 1);
  if (std::size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  for (char& c : base) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  if (base.size() > 30) base.resize(30);
  return base.empty() ? std::string("COPYBOOK") : base;
}

bool CopybookMode::readRecord(char* record) {
  if (next_ >= held_.size()) {
    held_.clear();
    heldOrigins_.clear();
    next_ = 0;
    if (!upstream_) return false;
    if (decided_) {
      if (!upstream_->readRecord(record)) return false;
      origin_ = upstream_->origin();
      return true;
    }
    if (!lookForFirstEntry()) return false;
  }
  std::memcpy(record, held_[next_].data(), kRecordSize);
  origin_ = heldOrigins_[next_];
  ++next_;
  return true;
}

// Reads up to the first entry (or kMaxHeld comment lines) into held_; false when the source
// ends with nothing read.
bool CopybookMode::lookForFirstEntry() {
  Record r;
  while (held_.size() < kMaxHeld && upstream_->readRecord(r.data())) {
    held_.push_back(r);
    heldOrigins_.push_back(upstream_->origin());
    if (isBlankRecord(r) || isCommentIndicator(r[kIndicatorColumn - 1])) continue;
    decided_ = true;
    // The first word of the first source line: a level number from 02 to 49 needs an 01.
    unsigned c = kTextColumn - 1;
    while (c < kLastTextColumn && r[c] == ' ') ++c;
    unsigned end = c;
    while (end < kLastTextColumn && r[end] != ' ' && r[end] != '.') ++end;
    const std::string word(r.data() + c, end - c);
    if (word.empty() || word.size() > 2 || !std::isdigit(static_cast<unsigned char>(word[0])) ||
        !std::isdigit(static_cast<unsigned char>(word.back())))
      break;
    const int level = std::stoi(word);
    if (level < 2 || level > 49) break;
    const std::string name = recordName(fileName_);
    Record head;
    head.fill(' ');
    const std::string text = "01  " + name + ".";
    std::memcpy(head.data() + kTextColumn - 1, text.data(), text.size());
    held_.insert(held_.end() - 1, head);
    heldOrigins_.insert(heldOrigins_.end() - 1, heldOrigins_.back());
    console_.display(fileName_ + " STARTS AT LEVEL " + word + " - LAID OUT UNDER 01 " + name);
    break;
  }
  return !held_.empty();
}

}  // namespace qm
