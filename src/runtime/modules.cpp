#include "runtime/modules.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "runtime/bytes.h"

namespace qm {

std::string moduleNameOf(std::string_view nameField) {
  std::size_t n = nameField.find(' ');
  if (n == std::string_view::npos) n = nameField.size();
  return upperCase(nameField.substr(0, n));
}

Modules::Modules(Run& run)
    : run_(run), returnCode_(run.returnCode), loader_(run.options.modulePath) {}

Modules::~Modules() { unloadAll(); }

ModuleTarget Modules::find(std::string_view nameField) {
  // The name in upper case, in place for names of usual length.
  std::size_t n = nameField.find(' ');
  if (n == std::string_view::npos) n = nameField.size();
  char shortName[64];
  std::string longName;
  std::string_view name;
  if (n <= sizeof shortName) {
    for (std::size_t i = 0; i < n; ++i) {  // the C locale's upper case, inline
      const char c = nameField[i];
      shortName[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    name = std::string_view(shortName, n);
  } else {
    longName = moduleNameOf(nameField);
    name = longName;
  }
  ModuleTarget target;
  for (const Defined& d : defined_)
    if (d.name == name) target.entry = d.entry;
  if (!target.entry) target.entry = findModule(name);
  if (!target.entry) {
    ModuleLoader::Result found = loader_.find(nameField.substr(0, n), name);
    if (found.outcome == ModuleLoader::Outcome::NotFound) moduleNotFoundError(run_, name);
    if (found.outcome == ModuleLoader::Outcome::Failed) {
      run_.console.flush();
      std::cerr << "quillmap: cannot load program " << name << ": " << found.reason << '\n';
      moduleLoadError(run_, name);
    }
    target.loaded = found.module;
  }
  if (nameField.size() <= sizeof Remembered::text) {
    Remembered& r = remembered_[nextRemembered_];
    nextRemembered_ = (nextRemembered_ + 1) % kRemembered;
    r.size = nameField.size();
    std::memcpy(r.text, nameField.data(), nameField.size());
    r.target = target;
  }
  return target;
}

int Modules::callLoaded(const LoadedModule& module, void* const* params, std::size_t count) {
  if (count > LoadedModule::kMaxParameters) {
    run_.console.flush();
    std::cerr << "quillmap: program " << module.name() << " is called with " << count
              << " parameters; a loaded program takes at most " << LoadedModule::kMaxParameters
              << '\n';
    moduleLoadError(run_, module.name());
  }
  // The module writes through the C library's standard output (or a C++ run-time of its
  // own), the console through this one's: each is flushed before the other writes.
  run_.console.flush();
  std::string escaped;
  try {
    const int rc = module.call(params, count);
    std::fflush(stdout);
    return rc;
  } catch (const std::exception& e) {
    escaped = e.what();
  } catch (...) {
    escaped = "an exception that is not a std::exception";
  }
  std::fflush(stdout);
  std::cerr << "quillmap: program " << module.name() << " let an exception escape (" << escaped
            << "); the run ends\n";
  run_.end(kEscapedExceptionCode);
}

void Modules::unloadAll() {
  if (loader_.empty()) return;
  run_.console.flush();  // what the modules write as they end comes after the console's lines
  loader_.unloadAll();
  std::fflush(stdout);
}

void missingFileError(Run& run) {
  run.console.display("");
  run.console.display("Run time error number: 013");
  const std::string& name = run.files.lastMissing();
  run.console.error(name.empty() ? "cannot open a file without a name" : "cannot open " + name);
  run.fail(13);
}

void moduleNotFoundError(Run& run, std::string_view name) {
  run.console.display("");
  run.console.display(std::string("Failed to find program ").append(name));
  run.console.display("Run time error number: 173");
  run.fail(173);
}

void moduleLoadError(Run& run, std::string_view name) {
  run.console.display("");
  run.console.display(std::string("Failed to load program ").append(name));
  run.console.display("Run time error number: 198");
  run.fail(198);
}

void fileWriteError(Run& run, std::string_view name) {
  run.console.display("");
  run.console.display(std::string("Cannot write file ").append(name));
  run.console.display("Run time error number: 030");
  run.fail(30);
}

}  // namespace qm
