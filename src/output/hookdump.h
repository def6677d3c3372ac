// HOOKDUMP: a trace hook that writes every call and entry it receives to HOOKDUMP.TXT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/files.h"

namespace qm {

class Run;

struct HookDumpState {
  OutputFile file;
  std::uint32_t calls = 0;
};

int hookDumpModule(Run& run, void* const* params, std::size_t count);

}  // namespace qm
