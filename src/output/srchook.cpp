// STUB: to be replaced by the source writer hook.
#include "output/srchook.h"

namespace qm {

struct SrcHookState {};
void SrcHookStateDeleter::operator()(SrcHookState* p) const { delete p; }
std::unique_ptr<SrcHookState, SrcHookStateDeleter> makeSrcHookState() {
  return std::unique_ptr<SrcHookState, SrcHookStateDeleter>(new SrcHookState);
}

int srcHookModule(Run&, void* const*, std::size_t) { return 0; }

}  // namespace qm
