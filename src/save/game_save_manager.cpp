/*
 * Moves the progress record between the Level component and the save file. Saving copies the
 * fields into a ProgressData, turns it into JSON, wraps that in a record stream and hands the
 * bytes to Storage; loading runs the same steps backwards. Bytes that Storage still holds after a
 * failed write take precedence over the file. The free functions work on paths and plain data, so
 * they need no component, while GameSaveManager supplies the engine's storage and log.
 */
#include "save/game_save_manager.h"

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/json_read.h"
#include "platform/log.h"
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

// Unwraps the file in stages: bytes, record stream, JSON object. The first stage that fails ends
// the read, and data is written only in the last one, so a failure leaves it untouched. Refused
// members and unknown ones go into one joined text, yet the result is still true.
bool ReadProgressFile(const std::string& path, ProgressData& data, std::string* problem) {
  auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    return false;
  };
  if (problem) problem->clear();
  if (!Storage::FileExists(path)) return fail("");
  std::optional<std::string> bytes = Storage::ReadFile(path, kMaxSaveFileBytes);
  if (!bytes) return fail("cannot be read, or is larger than any save file");
  std::optional<std::string> text = DecodeRecordStream(*bytes);
  if (!text) return fail("is not a record stream holding one string");
  std::vector<std::string> bad;
  if (!ApplyProgressJson(*text, data, &bad)) return fail("does not hold a JSON object");
  // The file's format has room for the record's four members only: what a later version added
  // would be lost at the next save, so the file is kept aside for it.
  for (const std::string& name : UnknownProgressMembers(*text))
    bad.push_back(JsonSnippet(nlohmann::json(name)) + " is not a member this version knows");
  std::string joined;
  for (const std::string& b : bad) joined += (joined.empty() ? "" : "; ") + b;
  if (problem) *problem = joined;
  return true;
}

bool LoadProgressFile(const std::string& path, ProgressData& data, Log& log) {
  std::string problem;
  bool read = ReadProgressFile(path, data, &problem);
  // An empty problem has two meanings, told apart by the result: no file (false) or a file used in
  // full (true). Neither needs a copy or a log line.
  if (problem.empty()) return read;
  std::string aside;
  bool kept = Storage::KeepAside(path, &aside);
  log.Write(
      "save: " + path +
      (read ? " has members that cannot be used: " + problem + "; those fields keep their values"
            : " " + problem + "; progress left as it was") +
      (kept ? "; the file is kept as " + aside : "; it could not be kept aside"));
  return read;
}

bool WriteProgressFile(Storage& storage, const ProgressData& data, std::string* error) {
  return storage.Write(SaveFileOf(storage.persistentDataPath()),
                       EncodeRecordStream(ProgressToJson(data)), error);
}

// The first name is also spelled out in SaveFolderOf and SaveFileOf. Change them together, or
// StartGameStorage would tidy a folder that saves no longer go to.
std::vector<std::string> GameDataFolders() {
  return {"game_SaveData", "replays"};
}

void StartGameStorage(Storage& storage, Log& log) {
  storage.Start(&log, GameDataFolders());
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
  if (!record) return;
  // Starts from the record's present values, so a member that is absent or refused copies back
  // what was there. A file holding only levelNum 7 changes the level and leaves both bomb counts
  // and the volume alone.
  ProgressData data{record->levelNum, record->boomNum, record->boom2Num, record->volume};
  // Progress that could not be written yet is newer than the file: the session keeps it.
  if (const std::string* unsaved = engine().storage().Unsaved(SaveFile())) {
    std::optional<std::string> text = DecodeRecordStream(*unsaved);
    if (!text || !ApplyProgressJson(*text, data)) return;
  } else if (!LoadProgressFile(SaveFile(), data, engine().log())) {
    return;
  }
  record->levelNum = data.levelNum;
  record->boomNum = data.boomNum;
  record->boom2Num = data.boom2Num;
  record->volume = data.volume;
}

void SaveObject::Setup() {
  engine().KeepAlive(gameObject());
}

Ref<PersistentObject> PersistentObject::instance;

// The static Ref is shared by all copies. Whichever runs Setup first claims it and is kept alive;
// one that finds it taken destroys its own object.
void PersistentObject::Setup() {
  if (!instance) {
    instance = this;
    engine().KeepAlive(gameObject());
  } else {
    engine().Destroy(gameObject());
  }
}

}  // namespace cw
