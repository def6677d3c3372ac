#include "structure/emitter.h"

#include <cstring>

#include "format/format_table.h"
#include "output/formatter.h"
#include "runtime/modules.h"
#include "scan/sentence_state.h"
#include "structure/procedures.h"
#include "structure/structures.h"

namespace qm {

namespace {

constexpr std::size_t kCommentSize = 66;
constexpr std::size_t kLabelField = 20;   // prefix, suffix and hyphen end within 20 characters
constexpr std::size_t kLabelWordSize = 10;

// Characters of a fixed text field up to its first space.
std::string_view fieldWord(const char* field, std::size_t width) {
  return std::string_view(field, lengthToSpace(field, width));
}

}  // namespace

Emitter::Emitter(SourceItem& item, FormatTable& format, Formatter& formatter, Modules& modules, Procedures& procedures, SentenceState& sentence, Structures& structures)
    : item_(item),
      format_(format),
      formatter_(formatter),
      modules_(modules),
      procedures_(procedures),
      sentence_(sentence),
      structures_(structures) {}

void Emitter::pass() { formatter_.formatOutputItem(); }

void Emitter::separator() {
  SourceItem& it = item_;
  it.type = ' ';
  it.subtype = ' ';
  it.clearText();
  it.size = 1;
  it.inputColumn = 0;
  it.outputColumn = 0;
  pass();
}

void Emitter::word(std::string_view text) {
  SourceItem& it = item_;
  it.type = 'W';
  it.setText(text);
  it.size = static_cast<std::uint32_t>(it.lengthToFirstSpace());
  it.inputColumn = 0;
  it.outputColumn = 0;
  format_.reclassifyItem();
  pass();
}

void Emitter::wordSp(std::string_view text) {
  word(text);
  separator();
}

void Emitter::fullStop() {
  sentence_.endSentence();
  SourceItem& it = item_;
  it.type = '.';
  it.setText(".");
  it.subtype = ' ';
  it.size = 1;
  it.outputColumn = 0;
  pass();
}

void Emitter::comma() {
  SourceItem& it = item_;
  it.type = ',';
  it.setText(",");
  it.size = 1;
  pass();
}

void Emitter::lineBreak() {
  item_.type = 'X';
  pass();
}

void Emitter::paragraphFromText() {
  SourceItem& it = item_;
  it.type = 'P';
  it.outputColumn = 8;
  it.indent = 0;
  it.size = static_cast<std::uint32_t>(it.lengthToFirstSpace());
  pass();
  fullStop();
  separator();
}

void Emitter::paragraph(std::string_view text) {
  item_.setText(text);
  paragraphFromText();
}

void Emitter::goTo() {
  SourceItem& it = item_;
  it.outputColumn = 0;
  if (it.inputColumn < 12) it.inputColumn = 12;
  it.type = 'W';
  it.setText("GO");
  it.size = 2;
  format_.reclassifyItem();
  pass();
  separator();
  it.type = 'W';
  it.setText("TO");
  it.size = 2;
  it.inputColumn = 0;
  it.outputColumn = 0;
  pass();
  separator();
}

void Emitter::nextSentence() {
  wordSp("NEXT");
  wordSp("SENTENCE");
}

void Emitter::exit() {
  word("EXIT");
  fullStop();
}

void Emitter::stateVectorRef() {
  const ProcedureState& p = procedures_.state;
  word(fieldWord(p.psvName, sizeof p.psvName));
  if (trimmed(p.threadName, sizeof p.threadName).size() > 0) {
    word("(");
    word(fieldWord(p.threadName, sizeof p.threadName));
    word(")");
  }
  separator();
}

void Emitter::setResumePoint() {
  ProcedureState& p = procedures_.state;
  p.setResumeCounter(p.resumeNumber() + 1);
  wordSp("MOVE");
  wordSp(std::string_view(p.resumeCounter, sizeof p.resumeCounter));
  wordSp("TO");
  stateVectorRef();
  fullStop();
  separator();
}

void Emitter::resumeParagraph() {
  const ProcedureState& p = procedures_.state;
  char name[8] = {p.letter, 'A', 'A', '-'};
  std::memcpy(name + 4, p.resumeCounter, 4);
  paragraph(std::string_view(name, sizeof name));
}

// SUBSTR is a module of its own, called by name like the hook. It writes into the item's text
// behind the item's back, so the high-water mark of the text is brought up to date here.
void Emitter::callSubstr(const char* source, std::size_t length, std::size_t targetPosition) {
  SourceItem& it = item_;
  unsigned char sourcePos[4];
  unsigned char len[4];
  unsigned char targetPos[4];
  putSigned32(sourcePos, 1);
  putSigned32(len, static_cast<std::int32_t>(length));
  putSigned32(targetPos, static_cast<std::int32_t>(targetPosition));
  // Like every call by name, SUBSTR's return code becomes the run's return code.
  modules_.call("SUBSTR", {const_cast<char*>(source), sourcePos, len, it.text, targetPos});
  std::size_t end = targetPosition - 1 + length;
  if (end > kItemTextSize) end = kItemTextSize;
  if (end > it.dirty) it.dirty = end;
}

void Emitter::buildStructureLabel(const StructureLevel& level) {
  SourceItem& it = item_;
  const ProcedureState& p = procedures_.state;
  it.setText(std::string_view(level.prefix, sizeof level.prefix));
  std::size_t n = it.lengthToFirstSpace();
  if (n > kLabelField - 1) n = kLabelField - 1;
  callSubstr(level.labelSuffix, kLabelField - (n + 1), n + 1);
  std::size_t hyphen = it.lengthToFirstSpace() + 1;
  if (hyphen > kLabelField) hyphen = kLabelField;
  it.putChar(hyphen - 1, '-');
  callSubstr(p.labelWord, kLabelWordSize, hyphen + 1);
  it.size = static_cast<std::uint32_t>(it.lengthToFirstSpace());
}

void Emitter::structureParagraph() {
  buildStructureLabel(structures_.top());
  item_.mark = 'E';
  paragraphFromText();
}

void Emitter::structureLabel() { structureLabel(structures_.top()); }

void Emitter::structureLabel(const StructureLevel& level) {
  buildStructureLabel(level);
  SourceItem& it = item_;
  it.mark = 'E';
  it.type = 'W';
  it.outputColumn = 0;
  pass();
}

void Emitter::caseParagraph(std::string_view text) {
  caseItem(text, 'P', 8);
  fullStop();
}

void Emitter::caseLabel(std::string_view text) { caseItem(text, 'W', 0); }

void Emitter::caseItem(std::string_view text, char type, std::uint32_t column) {
  SourceItem& it = item_;
  it.setText(text);
  it.mark = 'E';
  it.type = type;
  it.outputColumn = column;
  if (type == 'P') it.indent = 0;
  it.size = static_cast<std::uint32_t>(it.lengthToFirstSpace());
  pass();
}

void Emitter::commentLine(std::string_view text) {
  SourceItem& it = item_;
  it.type = '*';
  it.subtype = ' ';
  it.outputColumn = 7;
  it.size = kCommentSize;
  it.setText(text);
  pass();
  it.setText("*");
}

void Emitter::invalidItemLine() {
  char line[59];
  std::memcpy(line, "******  INVALID ITEM ", 21);
  std::memcpy(line + 21, item_.text, 30);
  std::memcpy(line + 51, " IGNORED", 8);
  commentLine(std::string_view(line, sizeof line));
}

void Emitter::notRecognisedLines() {
  const ProcedureState& p = procedures_.state;
  commentLine("***");
  char second[51];
  std::memcpy(second, "***** ", 6);
  std::memcpy(second + 6, p.savedText, 30);
  std::memcpy(second + 36, " NOT RECOGNISED", 15);
  commentLine(std::string_view(second, sizeof second));
  char third[52];
  std::memcpy(third, "*****   IN THE CURRENT CONTEXT: ", 32);
  std::memcpy(third + 32, structures_.top().name, 20);
  commentLine(std::string_view(third, sizeof third));
  commentLine("***");
}

void Emitter::unexpectedEndOfFileLines() {
  commentLine("*");
  commentLine("*     ERROR   UNEXPECTED END OF FILE");
  commentLine("*");
}

// The characters of the source from the source position replace those of the target from the
// target position on. Positions are 1-based; a call that would reach outside the 1000-character
// target, or that has no source, changes nothing beyond what fits.
int substrModule(void*, void* const* params, std::size_t count) {
  if (count < 5) return 0;
  for (std::size_t i = 0; i < 5; ++i)
    if (params[i] == nullptr) return 0;
  const char* source = static_cast<const char*>(params[0]);
  std::int32_t sourcePos = getSigned32(static_cast<const unsigned char*>(params[1]));
  std::int32_t length = getSigned32(static_cast<const unsigned char*>(params[2]));
  char* target = static_cast<char*>(params[3]);
  std::int32_t targetPos = getSigned32(static_cast<const unsigned char*>(params[4]));
  if (sourcePos < 1 || length < 1 || targetPos < 1) return 0;
  if (targetPos > static_cast<std::int32_t>(kItemTextSize)) return 0;
  std::int32_t room = static_cast<std::int32_t>(kItemTextSize) - (targetPos - 1);
  if (length > room) length = room;
  std::memmove(target + (targetPos - 1), source + (sourcePos - 1), static_cast<std::size_t>(length));
  return 0;
}

}  // namespace qm
