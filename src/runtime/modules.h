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

class Console;
class FileSystem;

// A module as call by name enters it: a function and the object it works on (the module's
// state, owned by the run; null for a module that keeps none), called with its parameters by
// reference.
struct BoundModule {
  using Function = int (*)(void* self, void* const* params, std::size_t count);
  Function function = nullptr;
  void* self = nullptr;
  explicit operator bool() const { return function != nullptr; }
};

// Where call by name finds the system's own modules, bound to the run's objects: the driver
// provides it. upperName is already cut at its first space and in upper case; an empty
// BoundModule when the system has no such module.
class ModuleDirectory {
 public:
  virtual BoundModule find(std::string_view upperName) = 0;

 protected:
  ~ModuleDirectory() = default;
};

// Thrown to end the run; the driver catches it, every open file is flushed and closed on the
// way out, and the process exits with `code`. A run ended by an error (`failed`: a run-time
// error, a usage error) puts none of its output files in place.
struct RunEnd {
  int code;
  bool failed = false;
};

// What a name calls: one of the system's modules (or one defined for the run), or else a
// module loaded from the module path.
struct ModuleTarget {
  BoundModule entry;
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
  // `returnCode` is the run's return code, which every call sets.
  Modules(ModuleDirectory& directory, Console& console, const std::vector<std::string>& modulePath,
          int& returnCode);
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
  BoundModule::Function moduleOf(ModuleSite& site) { return targetOf(site).entry.function; }
  // Ends the COBOL run-times the loaded modules needed and unloads them (the end of the run;
  // the destructor does it too). Standard output is flushed around it, so that what the
  // modules write keeps its place among the console lines.
  void unloadAll();
  // Adds a module for this run only, found before the system's own (a program that embeds
  // the engine with its own hook; tests).
  void define(std::string_view upperName, BoundModule entry) {
    defined_.push_back({std::string(upperName), entry});
    for (Remembered& r : remembered_) r = Remembered{};  // a name may now mean another module
    ++generation_;                                        // and so may every site's
  }

 private:
  struct Defined {
    std::string name;
    BoundModule entry;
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
    const int rc = target.entry ? target.entry.function(target.entry.self, params, count)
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

  ModuleDirectory& directory_;
  Console& console_;
  int& returnCode_;
  ModuleLoader loader_;
  std::vector<Defined> defined_;
  Remembered remembered_[kRemembered];
  std::size_t nextRemembered_ = 0;
  std::uint64_t generation_ = 1;  // counts the modules defined, for the sites
};

// Run-time errors: the platform's message on the console, then the end of the run (failed)
// with the error number as the exit status.
[[noreturn]] void missingFileError(Console& console, const FileSystem& files);       // 013
[[noreturn]] void moduleNotFoundError(Console& console, std::string_view name);      // 173
[[noreturn]] void moduleLoadError(Console& console, std::string_view name);          // 198
[[noreturn]] void fileWriteError(Console& console, std::string_view name);           // 030

}  // namespace qm
