#include "hooks/hookdump.h"

#include <charconv>

#include "output/hook_table.h"
#include "runtime/modules.h"

namespace qm {

namespace {

void appendNumber(std::string& out, std::uint32_t value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void appendEntry(std::string& out, std::uint32_t i, HookEntryView e) {
  appendNumber(out, i);
  out += '\t';
  out += e.type();
  out += '\t';
  out += e.subtype();
  out += '\t';
  out += e.mark();
  for (std::uint32_t n : {e.size(), e.inputColumn(), e.outputColumn(), e.indent()}) {
    out += '\t';
    appendNumber(out, n);
  }
  out += '\t';
  out += trimmed(e.text(), hookentry::kTextWidth);
  out += '\n';
}

constexpr const char* kTraceFile = "HOOKDUMP.TXT";

}  // namespace

int hookDumpModule(void* state, void* const* params, std::size_t count) {
  HookDumpState& s = *static_cast<HookDumpState*>(state);
  if (count < 1 || params[0] == nullptr) return 0;
  // A trace that cannot be written ends the run as every other output does (error 030).
  if (s.calls == 0 && !s.file.open(s.files, kTraceFile)) fileWriteError(s.console, kTraceFile);
  ++s.calls;

  const unsigned char* table = static_cast<const unsigned char*>(params[0]);
  std::uint32_t entryCount = getBigEndian(table + kEntryCountAt, kHeadFieldWidth);
  std::uint32_t listed = entryCount < kHookEntries ? entryCount : kHookEntries;
  std::string& out = s.text;
  out.clear();
  out += "CALL ";
  appendNumber(out, s.calls);
  out += " COUNT ";
  appendNumber(out, entryCount);
  out += " FIRST ";
  out += static_cast<char>(table[kHookHeadSize + hookentry::kType]);
  out += '\n';
  for (std::uint32_t i = 1; i <= listed; ++i)
    appendEntry(out, i, HookEntryView{table + kHookHeadSize + kHookEntrySize * (i - 1)});
  s.file.writeRaw(out);
  if (table[kHookHeadSize + hookentry::kType] == '$') s.file.flush();  // the last call: nothing may stay unwritten
  if (s.file.failed()) fileWriteError(s.console, kTraceFile);
  return 0;
}

}  // namespace qm
