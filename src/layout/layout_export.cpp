#include "layout/layout_export.h"

#include <cstdio>

namespace qm {

namespace {
constexpr std::string_view kCsvHeader =
    "record,level,name,path,kind,type,usage,picture,start,offset,size,occurs,depending_on,"
    "redefines,slack,slack_after,complete,notes\n";
}  // namespace

std::string LayoutExport::open(const FileSystem& fs, const std::string& jsonName,
                               const std::string& csvName, std::string_view rules) {
  close();
  jsonName_ = jsonName;
  csvName_ = csvName;
  firstRecord_ = true;
  inRecord_ = false;
  buf_.reserve(512);
  if (!jsonName.empty()) {
    if (!json_.open(fs, jsonName)) return jsonName;
    buf_.assign("{\n  \"format\": \"quillmap-layout\",\n  \"version\": 1,\n  \"rules\": ");
    jsonString(rules);
    buf_ += ",\n  \"records\": [";
    json_.writeRaw(buf_);
  }
  if (!csvName.empty()) {
    if (!csv_.open(fs, csvName)) {
      json_.close();
      return csvName;
    }
    csv_.writeRaw(kCsvHeader);
  }
  return "";
}

void LayoutExport::number(std::int64_t value) {
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
  buf_.append(digits, static_cast<std::size_t>(n));
}

void LayoutExport::jsonString(std::string_view text) {
  buf_ += '"';
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      buf_ += '\\';
      buf_ += ch;
    } else if (c < 0x20 || c >= 0x7F) {
      // Control characters, and bytes outside ASCII taken as Latin-1, keep the file valid UTF-8.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      buf_ += esc;
    } else {
      buf_ += ch;
    }
  }
  buf_ += '"';
}

void LayoutExport::jsonOptional(std::string_view text) {
  if (text.empty()) buf_ += "null";
  else jsonString(text);
}

void LayoutExport::csvField(std::string_view text) {
  bool quote = false;
  for (char c : text)
    if (c == ',' || c == '"' || c == '\n' || c == '\r') quote = true;
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) quote = true;
  if (!quote) {
    buf_.append(text);
    return;
  }
  buf_ += '"';
  for (char c : text) {
    if (c == '"') buf_ += '"';
    buf_ += c;
  }
  buf_ += '"';
}

void LayoutExport::beginRecord(std::string_view name, std::int64_t size,
                               const layout::RecordNotes& notes) {
  if (inRecord_) endRecord();
  inRecord_ = true;
  firstItem_ = true;
  // CSV: "true" or "false", then the notes as "file:line: reason", separated by " | ".
  buf_.assign(notes.complete() ? "true," : "false,");
  std::string joined;
  for (int i = 0; i < notes.count(); ++i) {
    const layout::RecordNote& n = notes.note(i);
    if (i > 0) joined += " | ";
    joined += n.file + ":" + std::to_string(n.line) + ": " + n.reason;
  }
  csvField(joined);
  csvRecord_ = buf_;
  if (!json_.isOpen()) return;
  buf_.assign(firstRecord_ ? "\n    {\"name\": " : ",\n    {\"name\": ");
  firstRecord_ = false;
  jsonString(name);
  buf_ += ", \"size\": ";
  number(size);
  buf_ += notes.complete() ? ", \"complete\": true, \"notes\": [" : ", \"complete\": false, \"notes\": [";
  for (int i = 0; i < notes.count(); ++i) {
    const layout::RecordNote& n = notes.note(i);
    buf_ += i > 0 ? ", {\"file\": " : "{\"file\": ";
    jsonString(n.file);
    buf_ += ", \"line\": ";
    number(n.line);
    buf_ += ", \"reason\": ";
    jsonString(n.reason);
    buf_ += '}';
  }
  buf_ += "], \"items\": [";
  json_.writeRaw(buf_);
}

void LayoutExport::item(const ExportRow& r) {
  if (json_.isOpen()) {
    buf_.assign(firstItem_ ? "\n      {\"level\": " : ",\n      {\"level\": ");
    jsonString(r.level);
    buf_ += ", \"name\": ";
    jsonString(r.name);
    buf_ += ", \"path\": ";
    jsonString(r.path);
    buf_ += ", \"kind\": ";
    jsonString(r.kind);
    buf_ += ", \"type\": ";
    jsonString(r.type);
    buf_ += ", \"usage\": ";
    jsonOptional(r.usage);
    buf_ += ", \"picture\": ";
    jsonOptional(r.picture);
    buf_ += ", \"start\": ";
    number(r.start);
    buf_ += ", \"offset\": ";
    number(r.offset);
    buf_ += ", \"size\": ";
    number(r.size);
    buf_ += ", \"occurs\": ";
    if (r.occurs > 0) number(r.occurs);
    else buf_ += "null";
    buf_ += ", \"dependingOn\": ";
    jsonOptional(r.dependingOn);
    buf_ += ", \"redefines\": ";
    jsonOptional(r.redefines);
    buf_ += ", \"slack\": ";
    number(r.slack);
    buf_ += ", \"slackAfter\": ";
    number(r.slackAfter);
    buf_ += '}';
    json_.writeRaw(buf_);
  }
  firstItem_ = false;
  if (csv_.isOpen()) {
    buf_.clear();
    for (std::string_view t : {r.record, r.level, r.name, r.path, r.kind, r.type, r.usage, r.picture}) {
      csvField(t);
      buf_ += ',';
    }
    number(r.start);
    buf_ += ',';
    number(r.offset);
    buf_ += ',';
    number(r.size);
    buf_ += ',';
    if (r.occurs > 0) number(r.occurs);
    buf_ += ',';
    csvField(r.dependingOn);
    buf_ += ',';
    csvField(r.redefines);
    buf_ += ',';
    number(r.slack);
    buf_ += ',';
    number(r.slackAfter);
    buf_ += ',';
    buf_ += csvRecord_;
    buf_ += '\n';
    csv_.writeRaw(buf_);
  }
}

void LayoutExport::endRecord() {
  if (!inRecord_) return;
  inRecord_ = false;
  if (json_.isOpen()) json_.writeRaw(firstItem_ ? "]}" : "\n    ]}");
}

void LayoutExport::close() {
  endRecord();
  if (json_.isOpen()) {
    json_.writeRaw(firstRecord_ ? "]\n}\n" : "\n  ]\n}\n");
    json_.close();
  }
  csv_.close();
}

std::string LayoutExport::failedFile() const {
  if (json_.failed()) return jsonName_;
  if (csv_.failed()) return csvName_;
  return "";
}

}  // namespace qm
