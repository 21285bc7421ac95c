#pragma once

// The Shot and Station tables of a merge written the way the merge builder leaves them, for the
// merge tests and benchmarks that lay out a merge folder by hand.

#include "ProgramLogic/Program_Connection_Table.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QuandorTest {

// Joins the datasets' shot and station tables, no row killed and every polarity normal, and
// saves them in merge `name` of the project (made when missing). Gives the merge's folder.
inline std::string writeMergeTables(const std::string& project, const std::string& name,
                                    const std::vector<std::string>& datasets)
{
    auto& files = Velmora::QuandorFileSystem::singleton();
    auto shots = Velmora::Table::instance("Shot"), stations = Velmora::Table::instance("Station");
    for (const auto& ds : datasets) {
        Velmora::Program_Connection_Table::instance(shots, files.table_read(ds + "/shot.bin"), 0);
        Velmora::Program_Connection_Table::instance(stations, files.table_read(ds + "/station.bin"), 0);
    }
    for (const auto& t : {shots, stations}) {
        t->column_clearint("Killed", 0);
        t->column_clearint("Polarity", 1);
    }
    std::filesystem::create_directories(project + "/Merges/" + name);
    const std::string path = Velmora::DPM::merge_path(project, name);
    Velmora::TableFileManager::instance(path + "/ShotTable", "Shot")->table_save(shots);
    Velmora::TableFileManager::instance(path + "/StationTable", "Station")->table_save(stations);
    return path;
}

} // namespace QuandorTest
