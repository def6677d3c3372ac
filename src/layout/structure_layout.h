// Structure layout: start positions, group sizes, OCCURS repetition, REDEFINES overlays and
// slack bytes for the entries of one complete 01-level structure.
#pragma once

#include <cstdint>

#include "layout/layout_table.h"

namespace qm::layout {

// How the occurrences of an OCCURS are placed. All three give the same layout.
//   FastForward: one pass over the entries when no OCCURS group of several occurrences holds
//     a REDEFINES of something outside it, the closed form otherwise.
//   ClosedForm: every structure by the closed form, which computes what the later
//     occurrences do from the first one. The cost of both grows with the number of entries
//     and their nesting, never with the OCCURS counts.
//   OneByOne: every occurrence placed, as the rules are written.
enum class OccursPlacement { FastForward, ClosedForm, OneByOne };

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
