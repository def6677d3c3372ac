// STUB: to be replaced by the diagnostics.
#include "diagnostics/diagnostics.h"

#include <string>

#include "driver/run.h"

namespace qm {

void Diagnostics::report(std::string_view number) {
  run_.console.display("** " + std::string(number));
}

}  // namespace qm
