#include "Stack/Profile.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemSequence.h"

namespace Velmora {

// Defined beside the processing sequence it runs, so the profiles need not include core/Stream.
std::shared_ptr<Gather> Profile_Stack::gather(int halfWidth, std::shared_ptr<StreamItemSequence> sequence)
{
    auto stack = gather(halfWidth);
    if (!sequence || sequence->m_items.empty())
        return stack;
    return sequence->processGather(stack);
}

} // namespace Velmora
