/*
 * Writes shot.dat, rec.dat and pick.dat into one folder. The two geometry files are filled through
 * the table of an ImportBinary_TC and saved in its serialized form, while the picks go out as raw
 * 12-byte records. Nothing but the numbering ties them together: geometry rows get IDs from 1 up,
 * and each pick names its shot and station by such a number.
 */
#pragma once

// A binary geometry folder for the job benchmarks: shots along x every 25 m on line 1, stations
// every 25 m on line 2, each shot picked on `perShot` consecutive stations.

#include "Job/Import/ImportBinary_TC.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace QuandorBench {

inline void saveBinaryGeometry(const std::string& path, const std::string& name, int count, double y)
{
    using namespace Velmora;
    ImportBinary_TC tc(name);
    Table& t = *tc.m_table;
    for (int k = 0; k < count; ++k) {
        const auto r = static_cast<size_t>(t.row_add());
        t.putInt32(r, static_cast<size_t>(tc.m_colID), k + 1);
        t.putInt32(r, static_cast<size_t>(tc.m_colLineNumber), name == "Shot" ? 1 : 2);
        t.putInt32(r, static_cast<size_t>(tc.m_colPointNumber), k + 1);
        t.putDouble(r, static_cast<size_t>(tc.m_colEasting), 25.0 * k);
        t.putDouble(r, static_cast<size_t>(tc.m_colNorthing), y);
    }
    QuandorFileSystem::singleton().buffer_save(path, tc.serialize1(), true);
}

inline bool writeBinaryFolder(const std::string& folder, int shots, int stations, int perShot)
{
    std::filesystem::create_directories(folder);
    saveBinaryGeometry(folder + "/shot.dat", "Shot", shots, 0);
    saveBinaryGeometry(folder + "/rec.dat", "Station", stations, 100);
    FILE* out = std::fopen((folder + "/pick.dat").c_str(), "wb");
    if (!out)
        return false;
    std::vector<unsigned char> record(12);
    for (int32_t s = 1; s <= shots; ++s)
        for (int32_t k = 0; k < perShot; ++k) {
            // The modulo wraps past the last station, keeping the number in 1 to stations. With
            // 2000 stations, shot 1999 starts at station 2000 and goes on with station 1.
            const int32_t station = 1 + (s + k) % stations;
            const float time = 10.0f + static_cast<float>(k);
            std::memcpy(record.data(), &s, 4);
            std::memcpy(record.data() + 4, &station, 4);
            std::memcpy(record.data() + 8, &time, 4);
            std::fwrite(record.data(), 1, 12, out);
        }
    return std::fclose(out) == 0;
}

} // namespace QuandorBench
