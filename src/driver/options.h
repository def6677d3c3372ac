// What the command line sets for one run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm {

struct RunOptions {
  std::string hook = "PTHOOK";          // the hook module's name
  std::optional<std::string> source;    // answers the prompt when given
  std::vector<std::string> copyPath;    // COPY expansion: folders searched for copybooks
  bool copybook = false;                // the source is a bare copybook (DATA DIVISION text)
  bool foldCase = false;                // words outside literals taken in upper case
  std::string rules = "classic";        // layout rules: classic, mf, ibm
  std::string jsonFile;                 // machine-readable layouts, when set
  std::string csvFile;
};

}  // namespace qm
