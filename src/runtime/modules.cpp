#include "runtime/modules.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/bytes.h"
#include "runtime/console.h"
#include "runtime/files.h"

namespace qm {

std::string moduleNameOf(std::string_view nameField) {
  std::size_t n = nameField.find(' ');
  if (n == std::string_view::npos) n = nameField.size();
  return upperCase(nameField.substr(0, n));
}

Modules::Modules(ModuleDirectory& directory, Console& console, const std::vector<std::string>& modulePath,
                 int& returnCode)
    : directory_(directory), console_(console), returnCode_(returnCode), loader_(modulePath) {}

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
  if (!target.entry) target.entry = directory_.find(name);
  if (!target.entry) {
    ModuleLoader::Result found = loader_.find(nameField.substr(0, n), name);
    if (found.outcome == ModuleLoader::Outcome::NotFound) moduleNotFoundError(console_, name);
    if (found.outcome == ModuleLoader::Outcome::Failed) {
      console_.flush();
      std::cerr << "quillmap: cannot load program " << name << ": " << found.reason << '\n';
      moduleLoadError(console_, name);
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
    console_.flush();
    std::cerr << "quillmap: program " << module.name() << " is called with " << count
              << " parameters; a loaded program takes at most " << LoadedModule::kMaxParameters
              << '\n';
    moduleLoadError(console_, module.name());
  }
  // The module writes through the C library's standard output (or a C++ run-time of its
  // own), the console through this one's: each is flushed before the other writes.
  console_.flush();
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
  throw RunEnd{kEscapedExceptionCode};
}

void Modules::unloadAll() {
  if (loader_.empty()) return;
  console_.flush();  // what the modules write as they end comes after the console's lines
  loader_.unloadAll();
  std::fflush(stdout);
}

void missingFileError(Console& console, const FileSystem& files) {
  console.display("");
  console.display("Run time error number: 013");
  const std::string& name = files.lastMissing();
  console.error(name.empty() ? "cannot open a file without a name" : "cannot open " + name);
  throw RunEnd{13, true};
}

void moduleNotFoundError(Console& console, std::string_view name) {
  console.display("");
  console.display(std::string("Failed to find program ").append(name));
  console.display("Run time error number: 173");
  throw RunEnd{173, true};
}

void moduleLoadError(Console& console, std::string_view name) {
  console.display("");
  console.display(std::string("Failed to load program ").append(name));
  console.display("Run time error number: 198");
  throw RunEnd{198, true};
}

void fileWriteError(Console& console, std::string_view name) {
  console.display("");
  console.display(std::string("Cannot write file ").append(name));
  console.display("Run time error number: 030");
  throw RunEnd{30, true};
}

}  // namespace qm
