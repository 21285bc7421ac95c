// The exports of the VNS analysis window: SEG-Y volumes read back with segyio, the companion grid
// file, refused grid files, text listings and template files.

#include "VnsWorkbench.h"

#include "TestSupport.h"
#include "VNS/VNSAnalysisWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Export : VnsBar {
    std::string out;
    Export()
    {
        if (!w.ok())
            return;
        out = w.f.root + "/out";
        std::filesystem::create_directories(out);
    }
};

// Sample count and trace count as segyio reads them.
std::string segyioCounts(const std::string& file)
{
    const std::string script = "import sys, segyio\n"
                               "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                               "    print(len(f.samples), f.tracecount)\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, file}, &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Line n (from 1) of the textual header as segyio reads it, trailing blanks removed.
std::string segyioTextLine(const std::string& file, int n)
{
    const std::string script = "import sys, segyio\n"
                               "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
                               "    t = f.text[0]\n"
                               "    n = int(sys.argv[2]) - 1\n"
                               "    print(t[80 * n:80 * n + 80].decode('ascii', 'replace').rstrip())\n";
    int status = -1;
    std::string out = runProgram({"/usr/bin/python3", "-c", script, file, std::to_string(n)}, &status);
    EXPECT_EQ(status, 0) << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

int32_t word32(const std::string& bytes, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

std::vector<std::string> lines(const std::string& file)
{
    std::vector<std::string> list;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        list.push_back(line);
    return list;
}

} // namespace

TEST(VNSExport, SegyOverTheModelGridReadsBackWithSegyio)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const std::string file = e.out + "/v.sgy";
    ModalDriver driver;
    driver.press("Export to SEG-Y", "OK", [&](QWidget* d) { setBeside(d, "SEG-Y file name", QString::fromStdString(file)); });
    capture([&] { e.bar->menu_Export_Segy(); });
    driver.finish();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(segyioCounts(file), "500 325\n");
    const std::string bytes = readFile(file);
    // Trace 24: inline gather 4, crossline 4, the node at (100, 100).
    const size_t trace = 3600 + 24 * (240 + 500 * 4);
    EXPECT_EQ((unsigned char)bytes[trace + 28] << 8 | (unsigned char)bytes[trace + 29], 1);
    EXPECT_EQ(word32(bytes, trace + 180), 100);
    EXPECT_EQ(word32(bytes, trace + 184), 100);
    EXPECT_EQ(word32(bytes, trace + 192) - word32(bytes, 3600 + 192), 4);
    EXPECT_EQ(segyioTextLine(file, 3), "Surface elevation 5000.000000 (ft/m)");
    EXPECT_EQ(lines(file + "_gridcsv").size(), 4u);

    const std::string small = e.out + "/small.sgy";
    driver.press("Export to SEG-Y", "OK", [&](QWidget* d) {
        setBeside(d, "Maximum elevation (ft/m)", "50");
        setBeside(d, "SEG-Y file name", QString::fromStdString(small));
    });
    capture([&] { e.bar->menu_Export_Segy(); });
    driver.finish();
    EXPECT_EQ(segyioCounts(small), "10 325\n");
}

TEST(VNSExport, RejectedGridFileWritesNothing)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const std::string csv = e.out + "/grid.csv";
    std::ofstream(csv) << "1,1,0,0\n";
    const std::string file = e.out + "/g.sgy";
    ModalDriver driver;
    driver.press("Export to SEG-Y", "OK", [&](QWidget* d) {
        setBeside(d, "SEG-Y file name", QString::fromStdString(file));
        setBeside(d, "CSV grid file name", QString::fromStdString(csv));
    });
    capture([&] { e.bar->menu_Export_Segy_CSV(); });
    driver.finish();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + "_gridcsv"));
}

TEST(VNSExport, AsciiListingWithAndWithoutHalfwayPoints)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const int nz = e.model->m_nodeCountZ;
    for (bool halfway : {false, true}) {
        const std::string file = e.out + (halfway ? "/half.txt" : "/nodes.txt");
        ModalDriver driver;
        driver.press("Export to ASCII", "OK", [&](QWidget* d) {
            setBeside(d, "File name", QString::fromStdString(file));
            for (auto* box : d->findChildren<QCheckBox*>())
                box->setChecked(halfway);
        });
        capture([&] { e.bar->menu_Export_Ascii_Space(); });
        driver.finish();
        const auto list = lines(file);
        ASSERT_EQ(list.size(), size_t(65 * 5 * (halfway ? nz - 1 : nz))) << halfway;
        EXPECT_EQ(list[0].size(), 6u * 10u + 5u * 2u);
        if (!halfway) {
            EXPECT_EQ(list[0].substr(list[0].size() - 10), " -9999.000");
        }
    }
}

TEST(VNSExport, TemplateFilesPerPlane)
{
    Export e;
    ASSERT_TRUE(e.bar) << e.w.f.built.out;
    const std::string templ = e.out + "/template.txt";
    {
        // Two planes of four points each, and one line of another length that is skipped.
        std::ofstream t(templ);
        for (int plane = 0; plane < 2; ++plane)
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{{400, 0}, {450, 0}, {400, 50}, {450, 50}})
                t << x << " " << y << " 0 0 " << 90 - 10 * plane << " 0 0\n";
        t << "400 0 1 2\n";
    }
    const std::string folder = e.out + "/tmpl";
    std::filesystem::create_directories(folder);
    ModalDriver driver;
    driver.press("Export to ASCII", "OK", [&](QWidget* d) {
        setBeside(d, "Output path", QString::fromStdString(folder));
        setBeside(d, "template file name", QString::fromStdString(templ));
    });
    capture([&] { e.bar->menu_Export_Ascii_Template(); });
    driver.finish();
    EXPECT_TRUE(std::filesystem::exists(folder + "/VNS_Velocity.dat"));
    const auto top = lines(folder + "/Layers/layer-101.dat");
    ASSERT_EQ(top.size(), 4u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/Layers/layer-102.dat"));
    EXPECT_EQ(top[0].size(), 14u * 2 + 13u * 5);
}
