#include "Job/PickImport_XYP_Job.h"

namespace Velmora {

PickImport_XYP_Job::PickImport_XYP_Job(bool flag)
    : Job_Base(flag)
{
}

PickImport_XYP_Job::~PickImport_XYP_Job() = default;

} // namespace Velmora
