// STUB: to be replaced by the generated-code emitters.
#include "structure/emitter.h"

#include "driver/run.h"

namespace qm {

void Emitter::separator() {}
void Emitter::word(std::string_view) {}
void Emitter::wordSp(std::string_view) {}
void Emitter::fullStop() {}
void Emitter::comma() {}
void Emitter::lineBreak() {}
void Emitter::paragraph(std::string_view) {}
void Emitter::goTo() {}
void Emitter::nextSentence() {}
void Emitter::exit() {}
void Emitter::stateVectorRef() {}
void Emitter::setResumePoint() {}
void Emitter::resumeParagraph() {}
void Emitter::structureParagraph() {}
void Emitter::structureLabel() {}
void Emitter::commentLine(std::string_view) {}
void Emitter::invalidItemLine() {}
void Emitter::notRecognisedLines() {}
void Emitter::unexpectedEndOfFileLines() {}
void Emitter::buildStructureLabel() {}

int substrModule(Run&, void* const*, std::size_t) { return 0; }

}  // namespace qm
