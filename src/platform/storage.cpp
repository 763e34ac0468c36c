/*
 * Reads and writes the program's files and keeps a map of integer preferences in one of them.
 * Writes and kept-aside copies both end in ReplaceAtomically, which takes a callback that fills
 * the temporary file, so one place holds the order of write, flush, close and rename.
 * Storage::Write adds the folder, the callbacks and the map of unsaved bytes on top; the static
 * helpers touch none of these. Prefs loads once in its constructor, changes values in memory and
 * goes through Storage::Write when saved. Start must run before other writes, since it deletes
 * temporaries that carry this process's own id.
 */
#include "platform/storage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/json_read.h"
#include "platform/log.h"

namespace cw {

namespace fs = std::filesystem;

// The size test keeps the root folder: "/" stays "/", while "data//" becomes "data".
Storage::Storage(std::string dataDir) : dir_(std::move(dataDir)) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

std::string Storage::DefaultDataDir() {
  // A relative value is passed over, as the XDG base directory rules ask, and HOME is tried next.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::string(xdg) + "/crosswell";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/crosswell";
  return "crosswell-data";
}

bool Storage::DirectoryExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a path that cannot be examined count as absent instead of
  // throwing.
  return fs::is_directory(path, ec);
}

bool Storage::CreateDirectories(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  std::error_code check;
  // The outcome is judged by what exists now, not by the call's result, so a folder that was
  // already there counts as success.
  if (fs::is_directory(path, check)) return true;
  if (error) *error = ec ? ec.message() : "a file is in the way";
  return false;
}

bool Storage::FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::optional<std::string> Storage::ReadFile(const std::string& path, size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buf[4096];
  while (in) {
    in.read(buf, sizeof buf);
    // The last read usually comes up short and sets the fail bit, yet gcount still tells how many
    // bytes arrived, so the tail is not lost.
    out.append(buf, static_cast<size_t>(in.gcount()));
    // Tested after each block, so an oversized file costs at most one block beyond the limit; a
    // file of exactly maxBytes is accepted.
    if (out.size() > maxBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return out;
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string TemporaryFor(const std::string& path) {
  // The process id keeps two running programs from writing into the same temporary, and lets
  // TemporaryOwner tell later whose it was.
  return path + std::string(kTemporaryMark) + std::to_string(::getpid());
}

// The process id of a temporary file of ours (`<name>.tmp-<id>`), or 0 for any other name.
pid_t TemporaryOwner(const std::string& name) {
  // The last mark counts: "prefs.json.tmp-1234" gives 1234, and "a.tmp-5.tmp-42" gives 42. A name
  // that starts with the mark has no file name before it and is refused.
  size_t at = name.rfind(kTemporaryMark);
  if (at == std::string::npos || at == 0) return 0;
  std::string_view digits = std::string_view(name).substr(at + kTemporaryMark.size());
  // Ten digits are enough for 2147483647 and cannot overflow the long long below.
  if (digits.empty() || digits.size() > 10) return 0;
  long long id = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    id = id * 10 + (c - '0');
  }
  // The id is later passed to kill, where zero and negative numbers mean process groups, so only
  // positive ids that fit pid_t get through.
  if (id <= 0 || id > std::numeric_limits<pid_t>::max()) return 0;
  return static_cast<pid_t>(id);
}

}  // namespace

namespace {

// True when both files can be read and hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code ec;
  // If just one size can be read, the other comes back as the largest uintmax_t and the comparison
  // fails; if neither can, ec is set.
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  char bx[4096], by[4096];
  while (x && y) {
    x.read(bx, sizeof bx);
    y.read(by, sizeof by);
    if (x.gcount() != y.gcount() || std::memcmp(bx, by, static_cast<size_t>(x.gcount())) != 0)
      return false;
  }
  // Leaving the loop is not proof of equality: both streams must have stopped at their end and not
  // on a read error.
  return !x.bad() && !y.bad() && x.eof() && y.eof();
}

// Every byte of `size` at `data` to `fd`; false with errno set.
bool WriteAll(int fd, const char* data, size_t size) {
  // One write call may take only part of the bytes, so the loop moves on by what was taken until
  // nothing is left.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Replaces `path` atomically: `fill` writes the new bytes into a temporary file beside it,
// which is flushed to the disk and renamed onto `path`, and the rename itself is made durable.
// On any failure the temporary is removed, `path` is as it was, and `error` says what failed.
bool ReplaceAtomically(const std::string& path, const std::function<bool(int fd)>& fill,
                       std::string* error) {
  const std::string tmp = TemporaryFor(path);
  auto fail = [&](const std::string& what, bool created = true) {
    // Saved first because unlink may overwrite errno, which holds the reason to report.
    const int saved = errno;
    if (created) ::unlink(tmp.c_str());
    if (error) *error = what + ": " + std::strerror(saved);
    return false;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create " + tmp, false);
  // The flush has to come before the rename, or a power loss could leave the new name on
  // incomplete data. EINVAL is let through: it means that the file does not support flushing.
  const char* failed = !fill(fd)                             ? "cannot write "
                       : ::fsync(fd) != 0 && errno != EINVAL ? "cannot flush "
                                                             : nullptr;
  if (failed) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return fail(failed + tmp);
  }
  // Closing can still report a delayed write error, so it is checked while the old file is in
  // place.
  if (::close(fd) != 0) return fail("cannot close " + tmp);
  // The temporary lies in the same folder, hence normally on the same file system, which rename
  // needs to swap the files in one step.
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename " + tmp + " to " + path);
  // The new contents are already in place here, so a folder that cannot be opened or flushed does
  // not change the result.
  std::string dir = fs::path(path).parent_path().string();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

// Copies `from` to `to` as WriteFileAtomic writes, streamed: a file of any size is copied whole.
bool CopyAtomic(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  bool ok = ReplaceAtomically(
      to,
      [in](int out) {
        char buf[1 << 16];
        for (;;) {
          ssize_t n = ::read(in, buf, sizeof buf);
          if (n < 0 && errno == EINTR) continue;
          // Zero is the end of the file and means success; a negative count is a read error and
          // makes ReplaceAtomically drop the temporary.
          if (n <= 0) return n == 0;
          if (!WriteAll(out, buf, static_cast<size_t>(n))) return false;
        }
      },
      nullptr);
  ::close(in);
  return ok;
}

}  // namespace

bool Storage::KeepAside(const std::string& path, std::string* aside) {
  // Streamed, not read into memory, so that a file of any size is kept whole.
  for (int n = 1; n < 1000; ++n) {
    std::string copy = path + ".unreadable" + (n == 1 ? "" : "-" + std::to_string(n));
    // Set before the outcome is known, so after a failure it holds the last name tried.
    if (aside) *aside = copy;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as a taken name.
    if (fs::symlink_status(copy, ec).type() != fs::file_type::not_found) {
      if (SameBytes(path, copy)) return true;
      continue;
    }
    return CopyAtomic(path, copy);
  }
  return false;
}

std::vector<std::string> Storage::RemoveStaleTemporaries(const std::string& folder) {
  std::vector<std::string> stale;
  std::error_code ec;
  const pid_t self = ::getpid();
  // Names are collected first and removed afterwards, because deleting entries during the walk
  // could affect what the iterator still returns. A missing folder sets ec and gives an empty
  // list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    pid_t owner = TemporaryOwner(name);
    std::error_code type;
    // is_regular_file follows links, so links need their own test.
    if (owner == 0 || !it->is_regular_file(type) || it->is_symlink(type)) continue;
    // A process that is gone leaves its id unknown (ESRCH); one of another user's answers EPERM
    // and is left alone, like every live one.
    if (owner == self || (::kill(owner, 0) != 0 && errno == ESRCH)) stale.push_back(name);
  }
  std::vector<std::string> removed;
  for (const std::string& name : stale) {
    std::error_code rm;
    if (fs::remove(fs::path(folder) / name, rm)) removed.push_back(name);
  }
  return removed;
}

void Storage::Start(Log* log, const std::vector<std::string>& folders) {
  if (started_) return;
  started_ = true;
  std::vector<std::string> all = {dir_};
  for (const std::string& folder : folders) all.push_back(dir_ + "/" + folder);
  for (const std::string& folder : all)
    for (const std::string& name : RemoveStaleTemporaries(folder))
      if (log)
        log->Write("storage: removed " + folder + "/" + name +
                   ", left by a program that stopped while writing");
}

bool Storage::WriteFileAtomic(const std::string& path, const std::string& bytes,
                              std::string* error) {
  return ReplaceAtomically(
      path, [&bytes](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }, error);
}

namespace {

// WriteFileAtomic, making the file's folder first when it is missing.
bool WriteWithFolder(const std::string& path, const std::string& bytes, std::string* error) {
  // A bare file name has an empty parent, meaning the working directory, and there is nothing to
  // create.
  const std::string folder = fs::path(path).parent_path().string();
  return (folder.empty() || Storage::DirectoryExists(folder) ||
          Storage::CreateDirectories(folder, error)) &&
         Storage::WriteFileAtomic(path, bytes, error);
}

}  // namespace

bool Storage::Write(const std::string& path, const std::string& bytes, std::string* error,
                    bool keepIfFails) {
  std::string why;
  if (!WriteWithFolder(path, bytes, &why)) {
    if (why.empty()) why = "cannot write " + path;
    if (error) *error = why;
    if (keepIfFails) unsaved_[path] = bytes;
    ReportWriteFailure(why);
    return false;
  }
  // Must precede RetryUnsaved, which would otherwise write the older bytes of this path over the
  // ones just saved.
  unsaved_.erase(path);
  RetryUnsaved();
  // Called after the retries, so one call also covers the older files they wrote; RetryUnsaved
  // itself calls no callback.
  if (onWritten) onWritten();
  return true;
}

// The pointer leads into the map and is good only until that path is written successfully or its
// entry is replaced.
const std::string* Storage::Unsaved(const std::string& path) const {
  auto it = unsaved_.find(path);
  return it == unsaved_.end() ? nullptr : &it->second;
}

bool Storage::RetryUnsaved() {
  // Quietly: the player has been told once that saving fails.
  for (auto it = unsaved_.begin(); it != unsaved_.end();) {
    if (WriteWithFolder(it->first, it->second, nullptr))
      it = unsaved_.erase(it);
    else
      ++it;
  }
  return unsaved_.empty();
}

Prefs::Prefs(Storage& storage, Log* log, std::string fileName)
    : storage_(storage), log_(log), path_(storage.persistentDataPath() + "/" + fileName) {
  Load();
}

void Prefs::Load() {
  // A missing file is the normal first start: the store stays empty and nothing is logged.
  if (!Storage::FileExists(path_)) return;
  std::string problem;
  std::optional<nlohmann::json> root;
  if (auto text = Storage::ReadFile(path_))
    root = ParseJsonObject(*text, &problem);
  else
    problem = "cannot be read";
  std::string bad;
  if (root)
    for (auto& [key, value] : root->items()) {
      // A value such as 1.5 or "3" is left out, so GetInt returns the caller's fallback for its
      // key.
      if (std::optional<int32_t> v = JsonInt32(value))
        values_[key] = *v;
      else
        bad += (bad.empty() ? "" : ", ") + JsonSnippet(key) + " is " + JsonSnippet(value);
    }
  if (root && bad.empty()) return;
  std::string aside;
  // Copied now because the next Save replaces the whole file with only the values that were
  // loaded.
  bool kept = Storage::KeepAside(path_, &aside);
  if (log_)
    log_->Write(
        "preferences: " + path_ +
        (root ? " has values that are not whole 32-bit numbers (" + bad + "); they are left out"
              : " " + problem +
                    ", so it is not a readable preferences file; starting "
                    "with empty preferences") +
        (kept ? "; the file is kept as " + aside : "; it could not be kept aside"));
}

int Prefs::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Prefs::SetInt(const std::string& key, int value) {
  values_[key] = value;
}

bool Prefs::Save() {
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : values_) j[k] = v;
  Storage::CreateDirectories(storage_.persistentDataPath());
  std::string error;
  // On failure values_ is unchanged and the text also stays in the storage's unsaved map, so a
  // later successful write of another file can still bring it to disk.
  if (!storage_.Write(path_, j.dump() + "\n", &error)) {
    if (log_) log_->Write("preferences: not saved: " + error);
    return false;
  }
  return true;
}

}  // namespace cw
