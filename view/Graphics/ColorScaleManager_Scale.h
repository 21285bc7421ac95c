#pragma once

// One colour-scale file: line 1 the scale's name, then "percent,red,green,blue" lines. Usable
// when the name is not empty and at least two point lines were read.

#include <QString>

#include <memory>
#include <vector>

namespace Velmora {

class ColorScaleManager_Entry;
class Painter_ColorArray;

class ColorScaleManager_Scale {
public:
    explicit ColorScaleManager_Scale(const QString& path);

    std::shared_ptr<Painter_ColorArray> colorArray();

    bool m_valid = false;
    QString m_fileName;
    QString m_description;
    std::vector<std::shared_ptr<ColorScaleManager_Entry>> m_entries;
};

} // namespace Velmora
