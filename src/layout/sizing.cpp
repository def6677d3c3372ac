#include "layout/sizing.h"

#include <string>

#include "driver/run.h"
#include "runtime/bytes.h"

namespace qm::layout::sizing_detail {

// No binary item holds no digits or more than 18: the nearest size in the table.
void binaryOutOfRange(Run& run, LayoutEntry& item, std::int64_t digits) {
  const int bytes = digits < 1 ? 1 : 8;
  item.kind = 'B';
  item.size = bytes;
  std::string line(trimmed(item.dataName(), kWordWidth));
  line += " binary digit count out of range - size taken as ";
  line += std::to_string(bytes);
  run.console.display(line);
}

}  // namespace qm::layout::sizing_detail
