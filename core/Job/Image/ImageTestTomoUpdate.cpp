/*
 * Ends the job as failed through imageJob_refuse with the fixed NotAvailable text, without reading
 * any option or touching a project.
 */
#include "Job/Image/ImageTestTomoUpdate.h"

#include "Job/Image/ImageJob_Common.h"

namespace Velmora {

ImageTestTomoUpdate::ImageTestTomoUpdate(bool flag)
    : Job_Base(flag)
{
}

ImageTestTomoUpdate::~ImageTestTomoUpdate() = default;

std::string ImageTestTomoUpdate::processDescription()
{
    return "Test inversion";
}

void ImageTestTomoUpdate::run()
{
    imageJob_refuse(*this, "ImageTestTomoUpdate::run()", NotAvailable);
}

} // namespace Velmora
