// COBPIC: the picture analyser. Reads one PICTURE character-string and reports its kind and
// the positions it counts before and after the assumed decimal point.
#include "layout/cobpic.h"

#include <cstdint>
#include <limits>

#include "runtime/bytes.h"

namespace qm {

namespace {

// Counts are kept wide and reported saturated, so no string (of any length, with any repeat
// factor) can overflow the 4-byte results.
constexpr std::int64_t kCountLimit = std::numeric_limits<std::int32_t>::max();
// A repeat factor stops growing here; larger factors count as this one.
constexpr std::int64_t kRepeatLimit = 999'999'999;

std::int32_t saturated(std::int64_t v) {
  return static_cast<std::int32_t>(v > kCountLimit ? kCountLimit : v);
}

struct Counter {
  bool afterPoint = false;
  std::int64_t integer = 0;
  std::int64_t decimal = 0;
  std::int64_t size = 0;

  // n is -1 for a repeat factor of 0, as in X(0); no count goes below zero.
  void count(std::int64_t n) {
    add(size, n);
    add(afterPoint ? decimal : integer, n);
  }
  static void add(std::int64_t& field, std::int64_t n) {
    field += n;
    if (field > kCountLimit) field = kCountLimit;
    if (field < 0) field = 0;
  }
};

}  // namespace

PictureResult analysePicture(const char* picture, std::int32_t length) {
  Counter c;
  bool character = false, edited = false, bit = false;
  std::int32_t n = length < 0 ? 0 : length;
  // Spaces count nothing, inside parentheses or out: trailing ones need no look.
  while (n > 0 && picture[n - 1] == ' ') --n;
  for (std::int32_t pos = 0; pos < n; ++pos) {
    switch (picture[pos]) {
      case 'V':
        c.afterPoint = true;
        break;
      case ' ':
      case 'S':
        break;
      case 'I':
        edited = true;
        break;
      case '1':
        bit = true;
        c.count(1);
        break;
      case '9':
        c.count(1);
        break;
      case 'Z':
      case '+':
      case '-':
      case 'B':
      case ',':
      case '0':
      case '*':
        edited = true;
        c.count(1);
        break;
      case '(': {
        // Repeat factor: the digits up to ")". Other characters between the parentheses are
        // passed over; a "(" left open at the end of the string repeats by the digits read so
        // far; without any digit the factor is 1 and adds nothing.
        std::int64_t repeat = 0;
        bool digits = false;
        ++pos;
        while (pos < n && picture[pos] != ')') {
          char d = picture[pos];
          if (d >= '0' && d <= '9') {
            repeat = repeat * 10 + (d - '0');
            if (repeat > kRepeatLimit) repeat = kRepeatLimit;
            digits = true;
          }
          ++pos;
        }
        c.count(digits ? repeat - 1 : 0);
        break;  // the loop's advance moves past the ")"
      }
      default:
        character = true;
        c.count(1);
        break;
    }
  }
  char kind = character ? 'C' : edited ? 'E' : bit ? 'B' : 'N';
  return {kind, saturated(c.integer), saturated(c.decimal), saturated(c.size)};
}

int cobpicModule(Run&, void* const* params, std::size_t count) {
  if (count < 6) return 0;
  auto* lengthField = static_cast<const unsigned char*>(params[0]);
  auto* picture = static_cast<const char*>(params[1]);
  auto* kind = static_cast<char*>(params[2]);
  auto* integer = static_cast<unsigned char*>(params[3]);
  auto* decimal = static_cast<unsigned char*>(params[4]);
  auto* size = static_cast<unsigned char*>(params[5]);
  PictureResult r = analysePicture(picture, getSigned32(lengthField));
  putSigned32(integer, r.integerDigits);
  putSigned32(decimal, r.decimalDigits);
  putSigned32(size, r.size);
  *kind = r.kind;
  return 0;
}

}  // namespace qm
