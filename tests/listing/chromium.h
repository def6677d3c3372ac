// Headless Chromium for the page tests: found on PATH (or named by QUILLMAP_CHROMIUM), run
// with a fresh profile and no network, its output read back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qmtest {

inline std::string findChromium() {
  if (const char* given = std::getenv("QUILLMAP_CHROMIUM")) return given;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable"}) {
    std::size_t from = 0;
    while (from <= dirs.size()) {
      std::size_t to = dirs.find(':', from);
      if (to == std::string::npos) to = dirs.size();
      const std::filesystem::path p = std::filesystem::path(dirs.substr(from, to - from)) / name;
      if (!dirs.substr(from, to - from).empty() && access(p.c_str(), X_OK) == 0) return p.string();
      from = to + 1;
    }
  }
  return "";
}

inline std::string shellWord(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the browser headless on `url` with `args` (such as --dump-dom); returns its standard
// output, or "" when it failed. The profile folder is made fresh and removed afterwards.
inline std::string runChromium(const std::string& browser, const std::vector<std::string>& args,
                               const std::string& url) {
  char templ[] = "/tmp/quillmap-chromium-XXXXXX";
  const char* profile = mkdtemp(templ);
  if (!profile) return "";
  std::string cmd = "timeout 120 " + shellWord(browser) +
                    " --headless --disable-gpu --no-first-run --disable-background-networking"
                    " --disable-component-update --disable-sync --user-data-dir=" +
                    shellWord(profile);
  if (geteuid() == 0) cmd += " --no-sandbox";  // Chromium will not start as root without it
  for (const std::string& a : args) cmd += " " + shellWord(a);
  cmd += " " + shellWord(url) + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  std::filesystem::remove_all(profile);
  return out;
}

}  // namespace qmtest
