#include "Job/PickImport_XYP_Job.h"

namespace Velmora {

PickImport_XYP_Job::PickImport_XYP_Job(bool flag)
    : Job_Base(flag)
{
}

PickImport_XYP_Job::~PickImport_XYP_Job() = default;

void PickImport_XYP_Job::run()
{
    status_SetJob("Import picks");
    status_Fail(NotAvailable);
}

} // namespace Velmora
