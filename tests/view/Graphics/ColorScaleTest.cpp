// Colour-scale files: reading, the tables they give and the built-in files.

#include "Capture.h"
#include "FileContents.h"

#include "Graphics/ColorScaleManager.h"
#include "Graphics/ColorScaleManager_Scale.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Project/QuandorAppData.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The "ColorScales" folder, emptied.
std::string scalesFolder()
{
    // Hands back the path with nothing left inside, so a test starts without scales from an
    // earlier one. The iterator throws if the folder doesn't exist, so the path call has to yield
    // a real directory. Tests also call this midway to drop the file they have just used.
    const std::string dir = QuandorAppData::singleton().path_QuandorSubPath("ColorScales");
    for (const auto& e : fs::directory_iterator(dir))
        fs::remove_all(e.path());
    return dir;
}

// Writes one file, rereads the whole folder and answers null if the scale was not taken. The list
// is asked first because colorArray() answers an unknown name with the standard table, which would
// hide a rejected file.
std::shared_ptr<Painter_ColorArray> load(const std::string& dir, const std::string& file, const std::string& text,
                                         const QString& name)
{
    writeText(dir + "/" + file, text);
    auto& m = ColorScaleManager::singleton();
    m.loadColorScales();
    return m.descriptionList().contains(name) ? m.colorArray(name) : nullptr;
}

} // namespace

TEST(ColorScaleManager, ReadsScalesWhateverTheFileIsCalled)
{
    const std::string dir = scalesFolder();
    auto& m = ColorScaleManager::singleton();
    m.loadColorScales();
    // The manager is a singleton, so scales loaded earlier in the process must vanish when an
    // empty folder is read.
    EXPECT_TRUE(m.descriptionList().isEmpty());

    auto a = load(dir, "whatever.txt", "My scale\n1,0,0,0\n100,255,255,255\n", "My scale");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->count(), 100);
    EXPECT_EQ(a->m_Colors[0], QColor(0, 0, 0));
    EXPECT_EQ(a->m_Colors[99], QColor(255, 255, 255));
    // Black to white has to rise steadily: no entry may be darker than the one before it.
    for (int i = 1; i < 100; ++i)
        EXPECT_GE(a->m_Colors[i].red(), a->m_Colors[i - 1].red());
    EXPECT_EQ(m.descriptionList(), QStringList{"My scale"});

    scalesFolder();
    // A single point is no scale: the name stays out of the list, so load() gives null.
    EXPECT_FALSE(load(dir, "one.csv", "One point\n1,0,0,0\n", "One point"));
}

TEST(ColorScaleManager, BadFieldsAndLinesFollowTheFormat)
{
    const std::string dir = scalesFolder();
    // "x" reads as 1, components clamp; five fields and semicolons are skipped; CRLF is read.
    auto a = load(dir, "a.csv",
                  "Odd\r\n0,10,10,10\r\n50,300,-4,x\r\n60,1,1,1,1\r\n70;1;1;1\r\n\r\n", "Odd");
    ASSERT_TRUE(a);
    // The count is 50, the percent of the last line accepted; had the lines for 60 or 70 been
    // read, the table would be longer.
    EXPECT_EQ(a->count(), 50);
    // Entry i holds percent i + 1, so the point at 50 is entry 49: 300 clamps to 255, -4 to 0, and
    // "x" becomes 1.
    EXPECT_EQ(a->m_Colors[49], QColor(255, 0, 1));
    // The point at 0 counts as percent 1. Interpolating from 0 to 50 would have given a red of
    // about 15 here instead of 10.
    EXPECT_EQ(a->m_Colors[0], QColor(10, 10, 10));

    // Points 1 and 10: a 20-entry table, the upper half the standard preset's.
    scalesFolder();
    auto b = load(dir, "b.csv", "Short\n1,0,0,0\n10,90,90,90\n", "Short");
    ASSERT_TRUE(b);
    ASSERT_EQ(b->count(), 20);
    EXPECT_EQ(b->m_Colors[9], QColor(90, 90, 90));
    // Entry 5 is percent 6, five ninths of the way from 1 to 10: 90 * 5 / 9 = 50.
    EXPECT_EQ(b->m_Colors[5], QColor(50, 50, 50));
    const Painter_ColorArray standard(20);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(b->m_Colors[i], standard.m_Colors[i]) << i;
}

TEST(ColorScaleManager, FirstFileByNameWinsAndHiddenFilesAreSkipped)
{
    const std::string dir = scalesFolder();
    // The later name is written first, so the order of writing can't produce the expected result
    // by chance.
    writeText(dir + "/b.csv", "Twin\n1,0,0,0\n20,0,0,0\n");
    writeText(dir + "/a.csv", "Twin\n1,255,255,255\n20,255,255,255\n");
    writeText(dir + "/.x.csv", "Hidden\n1,0,0,0\n20,0,0,0\n");
    auto& m = ColorScaleManager::singleton();
    m.loadColorScales();
    EXPECT_EQ(m.descriptionList(), (QStringList{"Twin", "Twin"}));
    // Both twins stay listed, but a look-up by name reaches the white one from a.csv.
    EXPECT_EQ(m.colorArray("Twin")->m_Colors[0], QColor(255, 255, 255));
}

TEST(ColorScaleManager, UnknownNameGivesTheStandardTableReportedOnce)
{
    scalesFolder();
    auto& m = ColorScaleManager::singleton();
    m.loadColorScales();
    std::shared_ptr<Painter_ColorArray> a;
    // The name must not be looked up elsewhere in the same process, since the shared manager may
    // already have spent its one report on it.
    const Captured first = capture([&] { a = m.colorArray("No such scale"); });
    EXPECT_EQ(first.reports, 1);
    EXPECT_EQ(a->count(), 100);
    EXPECT_EQ(a->m_Colors, Painter_ColorArray(100).m_Colors);
    const Captured again = capture([&] {
        for (int i = 0; i < 5; ++i)
            m.colorArray("No such scale");
    });
    EXPECT_EQ(again.reports, 0);
}

TEST(ColorScaleManager, DefaultsAreWrittenExactly)
{
    const std::string dir = scalesFolder();
    writeText(dir + "/Mine.csv", "Mine\n1,1,1,1\n5,5,5,5\n");
    // A built-in name with altered content: generate_defaults() must overwrite it, yet leave
    // Mine.csv alone.
    writeText(dir + "/Default_Grey.csv", "edited\n");
    auto& m = ColorScaleManager::singleton();
    m.generate_defaults();

    // Directory order is unspecified, so the names go into a sorted set before they are compared.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    const std::set<std::string> expected{"Brenlow.csv", "Default_Contour_10_5.csv", "Default_Contour_30_3.csv",
                                         "Default_Grey.csv", "Default_GreyWhite.csv", "Default_LightGrey.csv",
                                         "Default_RedWhiteBlue.csv", "Default_Standard.csv",
                                         "Default_WhiteGreenYellowRed.csv", "Default_WhiteGrey.csv",
                                         "Default_WhiteGreyRedYellow.csv", "Mine.csv"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(readFile(dir + "/Default_GreyWhite.csv"), "Default_GreyWhite\n1,88,88,88\n100,255,255,255\n");
    EXPECT_EQ(readFile(dir + "/Default_Grey.csv"), "Default_Grey\n1,66,66,66\n100,222,222,222\n");
    EXPECT_EQ(readFile(dir + "/Mine.csv"), "Mine\n1,1,1,1\n5,5,5,5\n");
    const std::string contour = readFile(dir + "/Default_Contour_10_5.csv");
    // The first 85 characters cover the name and five points. Each band runs from a pure colour to
    // grey over eleven percents, and the next band starts one percent later: 1 to 11, then 12 to
    // 22.
    EXPECT_EQ(contour.substr(0, 85), "Default_Contour_10_5\n1,255,255,0\n11,111,111,111\n12,255,0,0\n22,111,111,111\n"
                                     "23,0,255,0\n");

    m.loadColorScales();
    // Eleven built-in scales plus "Mine".
    EXPECT_EQ(m.descriptionList().size(), 12);
    EXPECT_EQ(m.colorArray("Default_Contour_10_5")->count(), 330);
    EXPECT_EQ(m.colorArray("Default_Contour_30_3")->count(), 558);
    auto c = m.colorArray("Default_Contour_10_5");
    // The first colour returns at entry 66, so the pattern repeats every 66 entries, six bands of
    // eleven, and 330 entries hold it five times.
    EXPECT_EQ(c->m_Colors[66], QColor(255, 255, 0));
    EXPECT_EQ(c->m_Colors[76], QColor(111, 111, 111));
    auto rwb = m.colorArray("Default_RedWhiteBlue");
    EXPECT_EQ(rwb->count(), 99); // the largest percent
    EXPECT_EQ(rwb->m_Colors[49], QColor(222, 255, 255));
}
