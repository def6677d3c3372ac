// Structured commands on inputs the translator passes over: what a structure with no place on
// the stack leaves behind must not change the structures after it.
#include <gtest/gtest.h>

#include "structure/structure_fixture.h"

using namespace qmtest;

namespace {

TEST(StructureReview, QuitTargetInsideASkippedStructureLabelsNothing) {
  // 35 nested POSITs fill the stack; the 36th finds no place and is passed over. The target
  // named by its QUIT must not become the label of the next POSIT.
  std::vector<std::string> body = {"PROC MAIN."};
  for (int i = 0; i < 35; ++i) body.push_back("POSIT");
  body.push_back("POSIT QUIT :OUT ADMIT ENDPOSIT");
  body.push_back("ADMIT ENDPOSIT");
  body.push_back("POSIT MOVE A TO B ADMIT ENDPOSIT");
  for (int i = 0; i < 34; ++i) body.push_back("ADMIT ENDPOSIT");
  body.push_back("EPROC");
  TraceRun t = trace(body);
  EXPECT_EQ(t.diagnostics, "0121 0399");
  EXPECT_EQ(t.words.find("-OUT-"), std::string::npos) << t.words;
  EXPECT_NE(t.words.find("A9B-POSIT . MOVE A TO B GO TO A9B-END . A9B-ADMIT . A9B-END ."),
            std::string::npos)
      << t.words;
}

}  // namespace
