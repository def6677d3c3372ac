// What item sizing made of the pictures met so far. A program repeats a handful of pictures
// (X(10), 9(7), S9(7)V99 COMP-3 ...) over thousands of entries, and looking one up costs a
// fraction of analysing and sizing it again. Used only for the system's own analyser, which
// keeps no state (any other module of the name COBPIC is called for every picture), and only
// while the run's fast paths are on (`--no-fast-path` sizes every picture anew; a test
// compares the two).
#pragma once

#include <cstdint>
#include <cstring>

#include "layout/layout_table.h"
#include "runtime/bytes.h"

namespace qm::layout {

// The fields of an entry that item sizing sets from its picture, usage and SYNC.
struct SizedPicture {
  char kind;
  bool hasDigits;
  std::int32_t intDigits;
  std::int32_t decDigits;
  std::int64_t size;
};

class PictureCache {
 public:
  // The sizing of the 30-character picture field with this usage ("B", "P" or " ") and SYNC
  // met before; null when there is none.
  const SizedPicture* find(const char* picture, char usage, bool sync) const {
    const Slot& s = slots_[slotOf(picture, usage, sync)];
    if (sameField30(s.key, picture) && s.usage == usage && s.sync == sync) [[likely]]
      return &s.sized;
    return nullptr;
  }
  void keep(const char* picture, char usage, bool sync, const SizedPicture& sized) {
    Slot& s = slots_[slotOf(picture, usage, sync)];
    std::memcpy(s.key, picture, kWordWidth);
    s.usage = usage;
    s.sync = sync;
    s.sized = sized;
  }

 private:
  static constexpr int kSlotBits = 8;
  // A slot by the first eight characters, which tell most pictures apart; the whole field,
  // the usage and SYNC decide (one picture of several usages takes turns in its slot).
  static unsigned slotOf(const char* picture, char, bool) {
    return static_cast<unsigned>((load8(picture) * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
  }
  // An empty slot's key is no picture field (a field holds no NUL).
  struct Slot {
    char key[kWordWidth] = {};
    char usage = 0;
    bool sync = false;
    SizedPicture sized{};
  };
  Slot slots_[1 << kSlotBits];
};

}  // namespace qm::layout
