#include "structure/structures.h"

#include <cstring>

#include "diagnostics/diagnostics.h"
#include "output/formatter.h"
#include "scan/scanner.h"
#include "scan/sentence_state.h"
#include "structure/emitter.h"
#include "structure/procedures.h"

namespace qm {

namespace {

bool isEndKeyword(const SourceItem& it) {
  return it.subtype == 'J' && (it.is("ENDITER") || it.is("ENDSELECT") || it.is("ENDPOSIT") ||
                               it.is("ENDSEQ") || it.is("FI"));
}

bool isCaseKeyword(const SourceItem& it) {
  return it.subtype == 'J' && (it.is("CASE") || it.is("UNLESS") || it.is("OTHERWISE"));
}

bool isJ(const SourceItem& it, std::string_view keyword) {
  return it.subtype == 'J' && it.is(keyword);
}

// The label of a SELECT case: prefix, "-TEST-" or "-CASE-", four digits.
struct CaseName {
  char text[13];
  CaseName(const StructureLevel& level, const char* middle) {
    std::memcpy(text, level.prefix, 3);
    std::memcpy(text + 3, middle, 6);
    std::memcpy(text + 9, level.caseCounter, 4);
  }
  std::string_view view() const { return std::string_view(text, sizeof text); }
};

}  // namespace

void StructureLevel::clear() {
  resumeState = 0;
  std::memset(labelSuffix, ' ', sizeof labelSuffix);
  std::memset(name, ' ', sizeof name);
  std::memset(prefix, ' ', sizeof prefix);
  std::memcpy(caseCounter, "0000", 4);
  std::memset(caseKeyword, ' ', sizeof caseKeyword);
  unconditional = 'N';
}

bool StructureLevel::isNamed(std::string_view n) const { return isWordAnyCase(name, sizeof name, n); }

unsigned StructureLevel::caseNumber() const {
  unsigned n = 0;
  for (char c : caseCounter) n = n * 10 + (c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0') : 0);
  return n;
}

// Four digits; past 9999 the counter stays at 9999.
void StructureLevel::setCaseNumber(unsigned n) {
  if (n > 9999) n = 9999;
  for (int i = 3; i >= 0; --i) {
    caseCounter[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

bool isStructureStart(const SourceItem& it) {
  return it.subtype == 'J' && (it.is("WHILE") || it.is("UNTIL") || it.is("SELECT") ||
                               it.is("SELECTCASE") || it.is("POSIT") || it.is("SEQUENCE"));
}

bool isPseudoInputOutput(const SourceItem& it) {
  return it.subtype == 'J' &&
         (it.is("SREAD") || it.is("SWRITE") || it.is("RCALL") || it.is("RETURN"));
}

bool isProcedureEnd(const SourceItem& it) { return it.is("EPROC") || it.is("RESET"); }

Structures::Structures(Diagnostics& diagnostics, Emitter& emitter, Formatter& formatter, SourceItem& item, Procedures& procedures, Scanner& scanner, SentenceState& sentence)
    : diagnostics_(diagnostics),
      emitter_(emitter),
      formatter_(formatter),
      item_(item),
      procedures_(procedures),
      scanner_(scanner),
      sentence_(sentence) {}

bool Structures::endOfInput() const { return sentence_.inputEnded(); }
void Structures::fetch() { scanner_.fetchItem(); }
void Structures::pass() { formatter_.formatOutputItem(); }
void Structures::report(const char* number) { diagnostics_.report(number); }
void Structures::saveKeyword() { kept_ = item_; }
void Structures::restoreKeyword() { item_ = kept_; }

// One loop carries the whole nest: a nested structure pushes a level and the loop goes on
// with it; when a level is popped, the enclosing one resumes at the part it recorded.
void Structures::translate() {
  if (depth < 1 || depth > kStackLevels) depth = 1;
  Step step = Step::Open;
  while (step != Step::Return) {
    switch (step) {
      case Step::Open:
        step = open();
        break;
      case Step::Condition:
        step = condition();
        break;
      case Step::CaseStart:
        step = caseStart();
        break;
      case Step::CaseKeyword:
        step = caseKeyword();
        break;
      case Step::Body:
        step = body();
        break;
      case Step::Skip:
        step = skip();
        break;
      case Step::Pop:
        step = pop();
        break;
      case Step::Return:
        break;
    }
  }
}

Structures::Step Structures::open() {
  SourceItem& it = item_;
  ProcedureState& p = procedures_.state;
  Emitter& e = emitter_;
  if (sentence_.outputWords() > 0) {
    saveKeyword();
    e.fullStop();
    restoreKeyword();
  }

  // A structure with no place on the stack, or no letter left at its depth, is reported and
  // passed over as a whole; the enclosing structure goes on after its end.
  const char* overflow = nullptr;
  if (depth + 1 > kStackLevels)
    overflow = "0121";
  else if (p.structuresPerDepth[depth] >= kStackLevels)  // counter of depth + 1
    overflow = "0122";
  if (overflow) {
    report(overflow);
    report("0399");
    sentence_.clearPendingLabel();
    skipDepth_ = 1;
    skipQuit_ = false;
    fetch();
    return Step::Skip;
  }

  ++depth;
  StructureLevel& level = levels[depth];
  level.clear();
  bool selectCase = it.is("SELECTCASE");
  putText(level.name, sizeof level.name,
          selectCase ? std::string_view("SELECT") : trimmed(it.text, 20));
  std::uint32_t count = ++p.structuresPerDepth[depth - 1];
  level.prefix[0] = p.letter;
  level.prefix[1] = kAlphabet[depth - 1];
  level.prefix[2] = kAlphabet[count - 1];
  // The label's colon becomes a space; a label that is more than the colon gives the suffix,
  // its first character made "-".
  const char* pending = sentence_.pendingLabel();
  if (trimmed(pending + 1, SentenceState::kLabelSize - 1).size() > 0) {
    std::memcpy(level.labelSuffix, pending, SentenceState::kLabelSize);
    level.labelSuffix[0] = '-';
  }
  sentence_.clearPendingLabel();

  if (level.isNamed("WHILE") || level.isNamed("UNTIL")) {
    std::memcpy(p.labelWord, level.name, sizeof p.labelWord);
    e.structureParagraph();
    e.ifWord();
    fetch();
    return Step::Condition;
  }
  if (level.isNamed("SELECT")) {
    level.unconditional = 'N';
    level.setCaseNumber(0);
    p.setLabelWord("SELECT");
    e.structureParagraph();
    if (selectCase) {
      it.setText("CASE");
      it.size = 4;
      it.type = 'W';
      it.subtype = 'J';
      return Step::CaseKeyword;
    }
    fetch();
    return Step::CaseStart;
  }
  p.setLabelWord(level.isNamed("POSIT") ? "POSIT" : "SEQUENCE");
  part_ = level.isNamed("POSIT") ? kPositPart : kSequenceBody;
  e.structureParagraph();
  fetch();
  return Step::Body;
}

// The condition of a WHILE, an UNTIL or a conditional case, passed on up to BEGIN.
Structures::Step Structures::condition() {
  SourceItem& it = item_;
  StructureLevel& level = top();
  ProcedureState& p = procedures_.state;
  Emitter& e = emitter_;
  bool select = level.isNamed("SELECT");
  if (endOfInput()) return generalRecovery(select ? "0310" : "0313");
  if (isProcedureEnd(it)) return generalRecovery("0311");
  if (it.subtype != 'J') {
    pass();
    fetch();
    return Step::Condition;
  }
  if (!it.is("BEGIN")) {
    report("0312");
    e.invalidItemLine();
    fetch();
    return Step::Condition;
  }
  if (!select) {
    e.thenWord();
    if (level.isNamed("WHILE")) {
      e.nextSentence();
      e.separator();
      e.elseWord();
    }
    e.goTo();
    p.setLabelWord("END");
    e.structureLabel();
    e.fullStop();
    part_ = level.isNamed("WHILE") ? kWhileBody : kUntilBody;
    fetch();
    return Step::Body;
  }
  level.setCaseNumber(level.caseNumber() + 1);
  bool isCase = isWordAnyCase(level.caseKeyword, sizeof level.caseKeyword, "CASE");
  if (isCase) {
    e.thenWord();
    e.nextSentence();
    e.elseWord();
  }
  e.goTo();
  e.caseLabel(CaseName(level, "-TEST-").view());
  e.fullStop();
  e.caseParagraph(CaseName(level, "-CASE-").view());
  part_ = kCaseBody;
  fetch();
  return Step::Body;
}

// SELECT: what comes before the first case keyword.
Structures::Step Structures::caseStart() {
  SourceItem& it = item_;
  if (endOfInput()) return generalRecovery("0310");
  if (isProcedureEnd(it)) return generalRecovery("0311");
  if (it.subtype != 'J') {
    pass();
    fetch();
    return Step::CaseStart;
  }
  if (isCaseKeyword(it)) return Step::CaseKeyword;
  return selectRecovery("0312");
}

// A case keyword begins a case: the TEST paragraph of the case before it, then either an
// unconditional case or the IF of a condition.
Structures::Step Structures::caseKeyword() {
  SourceItem& it = item_;
  StructureLevel& level = top();
  Emitter& e = emitter_;
  putText(level.caseKeyword, sizeof level.caseKeyword, trimmed(it.text, 9));
  bool otherwise = it.is("OTHERWISE");
  if (level.caseNumber() > 0) e.caseParagraph(CaseName(level, "-TEST-").view());
  bool unconditional = otherwise;
  if (!otherwise) {
    fetch();
    while (!(it.type == 'W' || it.type == 'P' || it.type == '(')) {
      if (endOfInput()) return generalRecovery("0310");
      pass();
      fetch();
    }
    unconditional = (it.type == 'W' || it.type == 'P') && it.is("BEGIN");
  }
  if (unconditional) {
    // OTHERWISE is the unconditional case as much as a case keyword followed by BEGIN.
    level.unconditional = 'Y';
    level.setCaseNumber(level.caseNumber() + 1);
    part_ = kUnconditionalBody;
    fetch();
    return Step::Body;
  }
  saveKeyword();
  e.ifWord();
  restoreKeyword();
  return Step::Condition;
}

// Every body, for the item now current, in the order: end of input, procedure end (in the
// bodies of WHILE, UNTIL and conditional cases only as a keyword), ordinary items, nested
// structures, pseudo input-output, QUIT, the structure's own keywords.
Structures::Step Structures::body() {
  SourceItem& it = item_;
  bool lateEnd = part_ == kWhileBody || part_ == kUntilBody || part_ == kCaseBody;
  if (endOfInput()) return generalRecovery("0310");
  if (!lateEnd && isProcedureEnd(it)) return generalRecovery("0311");
  if (it.subtype != 'J') {
    pass();
    fetch();
    return Step::Body;
  }
  if (lateEnd && isProcedureEnd(it)) return bodyRecovery("0311");
  if (isStructureStart(it)) {
    top().resumeState = part_;
    return Step::Open;
  }
  if (isPseudoInputOutput(it)) {
    procedures_.pseudoInputOutput();
    return Step::Body;
  }
  if (it.is("QUIT")) {
    quit();
    return Step::Body;
  }
  return ownKeyword();
}

Structures::Step Structures::ownKeyword() {
  SourceItem& it = item_;
  StructureLevel& level = top();
  ProcedureState& p = procedures_.state;
  Emitter& e = emitter_;
  bool fi = isJ(it, "FI");
  switch (part_) {
    case kWhileBody:
    case kUntilBody:
      if (!(fi || isJ(it, "ENDITER"))) break;
      e.goTo();
      std::memcpy(p.labelWord, level.name, sizeof p.labelWord);
      e.structureLabel();
      e.fullStop();
      p.setLabelWord("END");
      e.structureParagraph();
      e.lineBreak();
      fetch();
      return Step::Pop;
    case kSequenceBody:
      if (!(fi || isJ(it, "ENDSEQ"))) break;
      if (sentence_.outputWords() > 0) {
        e.fullStop();
        e.lineBreak();
      }
      p.setLabelWord("END");
      e.structureParagraph();
      e.lineBreak();
      fetch();
      return Step::Pop;
    case kCaseBody:
      if (isCaseKeyword(it)) {
        saveKeyword();
        e.goTo();
        p.setLabelWord("END");
        e.structureLabel();
        e.fullStop();
        restoreKeyword();
        return Step::CaseKeyword;
      }
      if (fi || isJ(it, "ENDSELECT")) return endSelect();
      break;
    case kUnconditionalBody:
      if (fi || isJ(it, "ENDSELECT")) return endSelect();
      break;
    case kPositPart:
      if (isJ(it, "ADMIT")) {
        e.goTo();
        p.setLabelWord("END");
        e.structureLabel();
        e.fullStop();
        p.setLabelWord("ADMIT");
        e.structureParagraph();
        fetch();
        part_ = kAdmitPart;
        return Step::Body;
      }
      if (fi || isJ(it, "ENDPOSIT")) {
        report("0317");
        report("0399");
        fetch();
        return Step::Pop;
      }
      break;
    case kAdmitPart:
      if (!(fi || isJ(it, "ENDPOSIT"))) break;
      p.setLabelWord("END");
      e.structureParagraph();
      e.lineBreak();
      fetch();
      return Step::Pop;
    default:
      break;
  }
  return bodyRecovery("0314");
}

Structures::Step Structures::endSelect() {
  StructureLevel& level = top();
  Emitter& e = emitter_;
  if (sentence_.outputWords() > 0) {
    e.fullStop();
    e.lineBreak();
  }
  e.caseParagraph(CaseName(level, "-TEST-").view());
  e.lineBreak();
  procedures_.state.setLabelWord("END");
  e.structureParagraph();
  e.lineBreak();
  fetch();
  return Step::Pop;
}

// The end of input or the end of the procedure abandons the structure; the item stays
// current for the enclosing level or the procedure.
Structures::Step Structures::generalRecovery(const char* cause) {
  report(cause);
  report("0399");
  if (endOfInput())
    report("0307");
  else if (isProcedureEnd(item_))
    report("0305");
  return Step::Pop;
}

Structures::Step Structures::selectRecovery(const char* cause) {
  report(cause);
  notRecognised();
  report("0399");
  if (top().unconditional == 'Y') report("0316");
  fetch();
  return Step::Pop;
}

// A misplaced keyword (or a procedure end) in a body: a WHILE drops it and goes on; every
// other structure is abandoned.
Structures::Step Structures::bodyRecovery(const char* cause) {
  bool procedureEnd = std::strcmp(cause, "0311") == 0;
  switch (part_) {
    case kWhileBody:
      report(cause);
      notRecognised();
      report("0321");
      fetch();
      return Step::Body;
    case kCaseBody:
      if (procedureEnd) return selectRecovery(cause);
      break;
    case kUnconditionalBody:
      return selectRecovery(cause);
    default:
      break;
  }
  report(cause);
  report("0399");
  fetch();
  return Step::Pop;
}

void Structures::notRecognised() {
  std::memcpy(procedures_.state.savedText, item_.text, 30);
  emitter_.notRecognisedLines();
}

Structures::Step Structures::pop() {
  if (depth > 1) --depth;
  return resumeEnclosing();
}

// The level now on top goes on at the part it recorded; the procedure level returns.
Structures::Step Structures::resumeEnclosing() {
  std::uint32_t state = levels[depth].resumeState;
  if (depth >= 2 && state >= kWhileBody && state <= kAdmitPart) {
    part_ = state;
    return Step::Body;
  }
  depth = 1;
  return Step::Return;
}

// A structure that has no place: its items are passed on and its keywords dropped up to its
// own end keyword; the end of input or of the procedure stops it with the item current.
Structures::Step Structures::skip() {
  SourceItem& it = item_;
  if (endOfInput() || isProcedureEnd(it)) return resumeEnclosing();
  if (it.subtype != 'J') {
    pass();
  } else if (isStructureStart(it)) {
    ++skipDepth_;
    sentence_.clearPendingLabel();
  } else if (isEndKeyword(it) && --skipDepth_ == 0) {
    fetch();
    return resumeEnclosing();
  }
  if (it.subtype == 'J' && it.is("QUIT")) skipQuit_ = true;
  fetch();
  // The target a passed-over QUIT names (its first word) is no label for a later structure.
  if (skipQuit_) {
    sentence_.clearPendingLabel();
    if (it.type == 'W' || it.type == 'P') skipQuit_ = false;
  }
  return Step::Skip;
}

// QUIT: the first word after it may name the POSIT to leave; the jump goes to that POSIT's
// ADMIT part.
void Structures::quit() {
  SourceItem& it = item_;
  ProcedureState& p = procedures_.state;
  Emitter& e = emitter_;
  // The scan alone: only fetchItem clears the Subtype, so the items passed on here keep the
  // Subtype the QUIT keyword left ("J") until the word is classified.
  for (;;) {
    scanner_.scanItem();
    if (it.type == 'W' || it.type == 'P' || endOfInput()) break;
    pass();
  }
  std::memset(p.quitLabel, ' ', sizeof p.quitLabel);
  if ((it.type == 'W' || it.type == 'P') && it.text[0] == ':') {
    std::memcpy(p.quitLabel, it.text, sizeof p.quitLabel);
    p.quitLabel[0] = '-';
    fetch();
  } else if (it.type == 'W' || it.type == 'P') {
    scanner_.classifyItem();
  }
  kept_ = it;
  bool anyPosit = trimmed(p.quitLabel, sizeof p.quitLabel).empty();
  std::uint32_t found = 0;
  for (std::uint32_t d = depth; d >= 1 && found == 0; --d) {
    const StructureLevel& level = levels[d];
    if (level.isNamed("POSIT") &&
        (anyPosit || std::memcmp(level.labelSuffix, p.quitLabel, sizeof p.quitLabel) == 0))
      found = d;
  }
  if (found) {
    e.goTo();
    p.setLabelWord("ADMIT");
    e.structureLabel(levels[found]);
    e.fullStop();
    e.separator();
  } else {
    report("0318");
  }
  it = kept_;
}

}  // namespace qm
