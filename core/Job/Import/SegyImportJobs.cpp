/*
 * Defines the constructors and destructors of three import jobs; each constructor only hands its
 * flag to Job_Base, and the destructors are defaulted.
 */
#include "Job/Import/SegyImportJobs.h"

#include "Job/Import/SegyImportSorted_TempGeom.h"

namespace Velmora {

SegyImportJob::SegyImportJob(bool flag)
    : Job_Base(flag)
{
}
SegyImportJob::~SegyImportJob() = default;

SegyImportJob_Child::SegyImportJob_Child(bool flag)
    : Job_Base(flag)
{
}
SegyImportJob_Child::~SegyImportJob_Child() = default;

SegyImportSorted::SegyImportSorted(bool flag)
    : Job_Base(flag)
{
}
SegyImportSorted::~SegyImportSorted() = default;

} // namespace Velmora
