#pragma once

// A data root with survey XYZ files on a 21 × 11 point area, the way the gravity windows meet
// outside data: text files of easting, northing and value written by the test.

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "ModelWorksEnded.h"

#include "Graphics/ColorScaleManager.h"
#include "Gravity/GravityModelWidget.h"
#include "Shared/Project/QuandorAppData.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace GravityViewTest {

using namespace QuandorTest;

// Points every 100 from (1000, 2000): 21 across, 11 up. The value is a smooth bump so maps
// show several colours; the terrain lies near 1500 and the flight elevation at `flight`.
inline void writeSurvey(const std::filesystem::path& folder, double flight = 1800)
{
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names = {"txx", "txy", "txz", "tyy", "tyz", "tzz", "3depterrain", "elevation"};
    for (size_t k = 0; k < names.size(); ++k) {
        std::string text;
        for (int i = 0; i < 21; ++i)
            for (int j = 0; j < 11; ++j) {
                const double x = 1000 + 100 * i, y = 2000 + 100 * j;
                double v = 10 * std::sin(i / 4.0 + k) + 5 * std::cos(j / 3.0);
                if (names[k] == "3depterrain")
                    v = 1500 + 2 * i + j;
                if (names[k] == "elevation")
                    v = flight;
                text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(v) + "\n";
            }
        writeText((folder / (names[k] + ".xyz")).string(), text);
    }
}

// The setting the plotting tests use until the main program does it at start.
inline void colourScales()
{
    Velmora::ColorScaleManager::singleton().generate_defaults();
}

// The model window once its model is read on its worker (or found unopenable), as its user
// meets it; what the opening prints is captured.
inline Velmora::GravityModelWidget* whenOpened(Velmora::GravityModelWidget* window)
{
    capture([window] { EXPECT_TRUE(QTest::qWaitFor([window] { return !window->opening(); }, 60000)); });
    return window;
}

inline void setText(QWidget* dialog, int index, const QString& text)
{
    const auto edits = dialog->findChildren<QLineEdit*>();
    ASSERT_GT(edits.size(), index);
    edits[index]->setText(text);
}

inline QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The number of pixels that are neither white nor grey-ish in the rectangle: coloured cells.
inline int colouredPixels(const QImage& image, const QRect& r)
{
    int n = 0;
    const QRect a = r.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
        }
    return n;
}

inline int blackPixels(const QImage& image, const QRect& r)
{
    int n = 0;
    const QRect a = r.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += image.pixelColor(x, y).rgb() == QColor(Qt::black).rgb();
    return n;
}

} // namespace GravityViewTest
