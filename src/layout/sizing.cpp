#include "layout/sizing.h"

#include <cstring>
#include <string>

#include "driver/run.h"
#include "runtime/bytes.h"

namespace qm::layout {

namespace {

// Bytes of a binary item by its number of digits, 1 to 18, two characters each.
constexpr char kDigitTable[] = "010102020303040404050506060607070808";

int binaryBytes(std::int64_t digits) {
  int d = static_cast<int>(digits);
  return (kDigitTable[2 * (d - 1)] - '0') * 10 + (kDigitTable[2 * (d - 1) + 1] - '0');
}

void setKind(LayoutEntry& e, char kind) {
  e.kind = kind;
  e.text[field::ItemKind] = kind;
}
void setSize(LayoutEntry& e, std::int64_t size) {
  e.size = size;
  putDigits(e.text + field::ItemSize, 5, size);
}

}  // namespace

void sizeItem(Run& run, SizingWords w, LayoutEntry& item) {
  setKind(item, 'G');
  if (w.picture == nullptr) return;  // a group: sized by the structure layout
  unsigned char length[4], integer[4], decimal[4], size[4];
  char picture[kWordWidth];
  char kind = ' ';
  putSigned32(length, kWordWidth);
  std::memcpy(picture, w.picture, kWordWidth);
  run.modules.call("COBPIC", {length, picture, &kind, integer, decimal, size});
  const std::int64_t intDigits = getSigned32(integer);
  const std::int64_t decDigits = getSigned32(decimal);
  const std::int64_t pictureSize = getSigned32(size);

  switch (kind) {
    case 'C':
    case 'E':
      setKind(item, 'C');
      setSize(item, pictureSize);
      return;
    case 'B':
      setKind(item, 'B');
      setSize(item, pictureSize / 8);
      std::memcpy(item.text + field::IntDigits, "1700", 4);
      return;
    default:
      break;
  }
  putDigits(item.text + field::IntDigits, 2, intDigits);
  putDigits(item.text + field::DecDigits, 2, decDigits);
  setKind(item, 'D');
  const char usage = w.usage;
  const std::int64_t digits = intDigits + decDigits;
  if (usage == 'B') {
    if (w.sync) {
      setKind(item, 'S');
      setSize(item, digits > 9 ? 8 : 4);
    } else if (digits >= 1 && digits <= 18) {
      setKind(item, 'B');
      setSize(item, binaryBytes(digits));
    } else {
      // No binary item holds no digits or more than 18: the nearest size in the table.
      const int bytes = digits < 1 ? 1 : 8;
      setKind(item, 'B');
      setSize(item, bytes);
      std::string line(trimmed(item.dataName(), kWordWidth));
      line += " binary digit count out of range - size taken as ";
      line += std::to_string(bytes);
      run.console.display(line);
    }
  } else if (usage == 'P') {
    setKind(item, 'P');
    setSize(item, (digits + 2) / 2);
  } else {
    setSize(item, pictureSize);
  }
}

}  // namespace qm::layout
