// Writes a large, realistic fixed-format COBOL source for benchmarks:
//   gen_source LINES [--structured] > FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "source_generator.h"

int main(int argc, char** argv) {
  if (argc < 2 || std::atoll(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: gen_source LINES [--structured]\n");
    return 2;
  }
  const bool structured = argc > 2 && std::strcmp(argv[2], "--structured") == 0;
  std::string source;
  qmbench::SourceGenerator().generate(std::atoll(argv[1]), structured, source);
  return std::fwrite(source.data(), 1, source.size(), stdout) == source.size() ? 0 : 1;
}
