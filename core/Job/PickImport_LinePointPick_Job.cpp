/*
 * Runs the pick import with the line and point layout, handing this job to the reader for the
 * whole run.
 */
#include "Job/PickImport_LinePointPick_Job.h"

#include "Job/PickImportReader.h"

namespace Velmora {

PickImport_LinePointPick_Job::PickImport_LinePointPick_Job(bool flag)
    : Job_Base(flag)
{
}

PickImport_LinePointPick_Job::~PickImport_LinePointPick_Job() = default;

void PickImport_LinePointPick_Job::run()
{
    PickImportReader::run(*this, PickImportReader::Layout::LinePoints);
}

} // namespace Velmora
