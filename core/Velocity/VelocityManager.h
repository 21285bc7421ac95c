#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class DataStore;
class PickCollection;

// A velocity analysis: a folder holding its axis ("options.ds": Time0, Digi, Count), its picks
// ("picks") and the picker window's processing stream ("stream", never touched here). Opening
// reads both files and writes only those that are missing, so a damaged file is reported and left
// as it is; saves write as asked. The folder must exist (the merge makes it).
class VelocityManager {
public:
    VelocityManager(const std::string& name, const std::string& folder);

    void saveOptions();
    void savePicks();
    void saveAll();

    std::string m_name;
    std::string m_folder;
    std::string m_optionsPath;
    std::shared_ptr<DataStore> m_options;
    std::string m_streamPath;
    std::string m_picksPath;
    std::shared_ptr<PickCollection> m_picks;
    float m_time0 = 0;
    float m_digi = 4;
    int32_t m_count = 1000;
};

} // namespace Velmora
