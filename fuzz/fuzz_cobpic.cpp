// The picture analyser on arbitrary strings and lengths, through its by-name interface.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "driver/run.h"
#include "layout/cobpic.h"
#include "runtime/bytes.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Bytes 0-1 (signed, big-endian) say how much to examine; the string holds exactly that
  // many characters (a negative or zero length examines nothing).
  std::int32_t length = static_cast<std::int16_t>((data[0] << 8) | data[1]);
  if (length > static_cast<std::int32_t>(size - 2)) length = static_cast<std::int32_t>(size - 2);
  std::vector<char> picture(data + 2, data + 2 + (length > 0 ? length : 0));
  unsigned char len[4], integer[4], decimal[4], total[4];
  char kind = '?';
  qm::putSigned32(len, length);
  static qmfuzz::FuzzRun f;  // the analyser keeps no state in the run
  int rc = qm::cobpicModule(nullptr, std::vector<void*>{len, picture.data(), &kind, integer, decimal, total}.data(), 6);
  if (rc != 0) std::abort();
  if (kind != 'C' && kind != 'E' && kind != 'B' && kind != 'N') std::abort();
  qm::PictureResult r = qm::analysePicture(picture.data(), length);
  if (r.kind != kind || r.size != qm::getSigned32(total)) std::abort();
  return 0;
}
