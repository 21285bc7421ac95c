/*
 * Passes the constructor flag to Job_Base and adds no state.
 */
#include "Job/Import/ProjectMergeJob_Datasets.h"

namespace Velmora {

ProjectMergeJob_Datasets::ProjectMergeJob_Datasets(bool flag)
    : Job_Base(flag)
{
}

} // namespace Velmora
