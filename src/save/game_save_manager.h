// The save manager writes the progress record to the save file in the persistent data folder
// and reads it back. The file is replaced atomically, so a crash during a save never loses the
// progress; a file that cannot be read leaves the record as it is (and is kept aside).
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "save/save_format.h"

namespace cw {

class Level;
class Log;
class Storage;

// The save folder and file of a persistent data folder.
std::string SaveFolderOf(const std::string& dataDir);
std::string SaveFileOf(const std::string& dataDir);
// Reads the save file at `path` over `data`, every member that can be used (ApplyProgressJson).
// False, with `data` untouched, when there is no file or it is not a save file; `problem` then
// says why (empty when there is no file). True when it was read; `problem` then names the
// members that could not be used (empty when every member was used).
bool ReadProgressFile(const std::string& path, ProgressData& data, std::string* problem = nullptr);
// ReadProgressFile, and when the file has a problem: keeps it aside as <path>.unreadable, byte
// for byte, before anything can overwrite it, and says so in `log`. What the caller then saves
// can no longer lose the player's progress.
bool LoadProgressFile(const std::string& path, ProgressData& data, Log& log);
// Writes `data` as the save file of `storage`'s data folder, creating the folder; false with
// `error` set when it could not be written (and storage's onWriteFailed told why). The storage
// then keeps the file's bytes, and LoadGame reads them instead of the file, until writing
// works again.
bool WriteProgressFile(Storage& storage, const ProgressData& data, std::string* error);

// The folders inside the data folder that the game writes: the save folder (with the records)
// and the replays.
std::vector<std::string> GameDataFolders();
// The start of the game's storage, once, before anything reads or writes it: removes the
// temporary files that a stop between a write and its rename left in the data folder and in
// each of GameDataFolders (Storage::Start), with a log line for each one removed.
void StartGameStorage(Storage& storage, Log& log);

class GameSaveManager : public Component {
 public:
  Ref<Level> level;  // the record that is saved and loaded

  // Writes the record; a failure is logged and the old file stays.
  void SaveGame();
  // Reads the record from the save file (LoadProgressFile): no file or a bad file leaves it
  // unchanged, a bad member leaves its field unchanged, and a file with either is kept aside.
  void LoadGame();

  // The save folder and file: the data folder followed by "/game_SaveData" and
  // "/game_SaveData/inventory.txt".
  std::string SaveFolder() const;
  std::string SaveFile() const;
};

// Keeps its object across scene loads; every copy survives.
class SaveObject : public Component {
 public:
  void Setup() override;
};

// Keeps the first object that carries it across scene loads; later copies remove themselves.
class PersistentObject : public Component {
 public:
  void Setup() override;

 private:
  static Ref<PersistentObject> instance;
};

}  // namespace cw
