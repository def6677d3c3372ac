// Call by name, return codes and the end of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/module_loader.h"

namespace qm {

class Run;

// A module of the system, called by name with its parameters by reference.
using ModuleEntry = int (*)(Run& run, void* const* params, std::size_t count);

// Thrown to end the run; the driver catches it, every open file is flushed and closed on the
// way out, and the process exits with `code`. A run ended by an error (`failed`: a run-time
// error, a usage error) puts none of its output files in place.
struct RunEnd {
  int code;
  bool failed = false;
};

// The registry of the system's modules (defined with the driver). upperName is already cut
// at its first space and in upper case. Null when there is no such module.
ModuleEntry findModule(std::string_view upperName);

// What a name calls: one of the system's modules (or one defined for the run), or else a
// module loaded from the module path.
struct ModuleTarget {
  ModuleEntry entry = nullptr;
  LoadedModule* loaded = nullptr;
};

// The name a call by name uses: the text up to the first space, in upper case.
std::string moduleNameOf(std::string_view nameField);

// A place in the system that calls one name again and again (COBPIC for every picture): the
// module is looked up at the first call, and again only after a module has been defined. The
// name field's text must not change while the site is in use, and a site serves the modules
// of one run only (each module-wide state keeps its own).
class ModuleSite {
 public:
  explicit constexpr ModuleSite(std::string_view nameField) : name_(nameField) {}

 private:
  friend class Modules;
  std::string_view name_;
  ModuleTarget target_;
  std::uint64_t generation_ = 0;  // the modules' generation target_ was found in; 0: none yet
};

// Call by name. A name finds, in this order, a module defined for the run, one of the
// system's modules, or a module of the module path (RunOptions::modulePath), which is loaded
// at its first call and kept until the end of the run.
class Modules {
 public:
  explicit Modules(Run& run);
  ~Modules();
  // Calls the named module. The callee's return code becomes the run's return code and is
  // returned. An unknown module ends the run with run-time error 173, one that cannot be
  // loaded with 198.
  int call(std::string_view nameField, std::initializer_list<void*> params) {
    return enter(lookUp(nameField), params.begin(), params.size());
  }
  // The same for a site's name, with the parameters as the site keeps them.
  int call(ModuleSite& site, void* const* params, std::size_t count) {
    return enter(targetOf(site), params, count);
  }
  // The system's module (or one defined for the run) that a site's name finds, not called;
  // null when the name finds a module of the module path; run-time error 173 or 198 when it
  // finds none. A caller that finds one of the system's own modules may do its work in
  // place, and then sets the return code as the call would.
  ModuleEntry moduleOf(ModuleSite& site) { return targetOf(site).entry; }
  // Ends the COBOL run-times the loaded modules needed and unloads them (the end of the run;
  // the destructor does it too). Standard output is flushed around it, so that what the
  // modules write keeps its place among the console lines.
  void unloadAll();
  // Adds a module for this run only, found before the system's own (a program that embeds
  // the engine with its own hook; tests).
  void define(std::string_view upperName, ModuleEntry entry) {
    defined_.push_back({std::string(upperName), entry});
    for (Remembered& r : remembered_) r = Remembered{};  // a name may now mean another module
    ++generation_;                                        // and so may every site's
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
    ModuleTarget target;
  };
  static constexpr std::size_t kRemembered = 4;

  const ModuleTarget& targetOf(ModuleSite& site) {
    if (site.generation_ != generation_) {
      site.target_ = lookUp(site.name_);
      site.generation_ = generation_;
    }
    return site.target_;
  }
  ModuleTarget lookUp(std::string_view nameField) {
    for (const Remembered& r : remembered_)
      if (r.size == nameField.size() && std::memcmp(r.text, nameField.data(), r.size) == 0)
        return r.target;
    return find(nameField);
  }
  int enter(const ModuleTarget& target, void* const* params, std::size_t count) {
    const int rc = target.entry ? target.entry(run_, params, count)
                                : callLoaded(*target.loaded, params, count);
    returnCode_ = rc;
    return rc;
  }
  // The name cut and upper-cased, looked up among the defined modules, the system's and the
  // module path's; remembered when found, run-time error 173 or 198 when not.
  ModuleTarget find(std::string_view nameField);
  // A loaded module's call: the console flushed first and standard output after it, and an
  // exception that escapes the module caught and ending the run.
  int callLoaded(const LoadedModule& module, void* const* params, std::size_t count);

  // The exit status of a run that a loaded module's exception ended (the COBOL convention's
  // severe error).
  static constexpr int kEscapedExceptionCode = 16;

  Run& run_;
  int& returnCode_;  // run.returnCode
  ModuleLoader loader_;
  std::vector<Defined> defined_;
  Remembered remembered_[kRemembered];
  std::size_t nextRemembered_ = 0;
  std::uint64_t generation_ = 1;  // counts the modules defined, for the sites
};

// Run-time errors: the platform's message on the console, then the end of the run with the
// error number as the exit status.
[[noreturn]] void missingFileError(Run& run);                         // 013
[[noreturn]] void moduleNotFoundError(Run& run, std::string_view name);  // 173
[[noreturn]] void moduleLoadError(Run& run, std::string_view name);      // 198
[[noreturn]] void fileWriteError(Run& run, std::string_view name);       // 030

}  // namespace qm
