// The README's commands as an executable list. A command block (an indented block) after the
// line `<!-- command: FOLDER -->` is run with bash -e from FOLDER of a fresh copy of the project
// (`.` is the project's root) whose build/ holds this build's quillmap and example hooks, and
// must end with status 0, or the one the marker gives (`<!-- command: build, exit status 1 -->`).
// An indented block after `<!-- prints -->` (blocks separated by one blank line count as one)
// is what the command before it prints: it must appear, whole, in its standard output. A block
// after `<!-- command not run: WHY -->` is a build or a form to fill in; every other block that
// starts like a command must carry one of the two markers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;

struct Block {
  int line = 0;  // of the block's first line in README.md
  std::string text;
};

struct Command {
  Block block;
  std::string folder;
  int status = 0;
  std::string prints;  // empty: not stated
};

struct Readme {
  std::vector<Command> commands;
  std::vector<Block> notRun;
  std::vector<Block> unmarked;
};

bool indented(const std::string& l) { return l.rfind("    ", 0) == 0; }

// The README's blocks, each with the marker before it.
Readme readReadme() {
  std::vector<std::string> lines;
  {
    std::istringstream in(qmtest::projectFile("README.md"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  static const std::regex command(R"(^<!-- command: ([^,]+?)(?:, exit status (\d+))? -->$)");
  static const std::regex notRun(R"(^<!-- command not run: .+ -->$)");
  Readme r;
  enum class Marker { None, Command, NotRun, Prints } marker = Marker::None;
  std::smatch m;
  std::string folder;
  int status = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (std::regex_match(l, m, command)) {
      marker = Marker::Command;
      folder = m[1];
      status = m[2].matched ? std::stoi(m[2]) : 0;
      continue;
    }
    if (std::regex_match(l, notRun)) { marker = Marker::NotRun; continue; }
    if (l == "<!-- prints -->") { marker = Marker::Prints; continue; }
    if (l.empty()) continue;
    if (!indented(l) || (i > 0 && !lines[i - 1].empty() && lines[i - 1].rfind("<!--", 0) != 0)) {
      marker = Marker::None;
      continue;
    }
    // A block: its lines, and for printed text the blocks that follow after one blank line.
    Block b{static_cast<int>(i + 1), ""};
    std::size_t j = i;
    for (; j < lines.size(); ++j) {
      if (indented(lines[j])) b.text += lines[j].substr(4) + "\n";
      else if (marker == Marker::Prints && lines[j].empty() && j + 1 < lines.size() &&
               indented(lines[j + 1]))
        b.text += "\n";
      else break;
    }
    i = j - 1;
    switch (marker) {
      case Marker::Command: r.commands.push_back({b, folder, status, ""}); break;
      case Marker::NotRun: r.notRun.push_back(b); break;
      case Marker::Prints:
        if (!r.commands.empty()) r.commands.back().prints = b.text;
        break;
      case Marker::None: {
        static const std::regex looksLikeCommand(
            R"(^(cmake|ctest|mkdir|cd|cp|cc|c\+\+|cobc|bench/|build|QUILLMAP_|\.\./quillmap|\./quillmap|quillmap) )");
        if (std::regex_search(b.text, looksLikeCommand)) r.unmarked.push_back(b);
        break;
      }
    }
    marker = Marker::None;
  }
  return r;
}

// A copy of the project in `root`/project, beside `root`/shared (the corpus's folder), with the
// build's products the README's commands use in its build/.
fs::path freshCopy(const fs::path& root) {
  const fs::path source = QUILLMAP_SOURCE_DIR, build = QUILLMAP_BUILD_DIR, copy = root / "project";
  fs::create_directories(copy / "build" / "hooks");
  for (const auto& e : fs::directory_iterator(source)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("build", 0) == 0 || name == ".git") continue;
    fs::copy(e.path(), copy / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  fs::remove_all(copy / "fuzz" / "corpus");  // large, and no command of the README reads it
  fs::copy_file(build / "quillmap", copy / "build" / "quillmap");
  for (const auto& e : fs::directory_iterator(build / "hooks"))
    fs::copy_file(e.path(), copy / "build" / "hooks" / e.path().filename());
  if (fs::exists(qmtest::corpusRoot())) fs::create_directory_symlink(fs::absolute(qmtest::corpusRoot()).parent_path(), root / "shared");
  return copy;
}

bool haveCobc() { return std::system("command -v cobc >/dev/null 2>&1") == 0; }

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran runScript(const fs::path& folder, const fs::path& home, const std::string& script) {
  const fs::path file = home / "command.sh", out = home / "out.txt", err = home / "err.txt";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
  }
  const std::string cmd = "cd " + qmtest::shellQuote(folder.string()) + " && HOME=" +
                          qmtest::shellQuote(home.string()) + " bash -e " +
                          qmtest::shellQuote(file.string()) + " </dev/null >" +
                          qmtest::shellQuote(out.string()) + " 2>" + qmtest::shellQuote(err.string());
  const int raw = std::system(cmd.c_str());
  Ran r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = qmtest::readFile(out.string());
  r.err = qmtest::readFile(err.string());
  return r;
}

TEST(Readme, EveryCommandBlockIsMarked) {
  const Readme r = readReadme();
  for (const Block& b : r.unmarked)
    ADD_FAILURE() << "README.md line " << b.line << ": a command without a marker:\n" << b.text;
  EXPECT_GE(r.commands.size(), 10u);
}

TEST(Readme, CommandsRunAsWrittenAndPrintWhatTheReadmeSays) {
  const Readme r = readReadme();
  std::vector<std::string> skipped;
  int blocksRun = 0;
  for (const Command& c : r.commands) {
    SCOPED_TRACE("README.md line " + std::to_string(c.block.line) + ", from " + c.folder + ":\n" +
                 c.block.text);
    if (c.block.text.find("cobc") != std::string::npos && !haveCobc()) {
      skipped.push_back("line " + std::to_string(c.block.line) + " needs cobc (GnuCOBOL)");
      continue;
    }
    if (c.block.text.find("shared/corpus") != std::string::npos &&
        !fs::exists(qmtest::corpusRoot())) {
      if (qmtest::underContinuousIntegration()) ADD_FAILURE() << "no corpus at " << qmtest::corpusRoot();
      skipped.push_back("line " + std::to_string(c.block.line) + " needs the corpus at " +
                        qmtest::corpusRoot().string());
      continue;
    }
    qmtest::ScratchFolder scratch;
    const fs::path root = scratch.dir();
    fs::create_directory(root / "home");
    const fs::path copy = freshCopy(root);
    const Ran ran = runScript(copy / c.folder, root / "home", c.block.text);
    EXPECT_EQ(ran.status, c.status) << "standard output:\n" << ran.out << "standard error:\n" << ran.err;
    if (!c.prints.empty()) {
      EXPECT_NE(ran.out.find(c.prints), std::string::npos)
          << "the README says it prints:\n" << c.prints << "it printed:\n" << ran.out;
    }
    ++blocksRun;
  }
  std::cout << "[ README ] " << blocksRun << " of " << r.commands.size() << " command blocks run, "
            << r.notRun.size() << " marked as not run\n";
  if (!skipped.empty()) {
    std::string why;
    for (const std::string& s : skipped) why += s + "; ";
    GTEST_SKIP() << why;
  }
}

}  // namespace
