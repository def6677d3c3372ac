// Running `quillmap data` in tests: a copybook and a data file in a temporary folder with the
// shipped vocabulary, and bytes written as hex.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace qmtest {

// Bytes from hex digits; spaces between them are passed over ("F1F2 C3").
inline std::string hexBytes(const std::string& hex) {
  std::string out;
  int half = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    if (half < 0) {
      half = v;
    } else {
      out += static_cast<char>(half * 16 + v);
      half = -1;
    }
  }
  return out;
}

// `quillmap data --copybook REC.CPY ARGS... REC.CPY DATA.DAT` with the copybook's lines
// (each given without its sequence area) and the data file.
inline RunResult runData(const std::vector<std::string>& copybook, const std::string& data,
                         const std::vector<std::string>& args) {
  std::vector<std::string> full{"data", "--copybook"};
  full.insert(full.end(), args.begin(), args.end());
  full.push_back("REC.CPY");
  full.push_back("DATA.DAT");
  std::string cpy;
  for (const std::string& l : copybook) cpy += "       " + l + "\n";
  return runBinary(full, {{"STRTABLE.TXT", projectFile("data/STRTABLE.TXT")},
                          {"REC.CPY", cpy},
                          {"DATA.DAT", data}});
}

}  // namespace qmtest
