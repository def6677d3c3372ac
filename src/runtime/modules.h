// Call by name, return codes and the end of the run.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class Run;

// A module of the system, called by name with its parameters by reference.
using ModuleEntry = int (*)(Run& run, void* const* params, std::size_t count);

// Thrown to end the run; the driver catches it, every open file is flushed and closed on the
// way out, and the process exits with `code`.
struct RunEnd {
  int code;
};

// The registry of the system's modules (defined with the driver). upperName is already cut
// at its first space and in upper case. Null when there is no such module.
ModuleEntry findModule(std::string_view upperName);

// The name a call by name uses: the text up to the first space, in upper case.
std::string moduleNameOf(std::string_view nameField);

class Modules {
 public:
  explicit Modules(Run& run) : run_(run) {}
  // Calls the named module. The callee's return code becomes the run's return code and is
  // returned. An unknown module ends the run with run-time error 173.
  int call(std::string_view nameField, std::initializer_list<void*> params);
  // Adds a module for this run only, found before the system's own (a program that embeds
  // the engine with its own hook; tests).
  void define(std::string_view upperName, ModuleEntry entry) {
    defined_.push_back({std::string(upperName), entry});
  }

 private:
  struct Defined {
    std::string name;
    ModuleEntry entry;
  };
  Run& run_;
  std::vector<Defined> defined_;
};

// Run-time errors: the platform's message on the console, then the end of the run with the
// error number as the exit status.
[[noreturn]] void missingFileError(Run& run);                         // 013
[[noreturn]] void moduleNotFoundError(Run& run, std::string_view name);  // 173
[[noreturn]] void moduleLoadError(Run& run, std::string_view name);      // 198
[[noreturn]] void fileWriteError(Run& run, std::string_view name);       // 030

}  // namespace qm
