// The corpus of real COBOL programs (CardDemo and course programs) that some tests read: the
// folder QUILLMAP_CORPUS names, by default `shared/corpus` beside the project.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

namespace qmtest {

inline std::filesystem::path corpusRoot() {
  const char* given = std::getenv("QUILLMAP_CORPUS");
  return given && *given ? std::filesystem::path(given)
                         : std::filesystem::path(QUILLMAP_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// Continuous integration (CI=true) must run every test that reads the corpus.
inline bool underContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci && std::strcmp(ci, "true") == 0;
}

}  // namespace qmtest

// Ends the test when `where` (a folder or file of the corpus) is not there: skipped, naming the
// path it looked at, or failed under CI=true.
#define QM_REQUIRE_CORPUS(where)                                                               \
  do {                                                                                         \
    const std::filesystem::path qm_corpus_path_ = (where);                                     \
    if (!std::filesystem::exists(qm_corpus_path_)) {                                           \
      if (qmtest::underContinuousIntegration())                                                \
        FAIL() << "no corpus at " << qm_corpus_path_.string() << " (set QUILLMAP_CORPUS)";     \
      GTEST_SKIP() << "no corpus at " << qm_corpus_path_.string() << " (set QUILLMAP_CORPUS)"; \
    }                                                                                          \
  } while (0)
