/*
 * Runs one input gather through an optional sequence, whole or split by a header value, and leaves
 * the result in m_output or m_outputs.
 */
#include "Job/StreamRunnerThread.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Stream/StreamItemSequence.h"

namespace Velmora {

StreamRunnerThread::StreamRunnerThread()
    : m_input(Gather::instance())
{
}

void StreamRunnerThread::run()
{
    m_outputs.clear();
    // After a split run m_output stays this empty gather, so callers read m_outputs instead.
    m_output = Gather::instance();
    if (!m_input || m_input->traceCount() <= 0) {
        m_output = m_input ? m_input->clone() : Gather::instance();
        return;
    }
    // Without a sequence a gather passes unchanged.
    auto process = [this](const std::shared_ptr<Gather>& gather) {
        return m_sequence ? m_sequence->processGather(gather) : gather;
    };
    // Mode 1 without the header column falls through to whole-gather processing.
    if (m_mode == 1 && m_input->m_dictionary->exists(m_headerTable, m_headerColumn)) {
        // Passing v as both ends of the range selects exactly one header value.
        for (int64_t v : Tools_Gather::uniqueHeaderList(m_input, m_headerTable, m_headerColumn))
            m_outputs.push_back(process(m_input->clone_filter_int64(m_headerTable, m_headerColumn, v, v, true)));
        return;
    }
    m_output = process(m_input);
}

} // namespace Velmora
