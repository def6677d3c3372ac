#include "driver/run.h"

#include <cstring>
#include <string>
#include <vector>

namespace qm {

namespace {

// The file each of the system's hooks writes, as the usage errors name it.
struct HookOutput {
  std::string_view hook;
  std::string_view file;
  std::string_view what;
};
constexpr HookOutput kHookOutputs[] = {
    {"PTHOOK", "RECTABLE.DAT", "the layout report RECTABLE.DAT"},
    {"HOOKDUMP", "HOOKDUMP.TXT", "the trace HOOKDUMP.TXT"},
    {"SRCHOOK", "REFORMAT.CBL", "the program REFORMAT.CBL"},
};

}  // namespace

namespace {

FrontOptions frontOptions(const RunOptions& o) {
  return {o.copyPath, o.copyExtensions, o.copybook, o.foldCase, o.fastPath};
}

layout::LayoutSettings layoutSettings(const RunOptions& o) {
  return {o.rules,    o.jsonFile,          o.csvFile,  o.listingFile, o.htmlFile,
          !o.copyPath.empty(), o.fastPath, o.recordSink};
}

}  // namespace

Run::Run(const RunOptions& opts, Console& con, FileSystem& fs)
    : options(opts),
      console(con),
      files(fs),
      modules(*this),
      reader(files, console),
      sourceStages(frontOptions(options), console, files, notes, reader, sentence),
      scanner(item, reader, format, sentence),
      format(console, files, vocabularyFile, diagnostics, item, reader, sentence),
      diagnostics(console, reader),
      mainLoop(console, diagnostics, item, sentence, scanner, format, reader, formatter, batcher,
               emitter, procedures, structures, options.fastPath),
      emitter(item, format, formatter, modules, procedures, sentence, structures),
      procedures(console, diagnostics, emitter, formatter, item, scanner, sentence, structures),
      structures(diagnostics, emitter, formatter, item, procedures, scanner, sentence),
      formatter(item, batcher, sentence, reader, format, mainLoop),
      batcher(modules, item, sentence, reader, options.hook),
      place(batcher, sourceStages, std::string_view(sourceFileName, sizeof sourceFileName)),
      layoutContext{console,
                    files,
                    notes,
                    modules,
                    returnCode,
                    sentence,
                    place,
                    std::string_view(sourceFileName, sizeof sourceFileName),
                    layoutSettings(options)},
      pthook(makePtHookState(layoutContext)),
      hookdump(console, files),
      srchook(makeSrcHookState(console, files, item)) {
  std::memset(sourceFileName, ' ', sizeof sourceFileName);
}

Run::~Run() { closeFiles(); }

void Run::closeFiles() {
  reader.close();
  hookdump.file.close();
  // The hooks' own files close with their storage.
  pthook.reset();
  srchook.reset();
  modules.unloadAll();  // the modules loaded from the module path, and their COBOL run-time
}

// A file named on the command line comes first; then STRTABLE.TXT of the current folder, the
// file QUILLMAP_STRTABLE names, and the copy installed beside the executable. A file that the
// option or the variable names is used or reported (error 013), never passed over for another.
std::string Run::findVocabulary() const {
  if (!options.strtableFile.empty()) return options.strtableFile;
  if (files.exists("STRTABLE.TXT")) return "STRTABLE.TXT";
  if (!options.strtableVariable.empty()) return options.strtableVariable;
  if (!options.strtableInstalled.empty() && files.exists(options.strtableInstalled))
    return options.strtableInstalled;
  return "STRTABLE.TXT";
}

// Before anything is written: an output named on the command line, or the file of the
// system's hook that the run calls, that is the source, the vocabulary or another of these
// is a usage error. (Outputs over files read later, such as copybooks, are refused when the
// run puts its outputs in place.)
void Run::checkOutputs() {
  struct Output {
    std::string what;
    std::string file;
  };
  std::vector<Output> outputs;
  const std::string hook = moduleNameOf(options.hook);
  for (const HookOutput& h : kHookOutputs)
    if (hook == h.hook) outputs.push_back({std::string(h.what), std::string(h.file)});
  const std::pair<const char*, const std::string*> named[] = {{"--json ", &options.jsonFile},
                                                              {"--csv ", &options.csvFile},
                                                              {"--listing ", &options.listingFile},
                                                              {"--html ", &options.htmlFile}};
  for (const auto& [option, file] : named)
    if (!file->empty() && *file != "-") outputs.push_back({option + *file, *file});

  const std::string& source = reader.file().name();
  const FileIdentity sourceId = files.identityOf(source);
  const FileIdentity vocabularyId = files.identityOf(vocabularyFile);
  std::vector<FileIdentity> ids;
  for (const Output& out : outputs) {
    FileIdentity id = files.identityOf(out.file);
    std::string other;
    if (!id.exists || id.regular) {  // a device or a pipe holds nothing to lose
      if (id == sourceId)
        other = "the source " + source;
      else if (id == vocabularyId)
        other = "the vocabulary " + vocabularyFile;
      for (std::size_t j = 0; j < ids.size() && other.empty(); ++j)
        if (id == ids[j]) other = outputs[j].what;
    }
    if (!other.empty()) {
      console.error(out.what + " is the same file as " + other + "; no file was written");
      fail(2);
    }
    ids.push_back(std::move(id));
  }
}

// The end of a run that ended as intended: every output in place, or, when one cannot be, the
// error that says so (and none of them).
int Run::commitOutputs(int code) {
  const FileSystem::Commit c = files.commitOutputs();
  if (c.kind == FileSystem::Commit::Conflict) {
    console.error(c.message + "; no file was written");
    return 2;
  }
  if (c.kind == FileSystem::Commit::Failed) {
    try {
      fileWriteError(console, c.file);
    } catch (const RunEnd& end) {
      return end.code;
    }
  }
  return code;
}

int Run::execute() {
  int code = 0;
  bool intended = true;  // ended as the run means to end: its outputs are put in place
  files.holdOutputs();
  try {
    console.display("QUILLMAP : PC Version 1.00 16 June 1993");
    console.display("Record layout tables for COBOL programs, by the QUILLMAP developers");
    console.display("This program reads a COBOL source file and prints a record layout table ");
    console.display("for each 01 level structure found ");
    console.display("It reads a file called STRTABLE.TXTand writes a print file RECTABLE.DAT");
    console.display("All files must be in current directory");
    vocabularyFile = findVocabulary();
    format.load();
    console.display("SOURCE FILE NAME?");
    if (options.source)
      console.acceptGiven(sourceFileName, sizeof sourceFileName, *options.source);
    else
      console.accept(sourceFileName, sizeof sourceFileName);
    reader.open(std::string_view(sourceFileName, sizeof sourceFileName));
    checkOutputs();
    sourceStages.start();
    mainLoop.run();
    reader.close();
    console.display("END OF RUN");
    code = returnCode;
  } catch (const RunEnd& end) {
    code = end.code;
    intended = !end.failed;
  }
  closeFiles();
  if (intended)
    code = commitOutputs(code);
  else
    files.discardOutputs();
  console.flush();
  return code;
}

}  // namespace qm
