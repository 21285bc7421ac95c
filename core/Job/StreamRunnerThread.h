#pragma once

// Passes one gather through a processing sequence: whole (mode 0 and 2), or, in mode 1 with the
// split header present, one gather per distinct header value in ascending order, each result
// in m_outputs. An input without traces gives its copy as the output.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class StreamItemSequence;

class StreamRunnerThread {
public:
    StreamRunnerThread();
    void run();

    std::shared_ptr<Gather> m_input;
    std::shared_ptr<Gather> m_output;
    std::vector<std::shared_ptr<Gather>> m_outputs;
    std::shared_ptr<StreamItemSequence> m_sequence;
    int32_t m_mode = 0;
    std::string m_headerTable;
    std::string m_headerColumn;
};

} // namespace Velmora
