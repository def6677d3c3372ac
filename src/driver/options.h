// What the command line sets for one run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm {

namespace layout {
class RecordSink;
}

struct RunOptions {
  std::string hook = "PTHOOK";          // the hook module's name
  std::optional<std::string> source;    // answers the prompt when given
  std::vector<std::string> copyPath;    // COPY expansion: folders searched for copybooks
  std::vector<std::string> copyExtensions;  // --copy-ext: tried after the built-in list
  bool copybook = false;                // the source is a bare copybook (DATA DIVISION text)
  bool foldCase = false;                // words outside literals taken in upper case
  std::string rules = "classic";        // layout rules: classic, mf, ibm, gnucobol-ibm
  std::string jsonFile;                 // machine-readable layouts, when set
  std::string csvFile;
  std::string listingFile;              // --listing: a plain-text listing ("-": standard output)
  std::string htmlFile;                 // --html: a page with a byte map of every record
  std::string strtableFile;             // --strtable: the vocabulary, before the folder's own
  std::string strtableVariable;         // QUILLMAP_STRTABLE: when the folder has no STRTABLE.TXT
  std::string strtableInstalled;        // the copy installed beside the executable, after those
  std::vector<std::string> modulePath;  // --module-path, then QUILLMAP_MODULES: hook libraries
  // The plain-item loop of the main processing and the layout builder's picture cache; off,
  // every item takes the general path and every picture is sized anew (the output is the same,
  // byte for byte: tests and fuzzing compare the two).
  bool fastPath = true;
  // Told of every laid-out structure instead of the report being written (quillmap data).
  layout::RecordSink* recordSink = nullptr;
};

}  // namespace qm
