#include "save/game_save_manager.h"

#include <filesystem>

#include "platform/engine.h"
#include "platform/storage.h"
#include "save/level.h"
#include "save/save_format.h"

namespace cw {

namespace {
// Far more than any record the game writes; a larger file is not a save file of ours.
constexpr size_t kMaxSaveFileBytes = 64 * 1024;
}  // namespace

std::string GameSaveManager::SaveFolder() const {
  return engine().storage().persistentDataPath() + "/game_SaveData";
}

std::string GameSaveManager::SaveFile() const {
  return engine().storage().persistentDataPath() + "/game_SaveData/inventory.txt";
}

void GameSaveManager::SaveGame() {
  Level* record = level.Get();
  if (!record) return;
  Storage& storage = engine().storage();
  if (!Storage::DirectoryExists(SaveFolder()) && !Storage::CreateDirectories(SaveFolder())) {
    engine().log().Write("save: cannot create the folder " + SaveFolder() +
                         "; progress not saved");
    return;
  }
  ProgressData data{record->levelNum, record->boomNum, record->boom2Num, record->volume};
  std::string error;
  if (!storage.Write(SaveFile(), EncodeRecordStream(ProgressToJson(data)), &error))
    engine().log().Write("save: progress not saved: " + error);
}

void GameSaveManager::LoadGame() {
  Level* record = level.Get();
  std::string path = SaveFile();
  if (!record || !Storage::FileExists(path)) return;
  std::optional<std::string> bytes = Storage::ReadFile(path, kMaxSaveFileBytes);
  ProgressData data{record->levelNum, record->boomNum, record->boom2Num, record->volume};
  std::optional<std::string> text = bytes ? DecodeRecordStream(*bytes) : std::nullopt;
  if (text && ApplyProgressJson(*text, data)) {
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

void SaveObject::Setup() { engine().KeepAlive(gameObject()); }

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
