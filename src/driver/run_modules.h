// Call by name as a run binds it: the system's modules bound to the run's own objects, and
// modules written against the whole run (a program that embeds the engine with a hook of its
// own; tests).
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

#include "runtime/modules.h"

namespace qm {

class Run;

// A module that takes the whole run.
using ModuleEntry = int (*)(Run& run, void* const* params, std::size_t count);

// The registry of the system's modules: the function a name (cut at its first space and in
// upper case) calls; null when there is no such module. The run binds each to its state.
BoundModule::Function findModule(std::string_view upperName);

// (The directory base comes first: it is constructed before the Modules base is given it.)
class RunModules : private ModuleDirectory, public Modules {
 public:
  explicit RunModules(Run& run);

  using Modules::define;
  // Adds a module that takes the whole run, for this run only (see Modules::define).
  void define(std::string_view upperName, ModuleEntry entry);

 private:
  struct RunBound {
    Run* run;
    ModuleEntry entry;
  };
  static int enterRunBound(void* self, void* const* params, std::size_t count);
  BoundModule find(std::string_view upperName) override;

  Run& run_;
  std::deque<RunBound> runBound_;  // stays in place as it grows: the bound modules point into it
};

}  // namespace qm
