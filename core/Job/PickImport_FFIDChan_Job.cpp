/*
 * Runs the pick import with the layout keyed on field record and channel, handing this job to the
 * reader.
 */
#include "Job/PickImport_FFIDChan_Job.h"

#include "Job/PickImportReader.h"

namespace Velmora {

PickImport_FFIDChan_Job::PickImport_FFIDChan_Job(bool flag)
    : Job_Base(flag)
{
}

PickImport_FFIDChan_Job::~PickImport_FFIDChan_Job() = default;

void PickImport_FFIDChan_Job::run()
{
    PickImportReader::run(*this, PickImportReader::Layout::FieldRecordChannel);
}

} // namespace Velmora
