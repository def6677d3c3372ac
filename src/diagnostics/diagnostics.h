// Numbered diagnostics: the built-in message table and the 132-character console line.
#pragma once

#include <string_view>

namespace qm {

class Console;
class SourceReader;

inline constexpr unsigned kMessageCount = 40;
inline constexpr unsigned kDiagnosticLineSize = 132;

class Diagnostics {
 public:
  Diagnostics(Console& console, const SourceReader& reader) : console_(console), reader_(reader) {}
  // Reports a four-digit message number with the current source line count.
  void report(std::string_view messageNumber);

 private:
  Console& console_;
  const SourceReader& reader_;
};

}  // namespace qm
