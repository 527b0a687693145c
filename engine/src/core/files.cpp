#include "engine/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
  return std::strerror(error);
}

// Closes the descriptor when it goes out of scope unless it was closed on purpose.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool open() const { return fd_ >= 0; }
  // Closes now; the result of close(2) counts, since a delayed write error shows there.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Status write_file_atomic(const fs::path& target, std::string_view bytes) {
  fs::path temp = target;
  temp += ".tmp";
  // O_NOFOLLOW: a link in the temporary file's place is refused rather than written through.
  // Whatever is in its place when the open fails (a folder) is not ours and stays.
  Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.open()) return Status::failure("cannot create " + temp.string() + ": " + reason(errno));
  std::string failed;
  if (!write_all(fd.get(), bytes)) {
    failed = "cannot write " + temp.string() + ": " + reason(errno);
  } else if (::fsync(fd.get()) != 0) {
    failed = "cannot sync " + temp.string() + ": " + reason(errno);
  } else if (!fd.close()) {
    failed = "cannot close " + temp.string() + ": " + reason(errno);
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    failed = "cannot replace " + target.string() + ": " + reason(errno);
  }
  if (!failed.empty()) {
    ::unlink(temp.c_str());
    return Status::failure(failed);
  }
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.open() || ::fsync(dir.get()) != 0) {
    return Status::failure(target.string() +
                           " was replaced, but its folder could not be synced: " + reason(errno));
  }
  return Status::success();
}

std::variant<std::string, ReadFailure> read_file_bounded(const fs::path& path,
                                                         std::uintmax_t max_bytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused just below.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.open()) return ReadFailure::cannot_open;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return ReadFailure::cannot_open;
  if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return ReadFailure::too_large;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadFailure::cannot_open;
    }
    if (n == 0) break;
    // The file may have grown since fstat.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return ReadFailure::too_large;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace engine
