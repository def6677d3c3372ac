#include "structure/procedures.h"

#include <cstring>

#include "diagnostics/diagnostics.h"
#include "output/formatter.h"
#include "runtime/console.h"
#include "scan/scanner.h"
#include "scan/sentence_state.h"
#include "structure/emitter.h"
#include "structure/structures.h"

namespace qm {

namespace {

// Generated names of a procedure: its letter followed by a suffix such as "AA-START".
struct ProcName {
  char text[24];
  std::size_t size;
  ProcName(char letter, std::string_view suffix) {
    text[0] = letter;
    size = 1 + (suffix.size() < sizeof text - 1 ? suffix.size() : sizeof text - 1);
    std::memcpy(text + 1, suffix.data(), size - 1);
  }
  std::string_view view() const { return std::string_view(text, size); }
};

struct Digits4 {
  char text[4];
  explicit Digits4(unsigned n) {
    n %= 10000;
    for (int i = 3; i >= 0; --i) {
      text[i] = static_cast<char>('0' + n % 10);
      n /= 10;
    }
  }
  std::string_view view() const { return std::string_view(text, 4); }
};

std::string_view threadWord(const ProcedureState& s) {
  return std::string_view(s.threadName, lengthToSpace(s.threadName, sizeof s.threadName));
}

}  // namespace

ProcedureState::ProcedureState() { reset(); }

void ProcedureState::reset() {
  letter = 'A';
  std::memset(kind, ' ', sizeof kind);
  std::memset(labelWord, ' ', sizeof labelWord);
  std::memset(psvName, ' ', sizeof psvName);
  std::memset(threadName, ' ', sizeof threadName);
  std::memset(quitLabel, ' ', sizeof quitLabel);
  std::memcpy(jumpIndex, "0000", 4);
  std::memcpy(resumeCounter, "0000", 4);
  std::memset(savedText, ' ', sizeof savedText);
  for (std::uint32_t& c : structuresPerDepth) c = 0;
  threadDefaulted = false;
}

bool ProcedureState::isKind(std::string_view k) const { return isWordAnyCase(kind, sizeof kind, k); }

void ProcedureState::setLabelWord(std::string_view word) { putText(labelWord, sizeof labelWord, word); }

unsigned ProcedureState::resumeNumber() const {
  unsigned n = 0;
  for (char c : resumeCounter) n = n * 10 + (c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0') : 0);
  return n;
}

void ProcedureState::setResumeCounter(unsigned n) { std::memcpy(resumeCounter, Digits4(n).text, 4); }

Procedures::Procedures(Console& console, Diagnostics& diagnostics, Emitter& emitter, Formatter& formatter, SourceItem& item, Scanner& scanner, SentenceState& sentence, Structures& structures)
    : console_(console),
      diagnostics_(diagnostics),
      emitter_(emitter),
      formatter_(formatter),
      item_(item),
      scanner_(scanner),
      sentence_(sentence),
      structures_(structures) {}

bool Procedures::endOfInput() const { return sentence_.inputEnded(); }

// The end of input in a procedure header ends the main processing loop.
void Procedures::headerEndOfInput() {
  diagnostics_.report("0302");
  console_.display("END OF INPUT REACHED");
}

void Procedures::translate() {
  scanner_.inProcedure = true;
  translateProcedure();
  scanner_.inProcedure = false;
}

void Procedures::translateProcedure() {
  ProcedureState& s = state;
  SourceItem& it = item_;
  s.reset();
  if (s.procedureCount < 0xFFFFFF) ++s.procedureCount;
  if (s.procedureCount > kProcedureLimit) diagnostics_.report("0120");
  // Beyond the 36th, the letters start again from A.
  s.letter = kAlphabet[(s.procedureCount - 1) % kProcedureLimit];
  std::memcpy(s.kind, it.text, sizeof s.kind);
  ProcName psv(s.letter, "-DEFAULT-PSV");
  putText(s.psvName, sizeof s.psvName, psv.view());
  sentence_.clearPendingLabel();

  // Page eject before the procedure.
  it.setText("/");
  it.type = '*';
  it.outputColumn = 7;
  it.size = 66;
  formatter_.formatOutputItem();

  if (!readName()) return;
  if (readHeaderTail() == Header::Ended) return;
  emitProcedureParagraph("AA-START");
  it = kept_;
  if (s.isKind("PROC")) {
    body();
    return;
  }
  switch (readHeaderOptions()) {
    case Header::Ended:
      return;
    case Header::Exit:
      exitCode(it.is("RESET"));
      return;
    case Header::Body:
      break;
  }
  entryCode();
  body();
}

// Fetches up to the procedure name and passes it on as a paragraph header. False at the end
// of input.
bool Procedures::readName() {
  SourceItem& it = item_;
  for (;;) {
    scanner_.fetchItem();
    if (endOfInput()) {
      headerEndOfInput();
      return false;
    }
    if (it.type == 'W' || it.type == 'P') break;
    switch (it.type) {
      case ' ':
      case '*':
      case 'X':
      case 'T':
      case '$':
        formatter_.formatOutputItem();
        break;
      default:
        emitter_.invalidItemLine();
        diagnostics_.report("0306");
        break;
    }
  }
  sentence_.restartSentenceWords();
  it.type = 'P';
  it.outputColumn = 8;
  it.indent = 0;
  formatter_.formatOutputItem();
  return true;
}

// Up to the user's full stop (a paragraph) or the first structure keyword (a section). The
// item that follows the header is left in kept_.
Procedures::Header Procedures::readHeaderTail() {
  SourceItem& it = item_;
  for (;;) {
    scanner_.fetchItem();
    if (endOfInput()) {
      headerEndOfInput();
      return Header::Ended;
    }
    if (it.type == '.') {
      emitter_.fullStop();
      emitter_.separator();
      scanner_.fetchItem();
      kept_ = it;
      return Header::Body;
    }
    if (it.subtype != 'J') {
      formatter_.formatOutputItem();
      continue;
    }
    kept_ = it;
    emitter_.word("SECTION");
    emitter_.fullStop();
    return Header::Body;
  }
}

// PSVNAME, PSVTHREAD and PROCBEGIN of an IPROC or RPROC; Exit when the procedure ends here.
Procedures::Header Procedures::readHeaderOptions() {
  SourceItem& it = item_;
  for (;;) {
    if (endOfInput()) {
      headerEndOfInput();
      return Header::Ended;
    }
    if (it.is("EPROC") || it.is("RESET")) {
      diagnostics_.report("0305");
      return Header::Exit;
    }
    if (it.is("PSVNAME") || it.is("PSVTHREAD")) {
      char* field = it.is("PSVNAME") ? state.psvName : state.threadName;
      for (;;) {
        scanner_.fetchItem();
        if (endOfInput()) {
          diagnostics_.report("0302");
          emitter_.unexpectedEndOfFileLines();
          console_.display("END OF INPUT REACHED");
          return Header::Ended;
        }
        if (it.type == 'W' || it.type == 'P') break;
        formatter_.formatOutputItem();
      }
      if (it.subtype == 'J') continue;  // examined as a header option itself
      std::memcpy(field, it.text, 20);
      scanner_.fetchItem();
      continue;
    }
    if (it.is("PROCBEGIN")) {
      scanner_.fetchItem();
      return Header::Body;
    }
    if (it.subtype == 'J') return Header::Body;
    formatter_.formatOutputItem();
    scanner_.fetchItem();
  }
}

// An RPROC needs its stack pointer: without PSVTHREAD it gets L-DEFAULT-PTR, said once.
void Procedures::defaultThread() {
  if (!state.isKind("RPROC") || state.threadDefaulted) return;
  state.threadDefaulted = true;
  if (trimmed(state.threadName, sizeof state.threadName).size() > 0) return;
  ProcName ptr(state.letter, "-DEFAULT-PTR");
  putText(state.threadName, sizeof state.threadName, ptr.view());
  diagnostics_.report("0304");
}

void Procedures::statementEnd() {
  emitter_.fullStop();
  emitter_.separator();
}

void Procedures::emitProcedureParagraph(std::string_view suffix) {
  emitter_.paragraph(ProcName(state.letter, suffix).view());
}

void Procedures::goToLabel(std::string_view suffix) {
  emitter_.goTo();
  emitter_.wordSp(ProcName(state.letter, suffix).view());
}

void Procedures::numberWord(unsigned n) { emitter_.wordSp(Digits4(n).view()); }

void Procedures::entryCode() {
  Emitter& e = emitter_;
  kept_ = item_;
  state.setResumeCounter(1);
  if (state.isKind("RPROC")) {
    defaultThread();
    e.wordSp("ADD");
    e.wordSp("1");
    e.wordSp("TO");
    e.wordSp(threadWord(state));
    statementEnd();
    e.wordSp("MOVE");
    e.wordSp("1");
    e.wordSp("TO");
    e.stateVectorRef();
    statementEnd();
  } else {
    goToLabel("AA-JUMP-TABLE");
    statementEnd();
  }
  e.resumeParagraph();
  item_ = kept_;
}

void Procedures::body() {
  SourceItem& it = item_;
  for (;;) {
    if (endOfInput()) {
      diagnostics_.report("0302");
      exitCode(false);
      return;
    }
    if (isProcedureEnd(it)) {
      exitCode(it.is("RESET"));
      return;
    }
    if (it.subtype != 'J') {
      formatter_.formatOutputItem();
      scanner_.fetchItem();
    } else if (isStructureStart(it)) {
      structures_.translate();
    } else if (isPseudoInputOutput(it)) {
      pseudoInputOutput();
    } else if (it.is("PROCBEGIN")) {
      scanner_.fetchItem();
    } else {
      diagnostics_.report("0314");
      scanner_.fetchItem();
    }
  }
}

void Procedures::pseudoInputOutput() {
  SourceItem& it = item_;
  Emitter& e = emitter_;
  if (state.isKind("PROC")) {
    // No jump table would serve a resume point in a plain procedure.
    diagnostics_.report("0320");
  } else if (it.is("SREAD") || it.is("SWRITE") || it.is("RCALL")) {
    bool call = it.is("RCALL");
    e.setResumePoint();
    goToLabel(call ? "AA-START" : "AA-EPROC");
    statementEnd();
    e.resumeParagraph();
  } else {
    goToLabel("AA-JUMP-TABLE");
    statementEnd();
  }
  scanner_.fetchItem();
}

void Procedures::exitCode(bool reset) {
  Emitter& e = emitter_;
  bool inverted = state.isKind("IPROC");
  bool recursive = state.isKind("RPROC");
  unsigned n = state.resumeNumber();
  unsigned last = n + 1 <= 9999 ? n + 1 : 9999;
  if (recursive) defaultThread();
  if (inverted) {
    e.wordSp("MOVE");
    if (reset)
      e.wordSp("1");
    else
      numberWord(last);
    e.wordSp("TO");
    e.stateVectorRef();
    statementEnd();
    goToLabel("AA-EPROC");
  }
  if (inverted || recursive) {
    emitProcedureParagraph("AA-JUMP-TABLE");
    e.separator();
  }
  if (recursive) {
    e.wordSp("SUBTRACT");
    e.wordSp("1");
    e.wordSp("FROM");
    e.wordSp(threadWord(state));
    statementEnd();
    e.ifWord();
    e.wordSp(threadWord(state));
    e.wordSp("<");
    e.wordSp("1");
    goToLabel("AA-EPROC");
    statementEnd();
  }
  if (inverted || recursive) {
    e.ifWord();
    e.stateVectorRef();
    e.wordSp("<");
    e.wordSp("1");
    e.wordSp("OR");
    e.wordSp(">");
    numberWord(last);
    e.thenWord();
    e.wordSp("MOVE");
    e.wordSp("1");
    e.wordSp("TO");
    e.stateVectorRef();
    statementEnd();
    e.goTo();
    for (unsigned k = 1; k <= last; ++k) {
      char label[8] = {state.letter, 'A', 'A', '-'};
      std::memcpy(label + 4, Digits4(k).text, 4);
      e.word(std::string_view(label, sizeof label));
      e.comma();
      e.separator();
    }
    e.wordSp("DEPENDING");
    e.wordSp("ON");
    e.stateVectorRef();
    statementEnd();
    state.setResumeCounter(last);
    e.resumeParagraph();
  }
  emitProcedureParagraph("AA-EPROC");
  e.exit();
  e.commentLine("*");
}

}  // namespace qm
