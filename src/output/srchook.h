// SRCHOOK: a hook that writes the output stream as a fixed-format COBOL source, REFORMAT.CBL.
#pragma once

#include <cstddef>
#include <memory>

namespace qm {

class Run;

struct SrcHookState;
struct SrcHookStateDeleter {
  void operator()(SrcHookState* p) const;
};
std::unique_ptr<SrcHookState, SrcHookStateDeleter> makeSrcHookState();

int srcHookModule(Run& run, void* const* params, std::size_t count);

}  // namespace qm
