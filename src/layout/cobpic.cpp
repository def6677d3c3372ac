// COBPIC: the picture analyser. Reads one PICTURE character-string and reports its kind and
// the positions it counts before and after the assumed decimal point.
#include "layout/cobpic.h"

#include "layout/cobpic_analysis.h"
#include "runtime/bytes.h"

namespace qm {

using cobpic_analysis::analyse;

PictureResult analysePicture(const char* picture, std::int32_t length) {
  return analyse(picture, length);
}

int cobpicModule(void*, void* const* params, std::size_t count) {
  if (count < 6) return 0;
  auto* lengthField = static_cast<const unsigned char*>(params[0]);
  auto* picture = static_cast<const char*>(params[1]);
  const PictureResult r = analyse(picture, getSigned32(lengthField));
  // The result fields are looked up only now, so that the analysis has the registers.
  auto* kind = static_cast<char*>(params[2]);
  auto* integer = static_cast<unsigned char*>(params[3]);
  auto* decimal = static_cast<unsigned char*>(params[4]);
  auto* size = static_cast<unsigned char*>(params[5]);
  putSigned32(integer, r.integerDigits);
  putSigned32(decimal, r.decimalDigits);
  putSigned32(size, r.size);
  *kind = r.kind;
  return 0;
}

}  // namespace qm
