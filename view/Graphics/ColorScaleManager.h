#pragma once

// The process-wide list of named colour scales read from the folder "ColorScales" under the data
// root, one scale per file; it builds a colour table for a chosen name and writes the built-in
// scale files, each replaced atomically so a process starting beside it reads a whole file.

#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora {

class ColorScaleManager_Scale;
class Painter_ColorArray;

class ColorScaleManager {
public:
    static ColorScaleManager& singleton();

    void loadColorScales();
    QStringList descriptionList() const;
    std::shared_ptr<Painter_ColorArray> colorArray(const QString& name);

    void generate_defaults();
    void generate_contours();
    void generateContour(const std::string& name, int width, int repeats);
    void save_default(const std::string& name, std::vector<std::string>& lines);

    std::vector<std::shared_ptr<ColorScaleManager_Scale>> m_scales;

private:
    ColorScaleManager();
    static std::string folder();
    static void write(const std::string& name, const std::string& text);

    std::set<QString> m_reported; // unknown names already reported
};

} // namespace Velmora
