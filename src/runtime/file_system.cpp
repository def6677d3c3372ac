// FileSystem: names as typed, look-ups, and the outputs held until the run puts them in place.
#include "runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/bytes.h"

namespace qm {

namespace {
constexpr std::size_t kMaxNameLength = 66;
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

}  // namespace qm
