// PTHOOK: the record layout builder, called by name once per batch of the output stream.
#pragma once

#include <cstddef>
#include <memory>

namespace qm {

namespace layout {
struct LayoutContext;
}

// The builder's module-wide storage (collector, layout table, report file); defined with it.
struct PtHookState;
struct PtHookStateDeleter {
  void operator()(PtHookState* p) const;
};
std::unique_ptr<PtHookState, PtHookStateDeleter> makePtHookState(layout::LayoutContext& context);

int ptHookModule(void* state, void* const* params, std::size_t count);

}  // namespace qm
