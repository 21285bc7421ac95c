#pragma once

// One worker of the profile stacks job: for each of its profiles, every bin gather prepared once
// (geometry and statics headers, offset window, polarity, processing, moveout) and summed into
// one stack without statics and one per statics version. Owns its tables and sequence.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class StreamItemSequence;
class Table;

class ProfileStack_Thread {
public:
    void run();

    // The stack name of a statics label ("NOSTATICS" for none).
    static std::string stackName(const std::string& prefix, const std::string& label);

    int32_t m_index = -9999;
    std::string m_collectionPath;
    std::string m_prefix;
    std::string m_picksPath;
    std::shared_ptr<StreamItemSequence> m_sequence;
    std::vector<std::string> m_profiles;
    double m_minOffset = 0;
    double m_maxOffset = 20000;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::map<std::string, std::string> m_legend;
};

} // namespace Velmora
