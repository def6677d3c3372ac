// Writes a fixed-length EBCDIC (code page 037) data file of mixed fields, as a mainframe
// stores them, for the data reader's benchmark, and the copybook that describes its records.
//   gen_ebcdic MEGABYTES DATAFILE COPYBOOK
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ebcdic_records.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_ebcdic MEGABYTES DATAFILE COPYBOOK\n");
    return 2;
  }
  const long long bytes = std::atoll(argv[1]) * 1000 * 1000;
  std::FILE* cpy = std::fopen(argv[3], "wb");
  if (!cpy || std::fputs(qmbench::kCopybook, cpy) < 0 || std::fclose(cpy) != 0) return 1;
  // 4,096 different records, repeated.
  const std::vector<unsigned char> pool = qmbench::ebcdicRecords(4096);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  long long written = 0;
  while (written < bytes) {
    const long long n = std::min<long long>(bytes - written, static_cast<long long>(pool.size()));
    const long long whole = n / qmbench::kRecord * qmbench::kRecord;
    if (whole == 0) break;
    if (std::fwrite(pool.data(), 1, static_cast<std::size_t>(whole), out) != static_cast<std::size_t>(whole)) return 1;
    written += whole;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
