#include "Job/PickImport_FFIDChan_Job.h"

namespace Velmora {

PickImport_FFIDChan_Job::PickImport_FFIDChan_Job(bool flag)
    : Job_Base(flag)
{
}

PickImport_FFIDChan_Job::~PickImport_FFIDChan_Job() = default;

void PickImport_FFIDChan_Job::run()
{
    status_SetJob("Import picks");
    status_Fail("FFID/channel pick import is not available");
}

} // namespace Velmora
