#include "runtime/module_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unwind.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <utility>

#include "runtime/bytes.h"

namespace qm {

namespace {

// A library's symbol as a function pointer (a conversion POSIX guarantees).
template <class Function>
Function functionAt(void* symbol) {
  static_assert(sizeof(Function) == sizeof symbol);
  Function f;
  std::memcpy(&f, &symbol, sizeof f);
  return f;
}

template <std::size_t>
using Parameter = void*;

template <std::size_t... I>
int callWith(void* entry, void* const* params, std::index_sequence<I...>) {
  return functionAt<int (*)(Parameter<I>...)>(entry)(params[I]...);
}

// The call with exactly `count` parameters, one function type for each count.
template <std::size_t... N>
int callWithCount(void* entry, void* const* params, std::size_t count, std::index_sequence<N...>) {
  int rc = 0;
  (void)((count == N && (rc = callWith(entry, params, std::make_index_sequence<N>{}), true)) || ...);
  return rc;
}

std::string loaderMessage() {
  const char* message = dlerror();
  return message ? message : "the library cannot be loaded";
}

// Whether `symbol` lies in the library itself, not in one of its dependencies (a hook named
// ABORT must not find the C library's abort).
bool definedIn(void* library, void* symbol) {
  struct link_map* own = nullptr;
  struct link_map* found = nullptr;
  Dl_info info;
  if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0) return false;
  if (dladdr1(symbol, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0) return false;
  return own == found;
}

// A C++ module throws through the unwinder it is linked with, the shared one; the frames of
// this program are then unwound by the personality routine linked into it, which uses this
// program's own copy of the unwinder (when it is linked in statically). That copy fills its
// table of register sizes at its own first unwinding, so one is made before a module runs:
// without it, an exception that escapes a module aborts the process instead of reaching the
// handler around the call.
void readyUnwinder() {
  _Unwind_Backtrace([](struct _Unwind_Context*, void*) { return _URC_NORMAL_STOP; }, nullptr);
}

}  // namespace

int LoadedModule::call(void* const* params, std::size_t count) const {
  return callWithCount(entry_, params, count, std::make_index_sequence<kMaxParameters + 1>{});
}

// The COBOL run-times started in this run, and what the first one found: GnuCOBOL's cob_init
// installs its own signal handlers and sets the locale from the environment, and neither is
// undone when it ends; its handlers would outlive the library that holds them.
struct ModuleLoader::CobolRuntime {
  std::vector<int (*)()> ends;  // each started run-time's cob_tidy
  std::string locale;
  struct sigaction signals[NSIG];
  bool saved[NSIG];
};

ModuleLoader::ModuleLoader(const std::vector<std::string>& folders) : folders_(folders) {}

ModuleLoader::~ModuleLoader() { unloadAll(); }

ModuleLoader::Result ModuleLoader::find(std::string_view givenName, std::string_view upperName) {
  for (const auto& m : loaded_)
    if (m->name_ == upperName) return {Outcome::Loaded, m.get(), {}};
  if (upperName.empty() || upperName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return {};
  const std::string upperFile = std::string(upperName) + ".so";
  const std::string lowerFile = lowerCase(upperName) + ".so";
  for (const std::string& folder : folders_) {
    for (const std::string* file : {&upperFile, &lowerFile}) {
      if (file == &lowerFile && lowerFile == upperFile) break;
      std::string path = folder;
      if (path.back() != '/') path += '/';
      path += *file;
      struct stat st;
      if (stat(path.c_str(), &st) != 0) continue;
      return load(path, givenName, upperName);  // a file that is there is the module, or fails
    }
  }
  return {};
}

ModuleLoader::Result ModuleLoader::load(const std::string& path, std::string_view givenName,
                                        std::string_view upperName) {
  dlerror();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return {Outcome::Failed, nullptr, loaderMessage()};
  const std::string names[] = {std::string(givenName), std::string(upperName), lowerCase(upperName)};
  void* entry = nullptr;
  for (const std::string& name : names) {
    void* symbol = dlsym(library, name.c_str());
    if (symbol && definedIn(library, symbol)) {
      entry = symbol;
      break;
    }
  }
  if (!entry) {
    std::string reason = path + ": no entry point " + names[0];
    if (names[1] != names[0]) reason += ", " + names[1];
    if (names[2] != names[0] && names[2] != names[1]) reason += ", " + names[2];
    dlclose(library);
    return {Outcome::Failed, nullptr, reason};
  }
  startCobol(library);
  readyUnwinder();
  loaded_.push_back(std::make_unique<LoadedModule>(std::string(upperName), path, library, entry));
  return {Outcome::Loaded, loaded_.back().get(), {}};
}

void ModuleLoader::startCobol(void* library) {
  void* init = dlsym(library, "cob_init");
  if (!init) return;  // not a COBOL module
  void* end = dlsym(library, "cob_tidy");
  void* running = dlsym(library, "cob_is_initialized");
  if (running && functionAt<int (*)()>(running)()) return;  // started by an earlier module
  const auto tidy = end ? functionAt<int (*)()>(end) : nullptr;
  if (cobol_)
    for (auto started : cobol_->ends)
      if (started == tidy) return;
  if (!cobol_) {
    cobol_ = std::make_unique<CobolRuntime>();
    const char* locale = std::setlocale(LC_ALL, nullptr);
    cobol_->locale = locale ? locale : "C";
    for (int s = 1; s < NSIG; ++s) cobol_->saved[s] = sigaction(s, nullptr, &cobol_->signals[s]) == 0;
  }
  // As a COBOL main program starts it; the module's own arguments are none of QUILLMAP's.
  functionAt<void (*)(int, char**)>(init)(0, nullptr);
  if (tidy) cobol_->ends.push_back(tidy);
}

void ModuleLoader::unloadAll() {
  if (cobol_) {
    for (auto it = cobol_->ends.rbegin(); it != cobol_->ends.rend(); ++it) (*it)();
    for (int s = 1; s < NSIG; ++s)
      if (cobol_->saved[s]) sigaction(s, &cobol_->signals[s], nullptr);
    std::setlocale(LC_ALL, cobol_->locale.c_str());
    cobol_.reset();
  }
  while (!loaded_.empty()) {
    dlclose(loaded_.back()->library_);
    loaded_.pop_back();
  }
}

}  // namespace qm
