#pragma once

// The names in several scripts that the window tests make folders, merges, models, surveys and
// projects of: each with its bytes on disk (UTF-8, spelt out byte by byte) and the text a window
// must show (a UTF-16 literal), so that neither side is computed by the conversion under test.
// Also the Latin-1 misreading of a name, which a window that decoded names as Latin-1 and encoded
// them back as UTF-8 would have opened instead, the entries of a folder as raw bytes, the data
// root of a test named after the name, and texts printed readably in failure messages.

#include "TestSupport.h"

#include "Shared/Project/QuandorAppData.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace QuandorTest {

struct AnyScriptName {
    const char* label; // the test's suffix (letters only)
    std::string bytes;
    std::u16string text;

    QString shown() const
    {
        return QString::fromUtf16(text.data(), static_cast<int>(text.size()));
    }
    // Each byte read as one Latin-1 letter, written back as UTF-8.
    std::string latin1Misreading() const
    {
        std::string out;
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80) {
                out.push_back(c);
            } else {
                out.push_back(static_cast<char>(0xC0 | (u >> 6)));
                out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
            }
        }
        return out;
    }
};

inline std::ostream& operator<<(std::ostream& out, const AnyScriptName& name)
{
    return out << name.label;
}

inline const std::vector<AnyScriptName>& anyScriptNames()
{
    static const std::vector<AnyScriptName> names = {
        {"Latin", "Mod\xC3\xA8le", u"Mod\u00E8le"},
        {"Umlaut", "d\xC3\xA4ta", u"d\u00E4ta"},
        {"Han", "\xE6\xB8\xAC\xE7\xB7\x9A", u"\u6E2C\u7DDA"},
        {"AsciiWithSpace", "line 7", u"line 7"},
        {"Emoji", "Vulkan \xF0\x9F\x8C\x8B", u"Vulkan \U0001F30B"},
    };
    return names;
}

// The test's suffix of a parameter (for INSTANTIATE_TEST_SUITE_P).
struct AnyScriptLabel {
    template <class Info> std::string operator()(const Info& info) const { return info.param.label; }
};

// The names of a folder's entries as bytes, sorted; empty when the folder is missing.
inline std::set<std::string> entryNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// While it lives, the folder is the data root and the only root listed for the user; then the
// process's own data root and list come back.
class OnlyDataRoot {
public:
    explicit OnlyDataRoot(const std::string& root)
    {
        Velmora::QuandorAppData& data = Velmora::QuandorAppData::singleton();
        data.path_SetQuandorData(root);
        data.quandorPathList_set({root});
    }
    explicit OnlyDataRoot(const std::vector<std::string>& roots)
        : OnlyDataRoot(roots.front())
    {
        Velmora::QuandorAppData::singleton().quandorPathList_set(roots);
    }
    ~OnlyDataRoot()
    {
        Velmora::QuandorAppData& data = Velmora::QuandorAppData::singleton();
        data.path_SetQuandorData(m_root);
        data.quandorPathList_set(m_list);
    }
    OnlyDataRoot(const OnlyDataRoot&) = delete;
    OnlyDataRoot& operator=(const OnlyDataRoot&) = delete;

private:
    std::string m_root = Velmora::QuandorAppData::singleton().m_quandorPath;
    std::vector<std::string> m_list = Velmora::QuandorAppData::singleton().quandorPathList_get();
};

// Fails unless the window's grab shows the text in the rectangle (given in the widget's terms):
// dark ink as wide as the text is in the font it is drawn with, so that a name shown with other
// letters (a Latin-1 misreading is wider) does not pass.
inline void expectTextShown(const QImage& image, QWidget* window, QWidget* widget, const QRect& rect,
                            const QString& text, const QFontMetrics& metrics)
{
    const QRect inWindow(widget->mapTo(window, rect.topLeft()), rect.size());
    int left = inWindow.right() + 1, right = inWindow.left() - 1;
    for (int x = inWindow.left(); x <= inWindow.right(); ++x)
        for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
            if (image.pixelColor(x, y).lightness() < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LE(left, right) << "no text drawn for " << text.toUtf8().constData();
    EXPECT_NEAR(right - left + 1, metrics.tightBoundingRect(text).width(), 4) << text.toUtf8().constData();
}

// The same for the current text of a combo, drawn left in its field.
inline void expectComboShows(const QImage& image, QWidget* window, QComboBox* combo, const QString& text)
{
    EXPECT_EQ(combo->currentText(), text);
    const QRect field(4, 4, combo->width() - 32, combo->height() - 8);
    expectTextShown(image, window, combo, field, text, combo->fontMetrics());
}

// The texts of a combo's entries, in order.
inline QStringList comboItems(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

// A test run for each name of the table over a data root of that name in a temporary folder of
// ASCII letters (so that the only other letters of a path are the name's), the root the user lists
// alone unless roots() names more.
class AnyScriptRootTest : public ::testing::TestWithParam<AnyScriptName> {
protected:
    void SetUp() override
    {
        for (const char c : dir.str())
            ASSERT_LT(static_cast<unsigned char>(c), 0x80) << dir.str();
        for (const std::string& r : roots())
            std::filesystem::create_directories(r);
        m_only.emplace(roots());
    }
    virtual std::vector<std::string> roots() const { return {root}; }
    const AnyScriptName& name() const { return GetParam(); }

    TempDir dir;
    std::string root = (dir / GetParam().bytes).string();
    QString shownRoot = QString::fromLatin1(dir.str().c_str()) + "/" + GetParam().shown();

private:
    std::optional<OnlyDataRoot> m_only;
};

} // namespace QuandorTest

// Texts in failure messages as the user reads them, not as code units.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toUtf8().constData() << '"';
}
