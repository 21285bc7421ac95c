/*
 * Runs one step of a stage by passing its input through its item; an idle stage drops its old
 * output, so no result is delivered twice.
 */
#include "Stream/StreamItemSequence_Pump.h"

#include "Gather/Gather.h"
#include "Stream/StreamItem.h"

#include <utility>

namespace Velmora {

StreamItemSequence_Pump::StreamItemSequence_Pump(std::shared_ptr<StreamItem> item) : m_item(std::move(item))
{
}

StreamItemSequence_Pump::~StreamItemSequence_Pump() = default;

void StreamItemSequence_Pump::process()
{
    if (m_input)
        m_output = m_item->process(m_input);
    else
        m_output.reset();
}

} // namespace Velmora
