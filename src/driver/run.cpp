#include "driver/run.h"

#include <cstring>

namespace qm {

Run::Run(const RunOptions& opts, Console& con, FileSystem& fs)
    : options(opts),
      console(con),
      files(fs),
      modules(*this),
      reader(*this),
      scanner(*this),
      format(*this),
      diagnostics(*this),
      mainLoop(*this),
      emitter(*this),
      procedures(*this),
      structures(*this),
      formatter(*this),
      batcher(*this),
      pthook(makePtHookState()),
      srchook(makeSrcHookState()) {
  std::memset(sourceFileName, ' ', sizeof sourceFileName);
}

Run::~Run() { closeFiles(); }

SourcePosition Run::sentencePosition() const {
  // The records read so far: with the reader's look-ahead, normally one past the line that
  // holds the sentence's end, as the numbered diagnostics count. Through the front stages,
  // that record's own file and line.
  if (sourceStages.active()) return sourceStages.position(reader.lineCount);
  return {FileSystem::nameOf(std::string_view(sourceFileName, sizeof sourceFileName)),
          reader.lineCount};
}

void Run::closeFiles() {
  reader.close();
  hookdump.file.close();
  // The hooks' own files close with their storage.
  pthook.reset();
  srchook.reset();
}

int Run::execute() {
  int code = 0;
  try {
    console.display("QUILLMAP : PC Version 1.00 16 June 1993");
    console.display("Record layout tables for COBOL programs, by the QUILLMAP developers");
    console.display("This program reads a COBOL source file and prints a record layout table ");
    console.display("for each 01 level structure found ");
    console.display("It reads a file called STRTABLE.TXTand writes a print file RECTABLE.DAT");
    console.display("All files must be in current directory");
    format.load();
    console.display("SOURCE FILE NAME?");
    if (options.source)
      console.acceptGiven(sourceFileName, sizeof sourceFileName, *options.source);
    else
      console.accept(sourceFileName, sizeof sourceFileName);
    reader.open(std::string_view(sourceFileName, sizeof sourceFileName));
    sourceStages.start();
    mainLoop.run();
    reader.close();
    console.display("END OF RUN");
    code = returnCode;
  } catch (const RunEnd& end) {
    code = end.code;
  }
  closeFiles();
  console.flush();
  return code;
}

}  // namespace qm
