#include "Job/Image/ImageJob_Common.h"

#include "Imaging/ImagingPrint.h"
#include "Job/Job_Base.h"
#include "Shared/Base/KeyNames.h"

namespace Velmora {

void imageJob_refuse(Job_Base& job, const std::string& label, const std::string& reason)
{
    imaging_print(label, " ", reason);
    job.status_SetMap(Job_Strings::Result, Job_Strings::Failed);
    job.status_AddComment(reason);
}

} // namespace Velmora
