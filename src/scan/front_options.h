// What the run asks of the front stages: the values of its options that they use.
#pragma once

#include <string>
#include <vector>

namespace qm {

struct FrontOptions {
  std::vector<std::string> copyPath;        // COPY expansion: folders searched for copybooks
  std::vector<std::string> copyExtensions;  // tried after the built-in list
  bool copybook = false;                    // the source is a bare copybook
  bool foldCase = false;                    // words outside literals taken in upper case
  bool fastPath = true;                     // copybooks prepared once and replayed
};

}  // namespace qm
