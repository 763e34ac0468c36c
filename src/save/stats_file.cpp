/*
 * Keeps the player's records as a JSON file beside the progress file. Two tables pair each JSON
 * name with a PlayerRecords field, and reading, writing and the test for foreign members all run
 * over them. Loading takes unsaved text before the file, uses what it can and logs the rest.
 * Writing first reads the current text again, so that members under other names survive and a file
 * of another version is copied aside before it is replaced.
 */
#include "save/stats_file.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/json_read.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "save/game_save_manager.h"

namespace cw {

namespace {

// Far more than any records file the game writes; a larger file is not one of ours.
constexpr size_t kMaxStatsFileBytes = 64 * 1024;

// Pairs a JSON name with a pointer to the field it fills. A new row in a table below is enough for
// the value to be read, written and recognised by OwnMember.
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

// The records file's own members; any other is a later version's and is written back as read.
bool OwnMember(const std::string& name) {
  // The version is in neither table because it has no field in PlayerRecords. Left out here, an
  // old file's version would be copied back over the one RecordsToJson has just set.
  if (name == "version") return true;
  for (const auto& m : kCounts)
    if (name == m.name) return true;
  for (const auto& m : kBests)
    if (name == m.name) return true;
  return false;
}

// The text of the records file as this program last wrote or meant to write it.
std::optional<std::string> CurrentText(const Storage& storage, const std::string& path) {
  // Unsaved bytes are newer than the file, so they come first; merging with the file would bring
  // back older foreign members.
  if (const std::string* unsaved = storage.Unsaved(path)) return *unsaved;
  if (!Storage::FileExists(path)) return std::nullopt;
  return Storage::ReadFile(path, kMaxStatsFileBytes);
}

}  // namespace

std::string StatsFileOf(const std::string& dataDir) {
  return SaveFolderOf(dataDir) + "/stats.json";
}

std::string RecordsToJson(const PlayerRecords& records, const nlohmann::json& others) {
  // The ordered kind keeps members in the order they are added, so version leads, then the two
  // tables, then the foreign members.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["version"] = kRecordsVersion;
  for (const auto& m : kCounts) j[m.name] = records.*m.field;
  for (const auto& m : kBests) j[m.name] = records.*m.field;
  if (others.is_object())
    for (auto& [key, value] : others.items())
      if (!OwnMember(key)) j[key] = value;
  // With the replace handler, a string that is not valid UTF-8 is written with substitute
  // characters; the default handler would throw and the records would not be written.
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

RecordsRead RecordsFromJson(const std::string& text) {
  RecordsRead out;
  out.found = true;
  std::string why;
  std::optional<nlohmann::json> j = ParseJsonObject(text, &why);
  if (!j) {
    out.problems.push_back("it " + why);
    return out;
  }
  // A missing member is no problem and leaves the field at its default, as does a refused one,
  // which is also reported. The caller passes the largest value the field's type holds, so the
  // cast cannot cut anything off: for bestScore 2147483647 is taken and 2147483648 is reported.
  auto read = [&](const char* name, int64_t max, auto& field) {
    auto it = j->find(name);
    if (it == j->end()) return;
    std::optional<int64_t> v = JsonInt64(*it);
    if (v && *v >= 0 && *v <= max)
      field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
    else
      out.problems.push_back(std::string("\"") + name + "\" is not a whole number from 0 to " +
                             std::to_string(max) + ": " + JsonSnippet(*it));
  };
  for (const auto& m : kCounts)
    read(m.name, std::numeric_limits<int64_t>::max(), out.records.*m.field);
  for (const auto& m : kBests)
    read(m.name, std::numeric_limits<int32_t>::max(), out.records.*m.field);
  if (auto v = j->find("version"); v != j->end()) {
    std::optional<int64_t> version = JsonInt64(*v);
    // Set for every version other than kRecordsVersion, including a lower one or a value that is
    // not a whole number. A file without the member does not set it.
    out.laterVersion = !version || *version != kRecordsVersion;
  }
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
    std::string copy;
    // The path is emptied when the copy fails, and LoadRecords reads an empty path as "not kept
    // aside" when it words its log line.
    if (!Storage::KeepAside(path, &copy)) copy.clear();
    if (aside) *aside = copy;
  }
  return out;
}

PlayerRecords LoadRecords(const Storage& storage, Log& log) {
  const std::string path = StatsFileOf(storage.persistentDataPath());
  std::string aside;
  const std::string* unsaved = storage.Unsaved(path);
  RecordsRead read = unsaved ? RecordsFromJson(*unsaved) : ReadRecordsFile(path, &aside);
  for (const std::string& problem : read.problems) log.Write("stats: " + path + ": " + problem);
  if (!read.problems.empty())
    log.Write(aside.empty() ? "stats: the file could not be kept aside"
                            : "stats: kept as " + aside + "; what could be read stays");
  return read.records;
}

bool WriteRecordsFile(Storage& storage, const PlayerRecords& records, std::string* error) {
  const std::string path = StatsFileOf(storage.persistentDataPath());
  // What this version does not know is kept: members of other names are written back as they
  // stand, and a file of another version is kept aside whole before it is replaced.
  nlohmann::json others;
  // When there is no text, or it does not parse, others stays null; RecordsToJson then finds no
  // object in it and writes only its own members.
  if (std::optional<std::string> text = CurrentText(storage, path)) {
    if (std::optional<nlohmann::json> j = ParseJsonObject(*text)) {
      others = std::move(*j);
      auto v = others.find("version");
      // A missing version counts as the current one. One that is not a whole number gives an empty
      // optional, which differs from kRecordsVersion, so that file is kept aside too.
      std::optional<int64_t> version = v == others.end() ? kRecordsVersion : JsonInt64(*v);
      // (Text that waits unsaved is this version's own: only a file can be of another.)
      if (version != kRecordsVersion && !Storage::KeepAside(path)) {
        if (error) *error = "cannot keep " + path + " of another version aside before writing";
        return false;
      }
    }
  }
  return storage.Write(path, RecordsToJson(records, others), error);
}

}  // namespace cw
