#pragma once

// What an AANS model holds in memory, as bytes: the record of every 3-D array, the values of every
// grid and the history lines, by name. Two equal maps: the model is byte for byte the same.
// Header-only: the test executables link the data library.

#include "AANS/AANS_Model.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <map>
#include <string>

namespace QuandorTest {

inline std::map<std::string, std::string> aansContents(Velmora::AANS_Model& m)
{
    std::map<std::string, std::string> all;
    for (const auto& [name, array] : m.m_threeD) {
        auto buffer = Velmora::Buffer::instance(1000);
        array->serialize(buffer);
        all["3D " + name] = std::string(reinterpret_cast<const char*>(buffer->m_array), buffer->m_position);
    }
    for (const auto& [name, grid] : m.m_grids) {
        std::string bytes;
        for (int i = 0; i < grid->m_length1; ++i)
            bytes.append(reinterpret_cast<const char*>(grid->m_data[i]), sizeof(float) * grid->m_length2);
        all["2D " + name] = bytes;
    }
    for (const std::string& line : m.m_history)
        all["history"] += line + "\n";
    return all;
}

} // namespace QuandorTest
