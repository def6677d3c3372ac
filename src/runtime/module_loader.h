// Modules loaded by name: shared libraries that users write (in C, C++, or COBOL compiled
// with GnuCOBOL), looked for in the folders of the module path only, loaded once per run and
// unloaded at its end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One loaded library and its entry point.
class LoadedModule {
 public:
  // The most parameters a call can pass.
  static constexpr std::size_t kMaxParameters = 8;

  LoadedModule(std::string name, std::string path, void* library, void* entry)
      : name_(std::move(name)), path_(std::move(path)), library_(library), entry_(entry) {}
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Calls the entry point as a C function `int NAME(void*, ...)` with `count` parameters
  // (at most kMaxParameters), each the address of the caller's storage; its return code.
  int call(void* const* params, std::size_t count) const;

  const std::string& name() const { return name_; }  // upper case, as called
  const std::string& path() const { return path_; }

 private:
  friend class ModuleLoader;
  std::string name_;
  std::string path_;
  void* library_;  // the loader's handle
  void* entry_;
};

class ModuleLoader {
 public:
  enum class Outcome { Loaded, NotFound, Failed };
  struct Result {
    Outcome outcome = Outcome::NotFound;
    LoadedModule* module = nullptr;  // Loaded
    std::string reason;              // Failed: what the loader said, with the file's name
  };

  explicit ModuleLoader(const std::vector<std::string>& folders);
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;
  ~ModuleLoader();

  // The module `upperName` (a name as call by name cuts and upper-cases it; `givenName` is
  // the same name as written): the one loaded earlier in the run, or else the first file
  // NAME.so, then name.so in lower case, in each folder in turn. Its entry point is the
  // symbol of the given name, then of the upper-case, then of the lower-case name. A module
  // that needs the COBOL run-time (GnuCOBOL's cob_init among its dependencies) gets it
  // started before it is returned. Only the folders are searched: a name holding a '/' finds
  // nothing.
  Result find(std::string_view givenName, std::string_view upperName);

  // Ends the COBOL run-times that were started, then closes the libraries, the last loaded
  // first. The process's signal handlers and locale are as they were before the first
  // COBOL run-time started.
  void unloadAll();

  bool empty() const { return loaded_.empty(); }

 private:
  struct CobolRuntime;
  Result load(const std::string& path, std::string_view givenName, std::string_view upperName);
  // Starts the COBOL run-time the library depends on, if any, unless it already runs.
  void startCobol(void* library);

  std::vector<std::string> folders_;
  std::vector<std::unique_ptr<LoadedModule>> loaded_;  // in the order loaded
  std::unique_ptr<CobolRuntime> cobol_;                // null until a COBOL module is loaded
};

}  // namespace qm
