// The smallest inputs of what fuzzing found, end to end. Built with the sanitizers (as the
// CI builds them) each of these stopped the run before its fix; the fuzz corpus keeps the
// inputs as they were found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

using namespace qmtest;

namespace {

const std::string kTable = projectFile("data/STRTABLE.TXT");

struct Finding {
  const char* what;
  std::vector<std::string> args;  // before the source name
  std::string source;
  std::string consoleTail;  // what the console ends with
};

std::string sizeLine(const std::string& name, const std::string& size) {
  std::string line = "   " + name;
  line.resize(34, ' ');
  return line + "Structure (Max) size is " + std::string(5 - size.size(), ' ') + size + "\n";
}

}  // namespace

TEST(FuzzFindings, SmallestInputsRunToTheirEnd) {
  const std::string end = "END OF INPUT REACHED\nEND OF RUN\n";
  const Finding findings[] = {
      // The compiler rules took the missing picture word (no data at all) as a name.
      {"PIC at the end of input, mf rules", {"--rules", "mf"}, "       01  A PIC\n",
       sizeLine("A", "0") + end},
      {"PIC at the end of input, ibm rules", {"--rules", "ibm"}, "       01  A PIC\n",
       sizeLine("A", "0") + end},
  };
  for (const Finding& f : findings) {
    SCOPED_TRACE(f.what);
    std::vector<std::string> args = f.args;
    args.push_back("F.CBL");
    RunResult r = runBinary(args, {{"STRTABLE.TXT", kTable}, {"F.CBL", f.source}});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.console.size(), f.consoleTail.size());
    EXPECT_EQ(r.console.substr(r.console.size() - f.consoleTail.size()), f.consoleTail) << r.console;
  }
}
