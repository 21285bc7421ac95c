#include "Job/PickImport_LinePointPick_Job.h"

namespace Velmora {

PickImport_LinePointPick_Job::PickImport_LinePointPick_Job(bool flag)
    : Job_Base(flag)
{
}

PickImport_LinePointPick_Job::~PickImport_LinePointPick_Job() = default;

void PickImport_LinePointPick_Job::run()
{
    status_SetJob("Import picks");
    status_Fail(NotAvailable);
}

} // namespace Velmora
