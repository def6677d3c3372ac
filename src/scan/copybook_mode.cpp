#include "scan/copybook_mode.h"

#include <cctype>
#include <cstring>

#include "driver/run.h"

namespace qm {

using namespace fixed;

void CopybookMode::attach(RecordSource* upstream, const std::string& fileName) {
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
  if (!looked_) lookForFirstEntry();
  if (next_ < held_.size()) {
    std::memcpy(record, held_[next_++].data(), kRecordSize);
    return true;
  }
  return upstream_ && upstream_->readRecord(record);
}

void CopybookMode::lookForFirstEntry() {
  looked_ = true;
  if (!upstream_) return;
  Record r;
  while (upstream_->readRecord(r.data())) {
    held_.push_back(r);
    if (isBlankRecord(r) || isCommentIndicator(r[kIndicatorColumn - 1])) continue;
    // The first word of the first source line: a level number from 02 to 49 needs an 01.
    unsigned c = kTextColumn - 1;
    while (c < kLastTextColumn && r[c] == ' ') ++c;
    unsigned end = c;
    while (end < kLastTextColumn && r[end] != ' ' && r[end] != '.') ++end;
    const std::string word(r.data() + c, end - c);
    if (word.empty() || word.size() > 2 || !std::isdigit(static_cast<unsigned char>(word[0])) ||
        !std::isdigit(static_cast<unsigned char>(word.back())))
      return;
    const int level = std::stoi(word);
    if (level < 2 || level > 49) return;
    const std::string name = recordName(fileName_);
    Record head;
    head.fill(' ');
    const std::string text = "01  " + name + ".";
    std::memcpy(head.data() + kTextColumn - 1, text.data(), text.size());
    held_.insert(held_.end() - 1, head);
    run_.console.display(fileName_ + " STARTS AT LEVEL " + word + " - LAID OUT UNDER 01 " + name);
    return;
  }
}

}  // namespace qm
