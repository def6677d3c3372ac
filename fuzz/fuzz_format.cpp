// The format table: load arbitrary STRTABLE.TXT bytes, then look up and add entries from
// the rest of the input.
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes 0-1: the length of the STRTABLE.TXT part (big-endian).
  if (size < 3) return 0;
  std::size_t tableLength = (std::size_t(data[0]) << 8) | data[1];
  data += 2;
  size -= 2;
  if (tableLength > size) tableLength = size;
  qmfuzz::FuzzRun f;
  f.mem.files["STRTABLE.TXT"] = std::string(reinterpret_cast<const char*>(data), tableLength);
  qm::Run* run = f.run.get();
  try {
    run->format.load();
  } catch (const qm::RunEnd&) {
    return 0;
  }
  // The rest, in chunks of 41: a division letter, a 30-character key, and one byte that
  // says whether to add the chunk as a "$" comment line (via the line buffer) or look it up.
  const char divisions[] = " IEDP";
  for (std::size_t at = tableLength; at + 41 <= size; at += 41) {
    const char* chunk = reinterpret_cast<const char*>(data + at);
    run->sentence.enterDivision(divisions[static_cast<unsigned char>(chunk[0]) % 5]);
    if (chunk[40] & 1) {
      std::memset(run->reader.lineBuffer, ' ', sizeof run->reader.lineBuffer);
      std::memcpy(run->reader.lineBuffer + 6, "*$", 2);
      std::memcpy(run->reader.lineBuffer + 8, chunk, 40);  // positions 9-48
      run->reader.lineEnd = 72;
      run->format.addFormatEntry();
    } else {
      run->item.setText(std::string_view(chunk + 1, 30));
      run->item.size = static_cast<std::uint32_t>(static_cast<unsigned char>(chunk[31]) * 4 % 1001);
      run->item.type = (chunk[32] & 1) ? 'P' : 'W';
      run->format.lookUpFormat();
      run->format.reclassifyItem();
    }
  }
  return 0;
}
