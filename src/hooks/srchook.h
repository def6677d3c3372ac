// SRCHOOK: a hook that writes the output stream as a fixed-format COBOL source, REFORMAT.CBL.
#pragma once

#include <cstddef>
#include <memory>

namespace qm {

class Console;
class FileSystem;
struct SourceItem;

struct SrcHookState;
struct SrcHookStateDeleter {
  void operator()(SrcHookState* p) const;
};
// `item` is the run's current item: a batch delivered while its sentence's full stop is the
// current item ends with that full stop.
std::unique_ptr<SrcHookState, SrcHookStateDeleter> makeSrcHookState(Console& console, FileSystem& files,
                                                                    const SourceItem& item);

int srcHookModule(void* state, void* const* params, std::size_t count);

}  // namespace qm
