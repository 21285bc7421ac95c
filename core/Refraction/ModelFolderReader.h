#pragma once

// What reads a model's files without opening the model: the lists of its stored columns, the views
// of its tables, its history, the statics that jobs and exports take from it. Each reading goes
// the opening's way first (ModelSaveSet::settle: a save that a killed run left committed is put in
// place, one in progress is waited for) and reads under the folder's lock, so that it meets the
// files of one save, whole, never the new run's shot columns beside the old run's station columns.

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Table;

class ModelFolderReader {
public:
    // The shot and station tables stored in the model folder ("ShotTable", "StationTable"), every
    // stored column or only those named, both read under one lock; null where the folder stores
    // no such table (nothing is made for it). False, with refusal, when the folder is missing or
    // its lock cannot be taken: nothing is read then.
    static bool tables(const std::string& modelFolder, std::shared_ptr<Table>& shots, std::shared_ptr<Table>& stations,
                       std::string& refusal, const std::vector<std::string>* columns = nullptr);
    // The names of the stored columns of both tables, in catalogue order (empty where none).
    static bool storedColumns(const std::string& modelFolder, std::vector<std::string>& shots,
                              std::vector<std::string>& stations, std::string& refusal);
    // The lines of the model's history ("History.txt"; none when it has no history), its empty
    // lines kept or left out.
    static bool history(const std::string& modelFolder, std::vector<std::string>& lines, bool keepEmpty,
                        std::string& refusal);

    static constexpr const char* ShotFolder = "ShotTable";
    static constexpr const char* StationFolder = "StationTable";
};

} // namespace Velmora
