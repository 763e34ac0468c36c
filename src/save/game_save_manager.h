// The save manager writes the progress record to the save file in the persistent data folder
// and reads it back. The file is replaced atomically, so a crash during a save never loses the
// progress; a file that cannot be read leaves the record as it is (and is kept aside).
#pragma once

#include <string>

#include "platform/object.h"

namespace cw {

class Level;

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
