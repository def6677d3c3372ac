// The system's modules, as call by name finds them, each bound to the run's storage for it.
#include <string_view>

#include "driver/run.h"
#include "layout/cobpic.h"
#include "layout/pthook.h"
#include "hooks/hookdump.h"
#include "hooks/srchook.h"
#include "structure/emitter.h"

namespace qm {

namespace {
struct Registered {
  std::string_view name;
  BoundModule::Function function;
  void* (*state)(Run& run);  // the module's state in the run; null: it keeps none
};
constexpr Registered kModules[] = {
    {"PTHOOK", ptHookModule, [](Run& run) -> void* { return run.pthook.get(); }},
    {"COBPIC", cobpicModule, nullptr},
    {"SUBSTR", substrModule, nullptr},
    {"HOOKDUMP", hookDumpModule, [](Run& run) -> void* { return &run.hookdump; }},
    {"SRCHOOK", srcHookModule, [](Run& run) -> void* { return run.srchook.get(); }},
};

const Registered* registered(std::string_view upperName) {
  for (const Registered& m : kModules)
    if (m.name == upperName) return &m;
  return nullptr;
}
}  // namespace

BoundModule::Function findModule(std::string_view upperName) {
  const Registered* m = registered(upperName);
  return m ? m->function : nullptr;
}

RunModules::RunModules(Run& run)
    : Modules(*this, run.console, run.options.modulePath, run.returnCode), run_(run) {}

BoundModule RunModules::find(std::string_view upperName) {
  const Registered* m = registered(upperName);
  if (!m) return {};
  return {m->function, m->state ? m->state(run_) : nullptr};
}

void RunModules::define(std::string_view upperName, ModuleEntry entry) {
  runBound_.push_back({&run_, entry});
  Modules::define(upperName, {&RunModules::enterRunBound, &runBound_.back()});
}

int RunModules::enterRunBound(void* self, void* const* params, std::size_t count) {
  const RunBound& b = *static_cast<const RunBound*>(self);
  return b.entry(*b.run, params, count);
}

}  // namespace qm
