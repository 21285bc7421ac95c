#pragma once

// The image project manager for one image project under a data path. Not built yet: it shows
// which project it was opened for.

#include <QSplitter>

#include <string>

namespace Velmora {

class ImageProjectManagerWidget : public QSplitter {
    Q_OBJECT
public:
    ImageProjectManagerWidget(const std::string& dataPath, const std::string& imageName);

    std::string m_dataPath;
    std::string m_imageName;
};

} // namespace Velmora
