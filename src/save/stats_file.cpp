#include "save/stats_file.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/storage.h"
#include "save/game_save_manager.h"

namespace cw {

namespace {

// Far more than any records file the game writes; a larger file is not one of ours.
constexpr size_t kMaxStatsFileBytes = 64 * 1024;

template <class T>
struct Member {
  const char* name;
  T PlayerRecords::*field;
};

const Member<int64_t> kCounts[] = {{"gamesPlayed", &PlayerRecords::gamesPlayed},
                                   {"levelsWon", &PlayerRecords::levelsWon},
                                   {"piecesPlaced", &PlayerRecords::piecesPlaced},
                                   {"rowsCleared", &PlayerRecords::rowsCleared},
                                   {"bombsUsed", &PlayerRecords::bombsUsed}};
const Member<int32_t> kBests[] = {{"bestLevel", &PlayerRecords::bestLevel},
                                  {"bestScore", &PlayerRecords::bestScore},
                                  {"bestRows", &PlayerRecords::bestRows},
                                  {"bestCombo", &PlayerRecords::bestCombo}};

// A whole number from 0 to `max`, or nothing.
bool ReadCount(const nlohmann::json& value, long long max, long long& out) {
  if (value.is_number_unsigned()) {
    auto v = value.get<unsigned long long>();
    if (v > static_cast<unsigned long long>(max)) return false;
    out = static_cast<long long>(v);
    return true;
  }
  if (!value.is_number_integer()) return false;
  auto v = value.get<long long>();
  if (v < 0 || v > max) return false;
  out = v;
  return true;
}

// Keeps a copy of `path` beside it without overwriting an earlier copy that differs.
std::string KeepAside(const std::string& path) {
  std::optional<std::string> bytes = Storage::ReadFile(path, kMaxStatsFileBytes * 16);
  for (int n = 1; n < 100; ++n) {
    std::string aside = path + ".unreadable" + (n == 1 ? "" : "-" + std::to_string(n));
    if (Storage::FileExists(aside)) {
      if (bytes && Storage::ReadFile(aside, kMaxStatsFileBytes * 16) == bytes) return aside;
      continue;
    }
    if (bytes && Storage::WriteFileAtomic(aside, *bytes)) return aside;
    return "";
  }
  return "";
}

}  // namespace

std::string StatsFileOf(const std::string& dataDir) {
  return SaveFolderOf(dataDir) + "/stats.json";
}

std::string RecordsToJson(const PlayerRecords& records) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["version"] = 1;
  for (const auto& m : kCounts) j[m.name] = records.*m.field;
  for (const auto& m : kBests) j[m.name] = records.*m.field;
  return j.dump(2) + "\n";
}

RecordsRead RecordsFromJson(const std::string& text) {
  RecordsRead out;
  out.found = true;
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    out.problems.push_back("it is not a JSON object");
    return out;
  }
  auto read = [&](const char* name, long long max, auto& field) {
    auto it = j.find(name);
    if (it == j.end()) return;
    long long v = 0;
    if (ReadCount(*it, max, v))
      field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    else
      out.problems.push_back(std::string("\"") + name + "\" is not a whole number from 0 to " +
                             std::to_string(max) + ": " + it->dump());
  };
  for (const auto& m : kCounts)
    read(m.name, std::numeric_limits<int64_t>::max(), out.records.*m.field);
  for (const auto& m : kBests)
    read(m.name, std::numeric_limits<int32_t>::max(), out.records.*m.field);
  return out;
}

RecordsRead ReadRecordsFile(const std::string& path, std::string* aside) {
  if (!Storage::FileExists(path)) return {};
  std::optional<std::string> text = Storage::ReadFile(path, kMaxStatsFileBytes);
  RecordsRead out;
  if (text) {
    out = RecordsFromJson(*text);
  } else {
    out.found = true;
    out.problems.push_back("it cannot be read, or it is larger than " +
                           std::to_string(kMaxStatsFileBytes) + " bytes");
  }
  if (!out.problems.empty()) {
    std::string copy = KeepAside(path);
    if (aside) *aside = copy;
  }
  return out;
}

bool WriteRecordsFile(Storage& storage, const PlayerRecords& records, std::string* error) {
  std::string folder = SaveFolderOf(storage.persistentDataPath());
  if (!Storage::DirectoryExists(folder) && !Storage::CreateDirectories(folder)) {
    if (error) *error = "cannot create the folder " + folder;
    return false;
  }
  return storage.Write(StatsFileOf(storage.persistentDataPath()), RecordsToJson(records), error);
}

}  // namespace cw
