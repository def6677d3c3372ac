// OutputFile: an output written in whole blocks, held by the file system until the run ends.
#include "runtime/files.h"

#include <cstdint>
#include <cstring>

#include "runtime/bytes.h"

namespace qm {

namespace {
constexpr std::size_t kOutputBlock = 1 << 18;
}  // namespace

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

