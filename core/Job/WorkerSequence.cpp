/*
 * Builds a processing sequence for one caller, either from a stored buffer or empty, and sets its
 * batch mode last in both cases.
 */
#include "Job/WorkerSequence.h"

#include "Shared/Base/Buffer.h"
#include "Stream/StreamItemSequence.h"

namespace Velmora {

std::shared_ptr<StreamItemSequence> workerSequence(const std::shared_ptr<StreamSharedData>& shared,
                                                   const std::shared_ptr<Buffer>& stored, bool batchMode)
{
    std::shared_ptr<StreamItemSequence> sequence;
    if (stored) {
        // The cursor belongs to the caller's buffer, so two calls on the same buffer must not
        // overlap.
        stored->m_position = 0;
        sequence = std::make_shared<StreamItemSequence>(shared, stored);
    } else {
        sequence = std::make_shared<StreamItemSequence>();
    }
    sequence->m_batchMode = batchMode;
    return sequence;
}

} // namespace Velmora
