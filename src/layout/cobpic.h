// COBPIC: the picture analyser, called by name with six parameters by reference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qm {



struct PictureResult {
  char kind;  // "C", "E", "B" or "N"
  std::int32_t integerDigits;
  std::int32_t decimalDigits;
  std::int32_t size;
};

// The analysis itself on native values; reads at most `length` characters.
PictureResult analysePicture(const char* picture, std::int32_t length);

// The module: (PictureLength, PictureString, PictureKind, IntegerDigits, DecimalDigits,
// PictureSize); binaries are 4-byte signed big-endian.
int cobpicModule(void* self, void* const* params, std::size_t count);

}  // namespace qm
