/*
 * Runs the pick import with the layout keyed on positions, handing this job to the reader.
 */
#include "Job/PickImport_XYP_Job.h"

#include "Job/PickImportReader.h"

namespace Velmora {

PickImport_XYP_Job::PickImport_XYP_Job(bool flag)
    : Job_Base(flag)
{
}

PickImport_XYP_Job::~PickImport_XYP_Job() = default;

void PickImport_XYP_Job::run()
{
    PickImportReader::run(*this, PickImportReader::Layout::Positions);
}

} // namespace Velmora
