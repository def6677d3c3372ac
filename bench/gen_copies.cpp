// Writes the many-COPY program and its copybook for the benchmarks:
//   gen_copies COPIES DIR      (DIR/MANY.CBL and DIR/cpy/FIELDS.cpy)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "copy_program.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::atoll(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: gen_copies COPIES DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[2];
  std::filesystem::create_directories(dir / "cpy");
  std::string program;
  qmbench::copyProgram(std::atoll(argv[1]), program);
  std::ofstream(dir / "MANY.CBL", std::ios::binary) << program;
  std::ofstream(dir / "cpy" / "FIELDS.cpy", std::ios::binary) << qmbench::kFieldsCopybook;
  return std::filesystem::exists(dir / "MANY.CBL") ? 0 : 1;
}
