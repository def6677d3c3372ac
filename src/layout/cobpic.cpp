// STUB: to be replaced by the picture analyser.
#include "layout/cobpic.h"

namespace qm {

PictureResult analysePicture(const char*, std::int32_t) { return {'N', 0, 0, 0}; }
int cobpicModule(Run&, void* const*, std::size_t) { return 0; }

}  // namespace qm
