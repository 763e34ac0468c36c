// Storage: the persistent data folder, file helpers that never leave a half-written file
// behind, and the integer preferences store. Every write goes to a temporary file in the same
// folder, is flushed to disk, and is renamed over the old file, so a crash or power loss during
// a save leaves either the old or the new contents.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cw {

class Log;

class Storage {
 public:
  // `dataDir` is the persistent data folder; it is created when first written to.
  explicit Storage(std::string dataDir);

  // $XDG_DATA_HOME/crosswell, or ~/.local/share/crosswell, or ./crosswell-data without HOME.
  static std::string DefaultDataDir();

  // The folder's path as given, without a trailing separator.
  const std::string& persistentDataPath() const { return dir_; }

  static bool DirectoryExists(const std::string& path);
  // True when the folder exists afterwards; otherwise `error` (when given) says why.
  static bool CreateDirectories(const std::string& path, std::string* error = nullptr);
  static bool FileExists(const std::string& path);
  // The whole file, or nothing when it cannot be read or is larger than `maxBytes`.
  static std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes = 1 << 20);
  // Replaces the file's contents atomically (see above). On failure the old file is untouched,
  // and `error` (when given) says why.
  static bool WriteFileAtomic(const std::string& path, const std::string& bytes,
                              std::string* error = nullptr);

  // Keeps a copy of a file that could not be used, byte for byte and whatever its size, as
  // `<path>.unreadable`, so that the next write cannot lose what it held. An earlier copy with
  // the same bytes is kept as it is; one that differs is never replaced: the new copy then goes
  // to `<path>.unreadable-2`, `-3` and so on. The copy's path goes to `aside`; false when it
  // could not be made.
  static bool KeepAside(const std::string& path, std::string* aside = nullptr);
  // Removes the temporary files that WriteFileAtomic leaves in `folder` when the program stops
  // between writing and renaming: files named `<name>.tmp-<process id>` whose process is gone
  // (or is this one, which at start-up has no write under way). Returns the names removed.
  static std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

  // The storage's start, before anything reads or writes through it: removes the stale
  // temporaries (RemoveStaleTemporaries) in the data folder and in each of `folders`, the
  // folders inside it that the program writes (relative paths), with a log line for each file
  // removed. Only the first call does anything.
  void Start(Log* log, const std::vector<std::string>& folders);

  // Called after every successful write through this object (the web build persists its
  // virtual file system there).
  std::function<void()> onWritten;
  // Called with the reason whenever a write through this object fails, and when a backend
  // reports that its own persistence failed later (ReportWriteFailure): the game tells the
  // player that progress cannot be saved.
  std::function<void(const std::string& why)> onWriteFailed;
  // Writes atomically (WriteFileAtomic), creating the file's folder when it is missing, then
  // calls onWritten, or onWriteFailed on failure. A write that fails is not forgotten: its
  // bytes stay in memory (Unsaved) until a later write of the same file replaces them, and are
  // tried again after every write that succeeds, so what the session reached is written as
  // soon as writing works again. A writer that writes its file whole again later anyway (the
  // replays, which can be large) passes `keepIfFails` false.
  bool Write(const std::string& path, const std::string& bytes, std::string* error = nullptr,
             bool keepIfFails = true);
  // The bytes of the last write of `path` that could not be made yet, or null. Readers of the
  // program's own files look here first: it is newer than the file.
  const std::string* Unsaved(const std::string& path) const;
  // Tries the writes that failed again; true when none is left.
  bool RetryUnsaved();
  // For backends whose files reach their real store later (the browser's): that write failed.
  void ReportWriteFailure(const std::string& why) {
    if (onWriteFailed) onWriteFailed(why);
  }

 private:
  std::string dir_;
  bool started_ = false;
  std::map<std::string, std::string> unsaved_;  // by path
};

// Integer key-value preferences kept in one file of the data folder. Values change in memory
// until Save() writes them all. A file that cannot be read is kept aside under the name
// `<file>.unreadable` (never lost) and the store starts empty; a file with values that are not
// whole 32-bit numbers is kept aside the same way, and only its usable values are loaded.
class Prefs {
 public:
  Prefs(Storage& storage, Log* log, std::string fileName = "prefs.json");

  int GetInt(const std::string& key, int fallback = 0) const;
  void SetInt(const std::string& key, int value);
  bool HasKey(const std::string& key) const { return values_.contains(key); }
  void DeleteKey(const std::string& key) { values_.erase(key); }
  // Writes the store atomically; false (with a log line) when it could not be written.
  bool Save();
  const std::string& path() const { return path_; }

 private:
  void Load();
  Storage& storage_;
  Log* log_;
  std::string path_;
  std::map<std::string, int> values_;
};

}  // namespace cw
