/*
 * Ends the job through the shared refusal helper with a fixed reason, without reading any options
 * or data.
 */
#include "Job/SWI/SWI_ComputeDispersionCurves.h"

#include "Job/Image/ImageJob_Common.h"

namespace Velmora {

SWI_ComputeDispersionCurves::SWI_ComputeDispersionCurves(bool flag)
    : Job_Base(flag)
{
}

SWI_ComputeDispersionCurves::~SWI_ComputeDispersionCurves() = default;

std::string SWI_ComputeDispersionCurves::processDescription()
{
    return "Dispersion curves";
}

// The same constant serves as the reason wherever it is needed, so its wording stays in one place.
void SWI_ComputeDispersionCurves::run()
{
    imageJob_refuse(*this, "SWI_ComputeDispersionCurves::run()", NotAvailable);
}

} // namespace Velmora
