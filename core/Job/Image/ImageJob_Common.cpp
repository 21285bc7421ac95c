/*
 * Reports a refused job to both the print log and the job status, and interpolates within a
 * sampled trace.
 */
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

float imageJob_sampleAt(const float* s, int32_t n, double position, bool& inside)
{
    inside = false;
    // NaN also lands here, before the integer cast; n must be at least 1.
    if (!(position > 0))
        return s[0];
    if (position >= double(n - 1))
        return s[n - 1];
    const auto i = static_cast<int32_t>(position);
    const auto f = static_cast<float>(position - double(i));
    inside = true;
    return (1 - f) * s[i] + f * s[i + 1];
}

} // namespace Velmora
