// Call by name, return codes and the end of the run.
#pragma once

#include <cstddef>
#include <cstring>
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
  explicit Modules(Run& run);
  // Calls the named module. The callee's return code becomes the run's return code and is
  // returned. An unknown module ends the run with run-time error 173.
  int call(std::string_view nameField, std::initializer_list<void*> params) {
    ModuleEntry entry = remembered(nameField);
    if (!entry) entry = find(nameField);
    const int rc = entry(run_, params.begin(), params.size());
    returnCode_ = rc;
    return rc;
  }
  // Adds a module for this run only, found before the system's own (a program that embeds
  // the engine with its own hook; tests).
  void define(std::string_view upperName, ModuleEntry entry) {
    defined_.push_back({std::string(upperName), entry});
    for (Remembered& r : remembered_) r = Remembered{};  // a name may now mean another module
  }

 private:
  struct Defined {
    std::string name;
    ModuleEntry entry;
  };
  // The module found for a recently called name field, kept by the field's exact text (not
  // cut, not upper-cased): the hook name field and "COBPIC", called for every sentence and
  // every picture, find their module with one compare.
  struct Remembered {
    std::size_t size = std::string_view::npos;  // npos: empty
    char text[32] = {};
    ModuleEntry entry = nullptr;
  };
  static constexpr std::size_t kRemembered = 4;

  ModuleEntry remembered(std::string_view nameField) const {
    for (const Remembered& r : remembered_)
      if (r.size == nameField.size() && std::memcmp(r.text, nameField.data(), nameField.size()) == 0)
        return r.entry;
    return nullptr;
  }
  // The name cut and upper-cased, looked up among the defined modules and then the system's;
  // remembered when found, run-time error 173 when not.
  ModuleEntry find(std::string_view nameField);

  Run& run_;
  int& returnCode_;  // run.returnCode
  std::vector<Defined> defined_;
  Remembered remembered_[kRemembered];
  std::size_t nextRemembered_ = 0;
};

// Run-time errors: the platform's message on the console, then the end of the run with the
// error number as the exit status.
[[noreturn]] void missingFileError(Run& run);                         // 013
[[noreturn]] void moduleNotFoundError(Run& run, std::string_view name);  // 173
[[noreturn]] void moduleLoadError(Run& run, std::string_view name);      // 198
[[noreturn]] void fileWriteError(Run& run, std::string_view name);       // 030

}  // namespace qm
