#include "output/formatter.h"

#include <cstdlib>
#include <cstring>

#include "format/format_table.h"
#include "scan/source_reader.h"

namespace qm {

Formatter::Formatter(SourceItem& item, Batcher& batcher, SentenceState& sentence,
                     const SourceReader& reader, FormatTable& format, DivisionRecognition& divisions)
    : item_(item), batcher_(batcher), sentence_(sentence), reader_(reader), format_(format), divisions_(divisions) {
  std::memset(ifLevelFlags, ' ', sizeof ifLevelFlags);
}

void Formatter::formatResumed() {
  SourceItem& it = item_;
  switch (resume) {
    case FormatterResume::WorkingStorageHeader:
      // The header sentence goes out as it is; its full stop ends it like any full stop
      // ends a sentence, for the word counters.
      if (it.type == '.') {
        sentence_.endSentence();
        resume = FormatterResume::Normal;
      }
      pass();
      return;
    case FormatterResume::ParagraphHeader:
      if (it.type == ' ' || it.type == 'X') {
        pass();
        return;
      }
      resume = FormatterResume::Normal;
      formatOrdinary();
      return;
    case FormatterResume::Normal:
      formatOutputItem();
      return;
  }
}

void Formatter::formatAreaA() {
  SourceItem& it = item_;
  // Division recognition may put items of its own (a full stop, the line break) into the
  // stream first; they come back here at Normal.
  divisions_.recognizeDivision();
  if (it.is("WORKING-STORAGE")) {
    pass();
    resume = FormatterResume::WorkingStorageHeader;
  } else if (sentence_.division() == 'P') {
    pass();
    resume = FormatterResume::ParagraphHeader;
  } else {
    pass();
  }
}

void Formatter::formatOrdinary() {
  switch (item_.type) {
    case 'W':
      formatWord();
      return;
    case '.':
      formatFullStop();
      return;
    case '*':
      commentLine();
      return;
    case ',':
      comma();
      return;
    default:
      pass();
      return;
  }
}

void Formatter::commentLine() {
  SourceItem& it = item_;
  it.outputColumn = 7;
  // A vocabulary line is the comment line read from the source (its text is positions
  // 7-74 of the line); a comment line generated while that line is still the current
  // one adds nothing.
  if (reader_.at(8) == '$' && it.text[1] == '$') format_.addFormatEntry();
  pass();
}

// The comma, a line break after it, and the continuation at column 20.
void Formatter::comma() {
  SourceItem& it = item_;
  pass();
  it.type = 'X';
  pass();
  it.type = 'T';
  it.clearText();
  it.outputColumn = 20;
  it.size = 0;
  pass();
}

void Formatter::keywordWord() {
  SourceItem& it = item_;
  if (it.is("IF") || it.is("WHEN") || it.is("AT")) {
    openLevel();
  } else if (it.is("ELSE")) {
    elseWord();
  } else if (it.is("THEN")) {
    it.indent = static_cast<std::uint32_t>(std::abs(currentIndent - static_cast<std::int32_t>(indentStep)));
  } else if (it.is("TO")) {
    if (isWordAnyCase(sentence_.lastVerb(), SentenceState::kVerbSize, "GO")) it.outputColumn = 0;
  }
  pass();
}

// The word itself keeps the indentation it had before the level opened.
void Formatter::openLevel() {
  if (ifDepth < kIfLevels) {
    ++ifDepth;
    ifLevelFlags[ifDepth - 1] = '1';
  }
  currentIndent += static_cast<std::int32_t>(indentStep);
}

void Formatter::elseWord() {
  SourceItem& it = item_;
  while (ifDepth >= 1 && ifLevelFlags[ifDepth - 1] != '1') --ifDepth;
  if (ifDepth >= 1) ifLevelFlags[ifDepth - 1] = '2';
  std::int32_t step = static_cast<std::int32_t>(indentStep);
  currentIndent = static_cast<std::int32_t>(ifDepth) * step;
  it.indent = static_cast<std::uint32_t>(std::abs(currentIndent - step));
}

}  // namespace qm
