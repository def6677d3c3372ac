// The system's modules, as call by name finds them.
#include <string_view>

#include "layout/cobpic.h"
#include "layout/pthook.h"
#include "output/hookdump.h"
#include "output/srchook.h"
#include "runtime/modules.h"
#include "structure/emitter.h"

namespace qm {

namespace {
struct Registered {
  std::string_view name;
  ModuleEntry entry;
};
constexpr Registered kModules[] = {
    {"PTHOOK", ptHookModule},     {"COBPIC", cobpicModule},   {"SUBSTR", substrModule},
    {"HOOKDUMP", hookDumpModule}, {"SRCHOOK", srcHookModule},
};
}  // namespace

ModuleEntry findModule(std::string_view upperName) {
  for (const Registered& m : kModules)
    if (m.name == upperName) return m.entry;
  return nullptr;
}

}  // namespace qm
