// Numbered diagnostics: the built-in message table and the 132-character console line.
#pragma once

#include <string_view>

namespace qm {

class Run;

inline constexpr unsigned kMessageCount = 40;
inline constexpr unsigned kDiagnosticLineSize = 132;

class Diagnostics {
 public:
  explicit Diagnostics(Run& run) : run_(run) {}
  // Reports a four-digit message number with the current source line count.
  void report(std::string_view messageNumber);

 private:
  Run& run_;
};

}  // namespace qm
