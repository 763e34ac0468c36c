#include "save/game_save_manager.h"

#include <filesystem>

#include "platform/engine.h"
#include "platform/storage.h"
#include "save/level.h"

namespace cw {

namespace {
// Far more than any record the game writes; a larger file is not a save file of ours.
constexpr size_t kMaxSaveFileBytes = 64 * 1024;
}  // namespace

std::string SaveFolderOf(const std::string& dataDir) {
  return dataDir + "/game_SaveData";
}

std::string SaveFileOf(const std::string& dataDir) {
  return dataDir + "/game_SaveData/inventory.txt";
}

bool ReadProgressFile(const std::string& path, ProgressData& data) {
  std::optional<std::string> bytes = Storage::ReadFile(path, kMaxSaveFileBytes);
  std::optional<std::string> text = bytes ? DecodeRecordStream(*bytes) : std::nullopt;
  return text && ApplyProgressJson(*text, data);
}

bool WriteProgressFile(Storage& storage, const ProgressData& data, std::string* error) {
  std::string folder = SaveFolderOf(storage.persistentDataPath());
  if (!Storage::DirectoryExists(folder) && !Storage::CreateDirectories(folder)) {
    if (error) *error = "cannot create the folder " + folder;
    return false;
  }
  return storage.Write(SaveFileOf(storage.persistentDataPath()),
                       EncodeRecordStream(ProgressToJson(data)), error);
}

std::string GameSaveManager::SaveFolder() const {
  return SaveFolderOf(engine().storage().persistentDataPath());
}

std::string GameSaveManager::SaveFile() const {
  return SaveFileOf(engine().storage().persistentDataPath());
}

void GameSaveManager::SaveGame() {
  Level* record = level.Get();
  if (!record) return;
  ProgressData data{record->levelNum, record->boomNum, record->boom2Num, record->volume};
  std::string error;
  if (!WriteProgressFile(engine().storage(), data, &error))
    engine().log().Write("save: progress not saved: " + error);
}

void GameSaveManager::LoadGame() {
  Level* record = level.Get();
  std::string path = SaveFile();
  if (!record || !Storage::FileExists(path)) return;
  ProgressData data{record->levelNum, record->boomNum, record->boom2Num, record->volume};
  if (ReadProgressFile(path, data)) {
    record->levelNum = data.levelNum;
    record->boomNum = data.boomNum;
    record->boom2Num = data.boom2Num;
    record->volume = data.volume;
    return;
  }
  // Keep what was there, byte for byte, before the next save replaces it.
  std::string aside = path + ".unreadable";
  std::error_code ec;
  std::filesystem::copy_file(path, aside, std::filesystem::copy_options::overwrite_existing, ec);
  engine().log().Write("save: " + path + " is not a readable save file; progress left as it was" +
                       (ec ? std::string() : "; the file is kept as " + aside));
}

void SaveObject::Setup() {
  engine().KeepAlive(gameObject());
}

Ref<PersistentObject> PersistentObject::instance;

void PersistentObject::Setup() {
  if (!instance) {
    instance = this;
    engine().KeepAlive(gameObject());
  } else {
    engine().Destroy(gameObject());
  }
}

}  // namespace cw
