#include "runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

// The POSIX calls are there (the includes above): the file kinds come from stat.
#define QM_POSIX_FILES 1

#include "runtime/bytes.h"
#include "runtime/plain_line.h"
#include "runtime/simd.h"

namespace qm {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// The plain-line path of a read loads up to kPlainLength + 32 bytes from the read position
// in whole 32-byte steps; the input buffer keeps kPadding bytes after its data so that those
// loads (and those that readView() allows its caller) stay inside it.
constexpr std::size_t kPadding = InputFile::kPlainLength + 32;
constexpr std::size_t kMaxNameLength = 66;
constexpr std::size_t kOutputBlock = 1 << 18;
// record[0, length) := the first n bytes of src (n <= length), then spaces. Only bytes of
// src before n rounded up to 16 are loaded.
void copyPadded(char* record, const char* src, std::size_t n, std::size_t length) {
  std::size_t k = 0;
  using namespace simd;
  for (; k + 16 <= n; k += 16) store(record + k, load(src + k));
  const Block spaces = splat(' ');
  if (k < n && k + 16 <= length) {
    // The block where the text ends: lanes below n keep it, the others become spaces.
    const Block keep = lessSigned(laneIndex(), splat(static_cast<char>(n - k)));
    store(record + k, bitOr(bitAnd(keep, load(src + k)), andNot(keep, spaces)));
    k += 16;
  }
  for (; k + 16 <= length; k += 16) store(record + k, spaces);
  for (; k < length; ++k) record[k] = k < n ? src[k] : ' ';
}

}  // namespace

std::string FileSystem::nameOf(std::string_view nameField) {
  std::size_t n = nameField.find(' ');
  if (n == std::string_view::npos) n = nameField.size();
  if (n > kMaxNameLength) n = kMaxNameLength;
  return std::string(nameField.substr(0, n));
}

bool FileSystem::exists(const std::string& name) const {
  if (name.empty()) return false;
  if (memory_) return memory_->files.count(name) != 0;
  // A folder of that name is no input file (it would open, then read as empty). The file is
  // not opened to find out: opening a FIFO waits for its writer, and closing it again would
  // leave the writer without a reader.
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::access(name.c_str(), R_OK) == 0;
}

bool FileSystem::isFile(const std::string& path) const {
  if (path.empty()) return false;
  if (memory_) return memory_->files.count(path) != 0;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool FileSystem::isFolder(const std::string& path) const {
  if (memory_) {
    // A folder of the memory files is the folder part of some file's name.
    const std::string prefix = path.empty() ? std::string() : path + "/";
    auto it = memory_->files.lower_bound(prefix);
    return it != memory_->files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
  }
  std::error_code ec;
  return std::filesystem::is_directory(path.empty() ? std::string(".") : path, ec);
}

void FileSystem::list(const std::string& folder, std::vector<FolderEntry>& entries) const {
  entries.clear();
  if (memory_) {
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    for (auto it = memory_->files.lower_bound(prefix);
         it != memory_->files.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      const std::string rest = it->first.substr(prefix.size());
      const std::size_t slash = rest.find('/');
      FolderEntry e{rest.substr(0, slash), slash != std::string::npos};
      if (entries.empty() || entries.back().name != e.name) entries.push_back(std::move(e));
    }
    return;
  }
  std::error_code ec;
  std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    entries.push_back({it->path().filename().string(), it->is_directory(kind)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

std::string FileSystem::resolveInput(std::string_view nameField) const {
  std::string name = nameOf(nameField);
  if (exists(name)) return name;
  return upperCase(name);
}

namespace {

// The temporary files of outputs not yet in place, for the signal handler. A handler can
// reach no object of a run, so this table is the process's own: each slot holds the path of
// a temporary file (the string of its PendingOutput, unchanged while it is there) or null.
constexpr int kCleanupSlots = 64;
std::atomic<const char*> cleanupPaths[kCleanupSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);
std::atomic<unsigned> temporaryCount{0};  // makes each temporary file's name new

// -1 when every slot is taken (the file is then only removed when the run ends).
int takeCleanupSlot(const char* path) {
  for (int i = 0; i < kCleanupSlots; ++i) {
    const char* none = nullptr;
    if (cleanupPaths[i].compare_exchange_strong(none, path)) return i;
  }
  return -1;
}

void releaseCleanupSlot(int& slot) {
  if (slot >= 0) cleanupPaths[slot].store(nullptr);
  slot = -1;
}

// Only async-signal-safe calls: unlink, signal, raise. The signal is blocked while its
// handler runs, so the raised one ends the process as soon as the handler returns.
void removeTemporaryOutputs(int sig) {
  const int saved = errno;
  for (std::atomic<const char*>& slot : cleanupPaths)
    if (const char* path = slot.load()) ::unlink(path);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  errno = saved;
}

// The file a name leads to: its symbolic links followed (a link's relative target counts from
// the link's folder). Empty for a name that leads into a loop of links (as the system counts
// one: more than 40 of them).
std::string followLinks(std::string path) {
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof to) return path;
    std::string next(to, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = std::move(next);
  }
  return std::string();
}

// The folder part of a path ("" for a name in the current folder) and its last component.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string lastComponent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new file beside `target` that no one else uses, opened for writing; -1 on failure.
int makeTemporary(const std::string& target, std::string& temp) {
  const std::string folder = folderOf(target);
  const std::string base = lastComponent(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tag(1, '.');
    tag.append(std::to_string(::getpid())).append(1, '-');
    tag.append(std::to_string(temporaryCount.fetch_add(1))).append(".tmp");
    temp.assign(folder).append(1, '.').append(base).append(tag);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENAMETOOLONG) {  // a long name: a short one in the same folder
      temp.assign(folder).append(".quillmap").append(tag);
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

void removeTemporaryOutputsOnSignals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT}) {
    struct sigaction was {};
    if (::sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = removeTemporaryOutputs;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
  }
}

FileIdentity FileSystem::identityOf(const std::string& path) const {
  FileIdentity id;
  if (memory_) {
    id.exists = id.regular = true;
    id.name = std::filesystem::path(path).lexically_normal().string();
    return id;
  }
  std::string target = followLinks(path);
  if (target.empty()) target = path;  // a loop of links: no file, known by its name
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
  }
  id.name = lastComponent(target);
  const std::string folder = folderOf(target);
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) {
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
  } else {
    id.name = target;
  }
  return id;
}

void FileSystem::noteInput(const std::string& path) const {
  FileIdentity id = identityOf(path);
  for (const NotedInput& n : inputIds_)
    if (n.id == id) return;
  inputs_.push_back(path);
  inputIds_.push_back({path, std::move(id)});
}

const std::string* FileSystem::inputNamed(const FileIdentity& id) const {
  if (!id.exists || !id.regular) return nullptr;  // a device or a pipe holds nothing to lose
  for (const NotedInput& n : inputIds_)
    if (n.id == id) return &n.path;
  return nullptr;
}

FileSystem::~FileSystem() { discardOutputs(); }

PendingOutput* FileSystem::beginOutput(std::string_view name, OutputFile* writer) const {
  auto out = std::make_unique<PendingOutput>();
  out->name = name;
  out->writer = writer;
  out->owner = writer;
  if (memory_) {
    out->target = out->name;
    out->bytes = &out->contents;
    if (!holding_) {
      out->bytes = &memory_->files[out->target];
      out->bytes->clear();
    }
  } else {
    out->target = followLinks(out->name);
    if (out->target.empty()) return nullptr;  // a loop of links, as opening it would fail
    struct stat st {};
    const bool existing = ::stat(out->target.c_str(), &st) == 0;
    if (existing && !S_ISREG(st.st_mode)) {
      // A device or a pipe is written as it is; a folder fails here.
      out->stream = std::fopen(out->target.c_str(), "wb");
      if (!out->stream) return nullptr;
    } else {
      // A file its user may not write stays as it is, as when it was written over in place.
      if (existing && ::access(out->target.c_str(), W_OK) != 0) return nullptr;
      const int fd = makeTemporary(out->target, out->temp);
      if (fd < 0) return nullptr;
      if (existing) {  // the replacement keeps the file's permissions (and, where allowed, owner)
        ::fchmod(fd, st.st_mode & 07777);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
          // Not allowed (another user's file): the new one belongs to the writer.
        }
      }
      out->cleanupSlot = takeCleanupSlot(out->temp.c_str());
      out->stream = ::fdopen(fd, "wb");
      if (!out->stream) {
        ::close(fd);
        remove(*out);
        return nullptr;
      }
    }
  }
  // The same file started again by the same writer: the earlier start is given up.
  for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
    if ((*it)->owner == writer && !(*it)->writer && (*it)->target == out->target) {
      remove(**it);
      outputs_.erase(it);
      break;
    }
  }
  outputs_.push_back(std::move(out));
  return outputs_.back().get();
}

bool FileSystem::endOutput(PendingOutput& out, bool failed) const {
  out.failed = out.failed || failed;
  out.writer = nullptr;
  if (holding_) return true;
  const bool placed = !out.failed && putInPlace(out);
  if (!placed) remove(out);
  for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
    if (it->get() == &out) {
      outputs_.erase(it);
      break;
    }
  }
  return placed;
}

bool FileSystem::putInPlace(PendingOutput& out) const {
  if (memory_) {
    if (out.bytes == &out.contents) memory_->files[out.name] = std::move(out.contents);
    return true;
  }
  if (out.temp.empty()) return true;  // written directly
  bool placed = false;
#if defined(RENAME_EXCHANGE)
  // An existing file is swapped with the new one in one step, and the old contents, now under
  // the temporary name, are removed. A rename over it would do the same, but ext4 then writes
  // the new file out at once (its safeguard for files replaced by rename): 3 ms for a 6 MB
  // report. Where the swap is not supported (or there is no file yet), the rename.
  if (exchange && ::renameat2(AT_FDCWD, out.temp.c_str(), AT_FDCWD, out.target.c_str(),
                              RENAME_EXCHANGE) == 0) {
    ::unlink(out.temp.c_str());
    placed = true;
  }
#endif
  if (!placed && ::rename(out.temp.c_str(), out.target.c_str()) != 0) return false;
  releaseCleanupSlot(out.cleanupSlot);
  out.temp.clear();
  return true;
}

void FileSystem::remove(PendingOutput& out) const {
  if (out.stream) std::fclose(out.stream);
  out.stream = nullptr;
  if (!out.temp.empty()) ::unlink(out.temp.c_str());
  releaseCleanupSlot(out.cleanupSlot);
  out.temp.clear();
}

// Every writer still open is closed first (its contents are then complete).
FileSystem::Commit FileSystem::commitOutputs() {
  holding_ = true;
  for (const auto& out : outputs_)
    if (out->writer) out->writer->close();
  Commit c;
  std::vector<FileIdentity> ids;
  for (const auto& out : outputs_) {
    if (out->failed) {
      c = {Commit::Failed, out->name, {}};
      break;
    }
    FileIdentity id = identityOf(out->target);
    if (!out->temp.empty() && id.exists && !id.regular) {  // no longer a file to replace
      c = {Commit::Failed, out->name, {}};
      break;
    }
    if (const std::string* input = inputNamed(id)) {
      c = {Commit::Conflict, out->name, out->name + " is the same file as the input " + *input};
      break;
    }
    for (std::size_t j = 0; j < ids.size() && c.kind == Commit::Done; ++j)
      if ((id.regular || !id.exists) && id == ids[j])
        c = {Commit::Conflict, out->name,
             out->name + " is the same file as " + outputs_[j]->name};
    if (c.kind != Commit::Done) break;
    ids.push_back(std::move(id));
  }
  for (const auto& out : outputs_) {
    if (c.kind == Commit::Done && !putInPlace(*out)) c = {Commit::Failed, out->name, {}};
    remove(*out);
  }
  outputs_.clear();
  holding_ = false;
  return c;
}

void FileSystem::discardOutputs() {
  holding_ = true;
  for (const auto& out : outputs_)
    if (out->writer) out->writer->close();
  for (const auto& out : outputs_) remove(*out);
  outputs_.clear();
  holding_ = false;
}

unsigned long long countLineEnds(const char* bytes, std::size_t n, bool& crBefore) {
  if (n == 0) return 0;
  unsigned long long lf = 0, cr = 0, crlf = 0;
  for (std::size_t i = 0; i < n; ++i) {
    lf += bytes[i] == '\n';
    cr += bytes[i] == '\r';
  }
  for (std::size_t i = 1; i < n; ++i) crlf += bytes[i - 1] == '\r' && bytes[i] == '\n';
  if (crBefore && bytes[0] == '\n') ++crlf;
  crBefore = bytes[n - 1] == '\r';
  return lf + cr - crlf;
}

bool InputFile::open(const FileSystem& fs, std::string_view nameField) {
  return openPath(fs, fs.resolveInput(nameField));
}

bool InputFile::openPath(const FileSystem& fs, const std::string& path) {
  close();
  name_ = path;
  // Every file read is noted, so that no output of the run replaces it; one that cannot be
  // opened is named by error 013.
  auto missing = [&] {
    fs.noteMissing(name_);
    return false;
  };
  if (name_.empty()) return missing();
  if (MemoryFiles* mem = fs.memory()) {
    auto it = mem->files.find(name_);
    if (it == mem->files.end()) return missing();
    openBytes(it->second);
    openedFile(fs);
    return true;
  }
  fp_ = std::fopen(name_.c_str(), "rb");
  if (!fp_) return missing();
  regular_ = true;
#if defined(QM_POSIX_FILES)
  struct stat st {};
  if (::fstat(::fileno(fp_), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(fp_);
    fp_ = nullptr;
    return missing();
  }
  regular_ = S_ISREG(st.st_mode);
#else
  std::error_code ec;
  if (std::filesystem::is_directory(name_, ec)) {
    std::fclose(fp_);
    fp_ = nullptr;
    return missing();
  }
#endif
  buffer_.resize(kBufferSize + kPadding);
  cur_ = end_ = buffer_.data();
  buffer_[0] = '\0';
  bufferOffset_ = 0;
  open_ = true;
  ended_ = false;
  openedFile(fs);
  return true;
}

void InputFile::openedFile(const FileSystem& fs) {
  notices_ = fs.notices();
  fs.noteInput(name_);
}

void InputFile::openBytes(std::string_view bytes) {
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
  // A copy: the bytes may belong to a file that is rewritten while it is read.
  buffer_.assign(bytes.begin(), bytes.end());
  buffer_.resize(bytes.size() + kPadding);
  cur_ = buffer_.data();
  end_ = cur_ + bytes.size();
  buffer_[bytes.size()] = '\0';
  bufferOffset_ = 0;
  regular_ = true;
  open_ = true;
  ended_ = false;
}

void InputFile::close() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  open_ = false;
  ended_ = true;
  cur_ = end_ = nullptr;
  notices_ = nullptr;
  observer_ = nullptr;
  lineEndsBefore_ = 0;
  crBefore_ = false;
  strayTold_ = false;
}

// More bytes after end_, keeping those from cur_ on (moved to the front of the buffer, which
// grows when they fill it); false at the end of the file.
bool InputFile::readMore() {
  if (!fp_) return false;
  const std::size_t consumed = static_cast<std::size_t>(cur_ - buffer_.data());
  const std::size_t kept = static_cast<std::size_t>(end_ - cur_);
  if (!regular_) lineEndsBefore_ += countLineEnds(buffer_.data(), consumed, crBefore_);
  bufferOffset_ += consumed;
  if (consumed > 0) std::memmove(buffer_.data(), cur_, kept);
  if (kept + kBufferSize + kPadding > buffer_.size()) buffer_.resize(kept + kBufferSize + kPadding);
  const std::size_t n = std::fread(buffer_.data() + kept, 1, kBufferSize, fp_);
  cur_ = buffer_.data();
  end_ = cur_ + kept + n;
  buffer_[kept + n] = '\0';
  if (n > 0 && observer_) observer_->block(buffer_.data() + kept, n, bufferOffset_ + kept);
  return n > 0;
}

int InputFile::peek() {
  if (cur_ == end_ && !readMore()) return -1;
  return static_cast<unsigned char>(*cur_);
}

// Control characters that a read drops: below 0x1B, except those that end a line, end the
// data or expand (tab).
bool InputFile::isDropped(int c) {
  return c >= 0 && c < 0x1B && c != '\t' && c != '\r' && c != '\n' && c != 0x1A;
}

int InputFile::next() {
  int c = peek();
  if (c >= 0) ++cur_;
  return c;
}

bool InputFile::read(char* record, std::size_t length) {
  const char* text;
  std::size_t size;
  if (!readView(record, length, text, size)) return false;
  if (text != record) copyPadded(record, text, size, length);
  return true;
}

namespace {
// What may follow a Ctrl-Z that ends the data: more of them, line ends, dropped characters.
bool isTailByte(unsigned char c) { return c < 0x1B && c != '\t'; }
}  // namespace

// Whether the Ctrl-Z just consumed (at ctrlZ) ends the data: nothing but tail bytes follow it
// to the end of the file. Nothing is consumed; a file that is no regular file is read ahead
// into the buffer for it.
bool InputFile::dataEndsAt(const char* ctrlZ) {
  const unsigned long long at = offsetOf(ctrlZ);
  const char* p = cur_;
  for (;;) {
    while (p < end_ && isTailByte(static_cast<unsigned char>(*p))) ++p;
    if (p < end_) break;  // text follows
    if (!fp_) return true;
    if (regular_) {
      unsigned long long seen = 0;
      if (onlyTailFromOffset(offsetOf(end_), seen)) return true;
      break;
    }
    // A pipe or a device: read on, keeping what is buffered. A million tail bytes end it.
    const std::size_t done = static_cast<std::size_t>(p - cur_);
    if (offsetOf(end_) - at > kMaxDroppedRun) {
      told(offsetOf(end_) - at);
      return true;
    }
    if (!readMore()) return true;
    p = cur_ + done;
  }
  if (!strayTold_) {
    strayTold_ = true;
    if (notices_) notices_->strayControlZ(name_, lineAt(at));
  }
  return false;
}

// A regular file read from `offset` to its end (without moving the reading position): true
// when it holds tail bytes only.
bool InputFile::onlyTailFromOffset(unsigned long long offset, unsigned long long& seen) const {
#if defined(QM_POSIX_FILES)
  char block[1 << 14];
  const int fd = ::fileno(fp_);
  for (;;) {
    const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(offset + seen));
    if (n <= 0) return true;
    for (ssize_t i = 0; i < n; ++i)
      if (!isTailByte(static_cast<unsigned char>(block[i]))) return false;
    seen += static_cast<unsigned long long>(n);
  }
#else
  (void)offset;
  (void)seen;
  return true;
#endif
}

// The first Ctrl-Z is taken as a control character exactly when a byte that is no tail byte
// follows it somewhere; no later one is, when it is not.
void InputFile::tellStrayControlZNow() {
  if (!regular_ || strayTold_ || !open_) return;
  unsigned long long firstZ = 0;
  bool seenZ = false;
  const auto scan = [&](const char* bytes, std::size_t n, unsigned long long offset) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1A) {
        if (!seenZ) firstZ = offset + i;
        seenZ = true;
      } else if (seenZ && !isTailByte(c)) {
        return true;
      }
    }
    return false;
  };
  bool found = false;
  if (!fp_) {
    found = scan(buffer_.data(), static_cast<std::size_t>(end_ - buffer_.data()), 0);
  } else {
#if defined(QM_POSIX_FILES)
    char block[1 << 14];
    const int fd = ::fileno(fp_);
    for (unsigned long long at = 0; !found;) {
      const ssize_t n = ::pread(fd, block, sizeof block, static_cast<off_t>(at));
      if (n <= 0) break;
      found = scan(block, static_cast<std::size_t>(n), at);
      at += static_cast<unsigned long long>(n);
    }
#endif
  }
  if (!found) return;
  strayTold_ = true;
  if (notices_) notices_->strayControlZ(name_, lineAt(firstZ));
}

unsigned long long InputFile::lineAt(unsigned long long offset) const {
  bool cr = false;
  if (!fp_) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(offset), static_cast<std::size_t>(end_ - buffer_.data()));
    return countLineEnds(buffer_.data(), n, cr) + 1;
  }
  if (!regular_) {
    cr = crBefore_;
    const std::size_t n = offset > bufferOffset_ ? static_cast<std::size_t>(offset - bufferOffset_) : 0;
    return lineEndsBefore_ + countLineEnds(buffer_.data(), std::min<std::size_t>(n, static_cast<std::size_t>(end_ - buffer_.data())), cr) + 1;
  }
  unsigned long long ends = 0;
#if defined(QM_POSIX_FILES)
  char block[1 << 14];
  const int fd = ::fileno(fp_);
  for (unsigned long long at = 0; at < offset;) {
    const std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(sizeof block, offset - at));
    const ssize_t n = ::pread(fd, block, want, static_cast<off_t>(at));
    if (n <= 0) break;
    ends += countLineEnds(block, static_cast<std::size_t>(n), cr);
    at += static_cast<unsigned long long>(n);
  }
#endif
  return ends + 1;
}

void InputFile::told(unsigned long long dropped) {
  ended_ = true;
  if (notices_) notices_->noText(name_, dropped);
}

// Any line, character by character where it must.
bool InputFile::readLine(char* record, std::size_t length) {
  std::memset(record, ' ', length);
  std::size_t pos = 0;
  bool started = false;
  unsigned long long dropped = 0;  // control bytes since this read began
  for (;;) {
    // Ordinary characters (none below 0x1B) are copied as one run; the loop below handles
    // the one that ends the run.
    if (std::size_t run = plainRun(length - pos); run > 0) {
      std::memcpy(record + pos, cur_, run);
      cur_ += run;
      pos += run;
      started = true;
      if (pos >= length) {
        endFullRecord(false);
        return true;
      }
    }
    int c = next();
    if (c < 0) {
      ended_ = true;
      return started;
    }
    if (c == '\r') {
      if (peek() == '\n') next();
      return true;
    }
    if (c == '\n') return true;
    if (c == 0x1A && dataEndsAt(cur_ - 1)) {
      ended_ = true;
      return started;
    }
    if (c == 0x1A || isDropped(c)) {
      // A file without end (a device, a pipe) that gives nothing but control bytes.
      if (++dropped >= kMaxDroppedRun && !regular_) {
        told(dropped);
        return started;
      }
      continue;
    }
    started = true;
    if (c == '\t') {
      std::size_t to = (pos / 8 + 1) * 8;
      if (to > length) {
        to = length;
        tabOverflow_ = true;
      }
      pos = to;  // the record is already spaces
    } else {
      record[pos++] = static_cast<char>(c);
    }
    if (pos >= length) {
      endFullRecord(c == '\t');
      return true;
    }
  }
}

// The length of the run of ordinary characters at the read position, at most `limit` and
// within the buffered bytes.
std::size_t InputFile::plainRun(std::size_t limit) const {
  const char* p = cur_;
  const char* stop = cur_ + std::min<std::size_t>(limit, static_cast<std::size_t>(end_ - cur_));
  // Eight bytes at a time: a byte below 0x1B sets its high bit in (x - 0x1B..) & ~x.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  while (stop - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if (((x - kOnes * 0x1B) & ~x & kHigh) != 0) break;
    p += 8;
  }
  while (p < stop && static_cast<unsigned char>(*p) >= 0x1B) ++p;
  return static_cast<std::size_t>(p - cur_);
}

// After a full record: the line end right after it belongs to it (dropped characters in
// between do not count); anything else comes back as the next record, and when a tab
// filled the record, that text was pushed past it. (Endless dropped characters are left
// to the next read, which bounds them.)
void InputFile::endFullRecord(bool endedByTab) {
  for (unsigned long long n = 0; n < kMaxDroppedRun && isDropped(peek()); ++n) next();
  int d = peek();
  if (d == '\r') {
    next();
    if (peek() == '\n') next();
  } else if (d == '\n') {
    next();
  } else if (d >= 0 && d != 0x1A && endedByTab) {
    tabOverflow_ = true;
  }
}

bool OutputFile::open(const FileSystem& fs, std::string_view name) {
  close();
  failed_ = false;
  pending_ = 0;
  makeRoom(0);  // the block, at the first open
  output_ = fs.beginOutput(name, this);
  if (!output_) return false;
  fs_ = &fs;
  if (fs.memory()) {
    memory_ = output_->bytes;
  } else {
    fp_ = output_->stream;
    output_->stream = nullptr;
    // The block is the file's only buffer: unbuffered, the stream hands each block to the
    // system in one write, with no copy and no split at the stream's own buffer size.
    std::setvbuf(fp_, nullptr, _IONBF, 0);
  }
  open_ = true;
  return true;
}

// Bytes for a real file gather in the block and go to the stream a block at a time, so
// that a line costs no library call. Every write but the last is one whole block, so the
// file is written in equal, aligned pieces.
void OutputFile::put(std::string_view bytes) {
  if (!open_) return;
  if (memory_) {
    memory_->append(bytes);
    return;
  }
  while (!bytes.empty()) {
    if (pending_ >= kOutputBlock) writeBlock();
    const std::size_t n = std::min(bytes.size(), kOutputBlock - pending_);
    std::memcpy(block_.get() + pending_, bytes.data(), n);
    pending_ += n;
    bytes.remove_prefix(n);
  }
}

// The first kOutputBlock bytes to the stream; what a line built past the block's end left
// after them moves to the front.
void OutputFile::writeBlock() {
  if (std::fwrite(block_.get(), 1, kOutputBlock, fp_) != kOutputBlock) failed_ = true;
  pending_ -= kOutputBlock;
  std::memmove(block_.get(), block_.get() + kOutputBlock, pending_);
}

void OutputFile::flushPending() {
  if (pending_ == 0) return;
  if (std::fwrite(block_.get(), 1, pending_, fp_) != pending_) failed_ = true;
  pending_ = 0;
}

// A line's LF goes into the block at lineText(), its text after it and its CR at endLine().
// A memory file gets the whole line at endLine(), so its contents never lag behind. The
// block has room for one line beyond kOutputBlock, so a line is built whole where the
// previous one ended and the block is written once it is full.
void OutputFile::makeRoom(std::size_t room) {
  if (!block_) {  // a file never opened
    blockSize_ = kOutputBlock + kMaxLineRoom + 2;
    block_ = std::make_unique_for_overwrite<char[]>(blockSize_);  // each byte written before read
  }
  if (pending_ + room + 2 > blockSize_) {
    if (fp_ && pending_ >= kOutputBlock)
      writeBlock();
    else if (fp_)
      flushPending();
    else
      pending_ = 0;
  }
}

void OutputFile::endLineElsewhere(std::size_t length) {
  if (open_ && memory_) memory_->append(&block_[pending_], length + 2);
}

void OutputFile::writeAfterLines(std::string_view text, int lines) {
  text = trimmed(text.data(), text.size());
  // The usual line, one LF before it, goes to the block in one piece.
  if (lines == 1 && text.size() <= kMaxLineRoom) {
    std::memcpy(lineText(text.size()), text.data(), text.size());
    endLine(text.size());
    return;
  }
  for (int i = 0; i < lines; ++i) put("\n");
  put(text);
  put("\r");
}

void OutputFile::writeAfterPage(std::string_view text) {
  text = trimmed(text.data(), text.size());
  put("\f");
  put(text);
  put("\r");
}

void OutputFile::writeRaw(std::string_view bytes) { put(bytes); }

void OutputFile::flush() {
  if (!fp_) return;
  flushPending();
  if (std::fflush(fp_) != 0) failed_ = true;
}

void OutputFile::close() {
  if (fp_) {
    flushPending();
    if (std::fflush(fp_) != 0) failed_ = true;
    if (std::fclose(fp_) != 0) failed_ = true;
  }
  fp_ = nullptr;
  memory_ = nullptr;
  open_ = false;
  if (PendingOutput* out = output_) {
    output_ = nullptr;
    if (!fs_->endOutput(*out, failed_)) failed_ = true;
  }
}

}  // namespace qm
