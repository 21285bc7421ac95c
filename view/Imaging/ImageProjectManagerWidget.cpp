#include "Imaging/ImageProjectManagerWidget.h"

#include "Shared/PlaceholderContent.h"

namespace Velmora {

ImageProjectManagerWidget::ImageProjectManagerWidget(const std::string& dataPath, const std::string& imageName)
    : QSplitter(nullptr)
    , m_dataPath(dataPath)
    , m_imageName(imageName)
{
    addWidget(placeholderContent("Image project manager",
        {{"QuandorPath", QString::fromStdString(dataPath)}, {"Image_Name", QString::fromStdString(imageName)}}));
}

} // namespace Velmora
