// Structure layout: start positions, group sizes, OCCURS repetition, REDEFINES overlays and
// slack bytes for the entries of one complete 01-level structure.
#pragma once

#include <cstdint>

#include "layout/layout_table.h"

namespace qm::layout {

// How the occurrences of an OCCURS are placed. Both give the same layout: FastForward places
// as few occurrences as it needs to know the rest (its cost does not grow with the counts);
// OneByOne places every occurrence, as the rules are written.
enum class OccursPlacement { FastForward, OneByOne };

// Positions and sizes are kept at full width up to this value; beyond it they stop growing
// and the layout reports that it is not exact.
inline constexpr std::int64_t kValueLimit = 999'999'999'999'999'999;

// Lays out table entries 0 to itemCount - 1 in place: FirstStart, CurrentStart, SlackBytes and
// the size of every group, in the full-width values and in the entry texts. Returns false
// when a value reached kValueLimit.
bool layOutStructure(LayoutTable& table, OccursPlacement placement = OccursPlacement::FastForward);

// The same in the full-width values only, which is all the report and the exports read: the
// entry texts keep their "00000" position fields and the groups' blank ItemSize.
bool layOutValues(LayoutTable& table, OccursPlacement placement = OccursPlacement::FastForward);

}  // namespace qm::layout
