// The save manager writes the progress record to the save file in the persistent data folder
// and reads it back. The file is replaced atomically, so a crash during a save never loses the
// progress; a file that cannot be read leaves the record as it is (and is kept aside).
#pragma once

#include <string>

#include "platform/object.h"
#include "save/save_format.h"

namespace cw {

class Level;
class Storage;

// The save folder and file of a persistent data folder.
std::string SaveFolderOf(const std::string& dataDir);
std::string SaveFileOf(const std::string& dataDir);
// Reads the save file at `path` over `data`; false (data untouched) when there is no readable
// save file there.
bool ReadProgressFile(const std::string& path, ProgressData& data);
// Writes `data` as the save file of `storage`'s data folder, creating the folder; false with
// `error` set when it could not be written.
bool WriteProgressFile(Storage& storage, const ProgressData& data, std::string* error);

class GameSaveManager : public Component {
 public:
  Ref<Level> level;  // the record that is saved and loaded

  // Writes the record; a failure is logged and the old file stays.
  void SaveGame();
  // Reads the record from the save file; no file or a bad file leaves it unchanged.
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
