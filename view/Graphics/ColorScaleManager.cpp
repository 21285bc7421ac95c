/*
 * Reads the scale files into m_scales, answers lookups by description from that list, and writes
 * scale files as text. Writing and reading meet only in the folder: a scale written here joins the
 * list at the next loadColorScales. The text written is what ColorScaleManager_Scale parses, a
 * name line followed by lines of position and colour.
 */
#include "Graphics/ColorScaleManager.h"

#include "Graphics/ColorScaleManager_Scale.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Utf8.h"

namespace Velmora {

namespace {
const char* kSource = "Graphics/ColorScaleManager.cpp";
}

// The instance is built on the first call, which therefore also reads the folder.
ColorScaleManager& ColorScaleManager::singleton()
{
    static ColorScaleManager instance;
    return instance;
}

ColorScaleManager::ColorScaleManager()
{
    loadColorScales();
}

std::string ColorScaleManager::folder()
{
    return QuandorAppData::singleton().path_QuandorSubPath("ColorScales");
}

// Rebuilds the list from nothing, so scales whose files are gone disappear; a file that does not
// parse into a valid scale is left out without a report.
void ColorScaleManager::loadColorScales()
{
    m_scales.clear();
    const std::string dir = folder();
    for (const std::string& name : QuandorFileSystem::singleton().files_standard(dir, "csv")) {
        // Hidden files are the temporary files of a writer that has not renamed them yet.
        if (!name.empty() && name[0] == '.')
            continue;
        auto scale = std::make_shared<ColorScaleManager_Scale>(Utf8::toQt(dir + "/" + name));
        if (scale->m_valid)
            m_scales.push_back(scale);
    }
}

QStringList ColorScaleManager::descriptionList() const
{
    QStringList out;
    for (const auto& s : m_scales)
        out << s->m_description;
    return out;
}

// Matches the name inside the file, not the file name. If two files carry the same name, the first
// one loaded wins. An unknown name still yields a table of 100 entries, so the caller has
// something to draw with.
std::shared_ptr<Painter_ColorArray> ColorScaleManager::colorArray(const QString& name)
{
    for (const auto& s : m_scales)
        if (s->m_description == name)
            return s->colorArray();
    // Reported once per name: a window asking at every repaint must not reach the report limit.
    if (m_reported.insert(name).second)
        Errors::handle("", __LINE__, kSource);
    return std::make_shared<Painter_ColorArray>(100);
}

void ColorScaleManager::write(const std::string& name, const std::string& text)
{
    auto buffer = std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    QuandorFileSystem::singleton().buffer_save_replace(folder() + "/" + name + ".csv", buffer, false);
}

// The name serves twice, as the file name and as the first line by which the scale is found.
void ColorScaleManager::save_default(const std::string& name, std::vector<std::string>& lines)
{
    std::string text = name + "\n";
    for (const std::string& l : lines)
        text += l + "\n";
    write(name, text);
}

// Writes k repeats of six colour bands, each fading to grey over w entries. With w = 10 and k = 5
// the first repeat has points at 1, 11, 12, 22 and so on to 56, 66; the next starts at 67 and the
// last ends at 330.
void ColorScaleManager::generateContour(const std::string& name, int w, int k)
{
    static const char* colours[12] = {"255,255,0", "111,111,111", "255,0,0", "111,111,111",
                                      "0,255,0",   "111,111,111", "0,255,255", "111,111,111",
                                      "0,0,255",   "111,111,111", "255,0,255", "111,111,111"};
    std::string text = name + "\n";
    for (int g = 0; g < k; ++g) {
        // Six bands of w + 1 positions make one repeat, 66 for w = 10, so repeats follow on
        // without gap or overlap.
        const int B = g * (6 * w + 6);
        for (int j = 0; j < 12; ++j) {
            // Points alternate: a band's pure colour, then its grey end w entries later.
            const int band = j / 2;
            const int percent = B + band * (w + 1) + 1 + (j % 2 == 1 ? w : 0);
            text += std::to_string(percent) + "," + colours[j] + "\n";
        }
    }
    write(name, text);
}

void ColorScaleManager::generate_contours()
{
    // The last points fall at 330 and 558, within the 1000 positions that the scale reader
    // accepts.
    generateContour("Default_Contour_10_5", 10, 5);
    generateContour("Default_Contour_30_3", 30, 3);
}

void ColorScaleManager::generate_defaults()
{
    generate_contours();
    // The last position sets the table's length: Default_Standard gives 75 entries, not 100.
    const std::vector<std::pair<std::string, std::vector<std::string>>> scales = {
        {"Default_Grey", {"1,66,66,66", "100,222,222,222"}},
        {"Default_GreyWhite", {"1,88,88,88", "100,255,255,255"}},
        {"Default_WhiteGrey", {"1,255,255,255", "100,88,88,88"}},
        {"Default_LightGrey", {"1,155,155,155", "100,222,222,222"}},
        {"Default_RedWhiteBlue", {"1,255,0,0", "50,222,255,255", "99,0,0,255"}},
        {"Default_Standard", {"1,0,0,255", "25,0,255,0", "50,255,0,0", "75,255,255,0"}},
        {"Default_WhiteGreyRedYellow", {"1,255,255,255", "25,122,122,122", "50,255,0,0", "75,255,255,0"}},
        {"Default_WhiteGreenYellowRed", {"1,255,255,255", "25,0,255,0", "50,255,255,0", "75,255,0,0"}},
        {"Brenlow", {"1,0,0,255", "25,0,255,0", "50,255,255,0", "75,255,0,0"}},
    };
    // Each pair is copied because save_default takes its lines by non-const reference and the list
    // is const.
    for (auto [name, lines] : scales)
        save_default(name, lines);
}

} // namespace Velmora
