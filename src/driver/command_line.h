// The command line: `quillmap [options] [SOURCE]`, read into RunOptions. Kept apart from
// main() so that tests and the fuzzer can parse arguments without starting a run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"

namespace qm {

enum class CommandAction { Run, Help, Version, UsageError };

struct CommandLine {
  CommandAction action = CommandAction::Run;
  RunOptions options;
  std::string error;  // for UsageError: what was wrong, without the program name
};

// Reads the arguments after the program name. An option that takes a value accepts it as the
// next argument or after "=" (`--rules=ibm`); `-IDIR` is `-I DIR`; "--" ends the options.
CommandLine parseCommandLine(const std::vector<std::string_view>& args);

// Splits a ':'-separated folder list (COBCPY, QUILLMAP_MODULES) onto `out`; empty parts are
// passed over.
void appendFolderList(std::string_view list, std::vector<std::string>& out);

// An option word with its value joined to it ("--name=value" or "-IDIR"): its name and value,
// true; false for any other word (a flag, or an option whose value is the next word).
bool splitJoinedOption(std::string_view arg, std::string_view& name, std::string_view& value);

// The usage lines and the full help text.
extern const char* const kUsageText;
std::string helpText();

}  // namespace qm
