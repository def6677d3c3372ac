#include "runtime/modules.h"

#include <cstring>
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

Modules::Modules(Run& run) : run_(run), returnCode_(run.returnCode) {}

ModuleEntry Modules::find(std::string_view nameField) {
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
  ModuleEntry entry = nullptr;
  for (const Defined& d : defined_)
    if (d.name == name) entry = d.entry;
  if (!entry) entry = findModule(name);
  if (!entry) moduleNotFoundError(run_, name);
  if (nameField.size() <= sizeof Remembered::text) {
    Remembered& r = remembered_[nextRemembered_];
    nextRemembered_ = (nextRemembered_ + 1) % kRemembered;
    r.size = nameField.size();
    std::memcpy(r.text, nameField.data(), nameField.size());
    r.entry = entry;
  }
  return entry;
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
