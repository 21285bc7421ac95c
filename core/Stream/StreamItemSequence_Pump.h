#pragma once

#include <memory>

namespace Velmora {

class Gather;
class StreamItem;

// One stage of a sequence's pipelined run: the sequence's own item, the gather it works on in
// the current step and its result of the last step.
class StreamItemSequence_Pump {
public:
    explicit StreamItemSequence_Pump(std::shared_ptr<StreamItem> item);
    ~StreamItemSequence_Pump();

    // The item's process on the input, or an empty output when the stage is idle.
    void process();

    std::shared_ptr<StreamItem> m_item;
    std::shared_ptr<Gather> m_input;
    std::shared_ptr<Gather> m_output;
};

} // namespace Velmora
