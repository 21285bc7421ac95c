#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Buffer;
class DataStore;

// Store keys and type values of an uphole location.
namespace Uphole_Strings {
inline const std::string UpholeType = "UpholeType";
inline const std::string UpholeType_DepthTime = "UpholeType_DepthTime";
inline const std::string UpholeType_DepthVint = "UpholeType_DepthVint";
} // namespace Uphole_Strings

// One borehole of an uphole survey: its map position and its samples (depth, measured time,
// corrected time, interval velocity). Its store is its persistent form: whatever the store
// holds besides the fields read here travels with the location unchanged.
class UpholeSurvey_Location {
public:
    // Reads a location record at the cursor; a wrong magic or version gives an empty location.
    explicit UpholeSurvey_Location(const std::shared_ptr<Buffer>& buffer);
    ~UpholeSurvey_Location();

    void serialize(const std::shared_ptr<Buffer>& buffer);

    double m_x = 0.0;
    double m_y = 0.0;
    double m_offset = 0.0;
    std::string m_name;
    bool m_isDepthTime = false;
    bool m_isDepthVint = false;
    std::vector<double> m_time_measured;
    std::vector<double> m_time_corrected;
    std::vector<double> m_depth;
    std::vector<double> m_input_vint;
    std::shared_ptr<DataStore> m_store;
    double m_compRange = 0.0;
    int32_t m_compCount = 0;
    std::shared_ptr<Array_Double_1D> m_compDepth;
    std::shared_ptr<Array_Double_1D> m_compTime;
    std::shared_ptr<Array_Double_1D> m_compVel;

    static constexpr int32_t Magic = 2666801;
    static constexpr int32_t Version = 1001;
};

// A named set of upholes of a project, kept in its own folder under "UpholeSurveys" with a
// "Description.file" store and the survey record "data".
class UpholeSurvey {
public:
    // Opens the survey folder of the project, creating it and its description when missing.
    UpholeSurvey(const std::string& projectPath, const std::string& name);
    // A survey from its record alone: no folder.
    explicit UpholeSurvey(const std::shared_ptr<Buffer>& buffer);
    ~UpholeSurvey();

    void unserialize(const std::shared_ptr<Buffer>& buffer);
    void serialize(const std::shared_ptr<Buffer>& buffer);

    std::string m_name;
    std::string m_folder;
    std::string m_projectPath;
    std::string m_dataFile;
    std::string m_descriptionFile;
    std::shared_ptr<DataStore> m_description;
    std::vector<std::shared_ptr<UpholeSurvey_Location>> m_locations;
    std::shared_ptr<UpholeSurvey_Location> m_selected;

    static constexpr int32_t Magic = 37366451;
    static constexpr int32_t Version = 1000;
};

} // namespace Velmora
