// HOOKDUMP: a trace hook that writes every call and entry it receives to HOOKDUMP.TXT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/files.h"

namespace qm {

class Console;
class FileSystem;

struct HookDumpState {
  HookDumpState(Console& console, FileSystem& files) : console(console), files(files) {}

  Console& console;
  FileSystem& files;
  OutputFile file;
  std::uint32_t calls = 0;
  std::string text;         // one call's lines, reused from call to call
};

// Appends, for each call:
//   CALL <n> COUNT <EntryCount> FIRST <Type byte of entry 1>
//   <i>\t<Type>\t<Subtype>\t<Mark>\t<Size>\t<InputColumn>\t<OutputColumn>\t<Indent>\t<Text>
// for entries 1 to min(EntryCount, 500), with LF line ends. Returns 0; a trace that cannot be
// written ends the run with run-time error 030.
int hookDumpModule(void* state, void* const* params, std::size_t count);

}  // namespace qm
