// The player's records: how much has been played and the best games, kept in `stats.json`
// beside the save file (the save file itself never changes for them). The file is written
// atomically and read like every outside file: a file that cannot be read, or a member that
// cannot be used, is reported and the file is kept aside as `stats.json.unreadable` before
// anything overwrites it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cw {

class Log;
class Storage;

struct PlayerRecords {
  int64_t gamesPlayed = 0;   // games that placed at least one piece, however they ended
  int64_t levelsWon = 0;     // games that ended with a won level
  int64_t piecesPlaced = 0;  // pieces that locked into a well
  int64_t rowsCleared = 0;   // rows scored
  int64_t bombsUsed = 0;     // bombs of both kinds that went off
  int32_t bestLevel = 0;     // the highest level number reached (a won level reaches the next)
  int32_t bestScore = 0;     // the most points scored in one game
  int32_t bestRows = 0;      // the most rows scored in one game
  int32_t bestCombo = 0;     // the longest run of rows scored without a piece that scored none
  friend bool operator==(const PlayerRecords&, const PlayerRecords&) = default;
};

// The records file of a persistent data folder: beside the save file, in "/game_SaveData".
std::string StatsFileOf(const std::string& dataDir);

// The version written into the records file.
inline constexpr int kRecordsVersion = 1;

// The JSON text of the records, one member per field, in the order above, then the members of
// `others` (a JSON object, or null) that are not the records' own, as they stand.
std::string RecordsToJson(const PlayerRecords& records, const nlohmann::json& others = nullptr);

struct RecordsRead {
  PlayerRecords records;              // what could be read; zero for the rest
  bool found = false;                 // a file was there
  std::vector<std::string> problems;  // what could not be used, one line each; empty when sound
  bool laterVersion = false;          // its "version" is not this program's
};

// Reads a records text by the rules of every outside file (platform/json_read.h: a NUL byte
// refused, whole numbers however written). A text that is not a JSON object gives nothing but a
// problem; a member of the wrong type or out of range keeps its zero and names itself; members
// of other names are left alone (a later version's) and written back by WriteRecordsFile.
RecordsRead RecordsFromJson(const std::string& text);

// Reads the records file at `path`. When it cannot be read (whatever its size), or part of it
// cannot be used, the file is copied aside whole (Storage::KeepAside: `<path>.unreadable`, or
// `.unreadable-2` and so on when an earlier copy differs) and `aside` names the copy (empty when
// it could not be made), so the next save loses nothing.
RecordsRead ReadRecordsFile(const std::string& path, std::string* aside = nullptr);

// The player's records as this program last wrote or meant to write them: the text that
// `storage` could not write yet is newer than the file, else the file (ReadRecordsFile). What
// could not be used, and where the file was kept aside, is told to `log`.
PlayerRecords LoadRecords(const Storage& storage, Log& log);

// Writes the records atomically as the records file of `storage`'s data folder, creating its
// folder; false with `error` set when it could not be written (the old file stays, and the
// storage keeps the text to write when writing works again). Members of the file that this
// version does not know are written back; a file of another version is first kept aside.
bool WriteRecordsFile(Storage& storage, const PlayerRecords& records, std::string* error);

}  // namespace cw
