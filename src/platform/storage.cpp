#include "platform/storage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log.h"

namespace cw {

namespace fs = std::filesystem;

Storage::Storage(std::string dataDir) : dir_(std::move(dataDir)) {
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

std::string Storage::DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::string(xdg) + "/crosswell";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.local/share/crosswell";
  return "crosswell-data";
}

bool Storage::DirectoryExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Storage::CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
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
    out.append(buf, static_cast<size_t>(in.gcount()));
    if (out.size() > maxBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return out;
}

bool Storage::WriteFileAtomic(const std::string& path, const std::string& bytes,
                              std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  fs::path target(path);
  std::string dir = target.parent_path().string();
  if (dir.empty()) dir = ".";
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create " + tmp);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = saved;
      return fail("cannot write " + tmp);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 && errno != EINVAL) {
    int saved = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("cannot flush " + tmp);
  }
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("cannot close " + tmp);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("cannot rename " + tmp + " to " + path);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool Storage::Write(const std::string& path, const std::string& bytes, std::string* error) {
  std::string why;
  if (!WriteFileAtomic(path, bytes, &why)) {
    if (error) *error = why;
    ReportWriteFailure(why);
    return false;
  }
  if (onWritten) onWritten();
  return true;
}

Prefs::Prefs(Storage& storage, Log* log, std::string fileName)
    : storage_(storage), log_(log), path_(storage.persistentDataPath() + "/" + fileName) {
  Load();
}

void Prefs::Load() {
  if (!Storage::FileExists(path_)) return;
  auto text = Storage::ReadFile(path_);
  bool ok = false;
  if (text) {
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_object()) {
      ok = true;
      for (auto& [key, value] : j.items())
        if (value.is_number_integer()) {
          auto v = value.get<long long>();
          if (v >= INT32_MIN && v <= INT32_MAX) values_[key] = static_cast<int>(v);
        }
    }
  }
  if (!ok) {
    std::string aside = path_ + ".unreadable";
    std::error_code ec;
    fs::copy_file(path_, aside, fs::copy_options::overwrite_existing, ec);
    if (log_)
      log_->Write("preferences: " + path_ + " is not a readable preferences file; kept as " +
                  aside + ", starting with empty preferences");
  }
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
  if (!storage_.Write(path_, j.dump() + "\n", &error)) {
    if (log_) log_->Write("preferences: not saved: " + error);
    return false;
  }
  return true;
}

}  // namespace cw
