/*
 * Scatters random straight lines over a rectangle and writes each as a text GLI file of shots,
 * receivers and first-break times. run() prepares the output folder, reads the options, asks
 * lineCanFit() whether the line could lie inside at all, and only then starts drawing. A line is
 * found by rejection: start point and direction are redrawn until the far end is inside too. Along
 * an accepted line the coordinates go into m_model, and computeShot() or compute() must run before
 * each print, because the printed elevations and times are members they overwrite.
 */
#include "Job/SyntheticExport_2D.h"

#include "Shared/Base/DataStore.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>

namespace Velmora {

namespace {

// Candidates drawn per line before the drawing gives up.
constexpr int64_t kCandidatesPerLine = 1000000;

} // namespace

SyntheticExport_2D::SyntheticExport_2D(bool flag)
    : Job_Base(flag)
{
    // Without a slope the surface stays within surfaceElev ± sineAmp, so it cannot dip below the
    // first refractor, which readLayers() ranges from surfaceElev - sineAmp.
    m_model.slope = 0;
}

SyntheticExport_2D::~SyntheticExport_2D() = default;

std::string SyntheticExport_2D::processDescription()
{
    return "Synthetic export";
}

double SyntheticExport_2D::normalisedOrientation(double degrees)
{
    // Whole turns are added or taken off: -90 becomes 270 and 725 becomes 5.
    while (degrees < 0)
        degrees += 360;
    while (degrees > 360)
        degrees -= 360;
    return degrees;
}

bool SyntheticExport_2D::lineCanFit(double length, double width, double height, bool orthogonal, double orientationRadians)
{
    // The diagonal is the longest straight stretch in the area: 5000 m x 5000 m has 7071 m, so a
    // 7000 m line passes and an 8000 m line does not.
    if (!orthogonal)
        return length < std::sqrt(width * width + height * height);
    // At angle a the line spans length·|cos a| by length·|sin a|. A 6000 m line at 90 degrees is
    // too tall for a 10000 m x 5000 m area, but at the right angle to it the line spans 6000 m by
    // almost nothing, so the answer is true.
    for (double a : {orientationRadians, orientationRadians + 1.5707963})
        if (length * std::fabs(std::cos(a)) < width && length * std::fabs(std::sin(a)) < height)
            return true;
    return false;
}

void SyntheticExport_2D::run()
{
    std::string parent, name, folder;
    if (!SyntheticModel::prepareOutput(*this, "SyntheticExport_2D", "Synthetic 2D", parent, name, folder))
        return;

    int32_t C = m_options->value_getInt32_Range("leActiveChannelsPerLine", 120, 40, 500);
    // An odd count is raised by one, so 121 becomes 122. The receiver loop starts at k - C - 1,
    // which is an even station only when C is even.
    if (C % 2)
        ++C;
    // Length, width and height are entered in whole kilometres and are metres from here on.
    const double Lm = 1000.0 * m_options->value_getInt32_Range("leLineLength", 20, 4, 500);
    const double W = 1000.0 * m_options->value_getInt32_Range("leWidth", 5, 2, 1000);
    const double H = 1000.0 * m_options->value_getInt32_Range("leHeight", 5, 2, 1000);
    m_model.surfaceElev = m_options->value_getDouble_Range("leSurfaceElev", 1500, 0, 10000);
    m_model.sineAmp = m_options->value_getDouble_Range("leSurfaceSineAmp", 50, 0, 500);
    m_model.sineLength = m_options->value_getDouble_Range("leSurfaceSineLength", 1500, 100, 10000);
    // Has to follow the surface options, since the refractor ranges start from surfaceElev -
    // sineAmp.
    m_model.readLayers(m_options);
    double orientation = m_options->value_getDouble("leLineOrientation", 90);
    const bool orthogonal = m_options->value_getBool("chk_orthogonal", false);
    const int32_t count = m_options->value_getInt32_Range("leCountGLI", 20, 1, 2000);
    std::cout << "SyntheticExport_2D::run() activeChannelsPerLine = " << C << std::endl;
    std::cout << "SyntheticExport_2D::run() line_length = " << Lm << std::endl;
    std::cout << "SyntheticExport_2D::run() SurfaceElev = " << m_model.surfaceElev << std::endl;
    std::cout << "SyntheticExport_2D::run() SurfaceSineAmp = " << m_model.sineAmp << std::endl;
    std::cout << "SyntheticExport_2D::run() SurfaceSineLength = " << m_model.sineLength << std::endl;
    // Stations lie 25 m apart: a 20000 m line has N = 800 and stations 0 to 800.
    const int32_t N = int32_t(Lm) / 25;

    std::cout << "SyntheticExport_2D::run() orientation = " << orientation << std::endl;
    orientation = normalisedOrientation(orientation);
    std::cout << "SyntheticExport_2D::run() orientation = " << orientation << std::endl;
    const double radians = orientation * 3.1415926 / 180;
    std::cout << "SyntheticExport_2D::run() orientation = " << radians << std::endl;

    // A line that cannot fit would keep the drawing going for ever.
    const std::string refusal = "A line of " + std::to_string(int64_t(Lm)) + " m cannot lie inside the "
        + std::to_string(int64_t(W)) + " m x " + std::to_string(int64_t(H)) + " m area"
        + (orthogonal ? " along the orientation or its right angle" : "");
    if (!lineCanFit(Lm, W, H, orthogonal, radians)) {
        std::cout << "SyntheticExport_2D::run() " << refusal << std::endl;
        status_Fail(refusal);
        return;
    }

    std::random_device device("default");
    // The seed comes from the system's random device, so the options alone do not fix where the
    // lines fall.
    std::mt19937 twister(device());
    auto draw = [&] { return std::generate_canonical<double, 53>(twister); };
    for (int32_t n = 0; n < count; ++n) {
        double x0 = 0, y0 = 0, a = 0;
        bool accepted = false;
        // lineCanFit() only shows that a place exists. When the line nearly fills the area,
        // suitable starts are rare, and this bound ends the search.
        for (int64_t candidate = 0; candidate < kCandidatesPerLine && !accepted; ++candidate) {
            x0 = draw() * W;
            const double u2 = draw();
            const double u3 = draw();
            if (orthogonal)
                a = draw() > 0.5 ? radians + 1.5707963 : radians;
            else
                a = u3 * 6.2831852;
            draw();
            y0 = u2 * H;
            const double x1 = x0 + Lm * std::cos(a), y1 = y0 + Lm * std::sin(a);
            // The start is inside by its drawing, and a rectangle is convex, so testing the far
            // end is enough for the whole line.
            accepted = 0 < x1 && x1 < W && 0 < y1 && y1 < H;
        }
        if (!accepted) {
            std::cout << "SyntheticExport_2D::run() " << refusal << std::endl;
            status_Fail(refusal + " (no place found for line " + std::to_string(n) + ")");
            return;
        }
        std::cout << "SyntheticExport_2D::run() az = " << a << std::endl;
        const std::string path = folder + "/line_" + std::to_string(n) + ".gli";
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file) {
            // The line still counts; the user hears of the file.
            status_AddComment("The GLI file cannot be opened for writing: " + path);
            continue;
        }
        const double dx = 25 * std::cos(a), dy = 25 * std::sin(a);
        // Shots take the odd stations and receivers the even ones, so a pair is at least 25 m
        // apart. Stations 1 and 3 become shots 1000 and 1001.
        for (int32_t k = 1; k <= N; k += 2) {
            m_model.shotX = x0 + k * dx;
            m_model.shotY = y0 + k * dy;
            computeShot();
            std::fprintf(file, "shot %d %f %f %f 0 0\n", (k - 1) / 2 + 1000, m_model.shotX, m_model.shotY, m_model.shotZ);
            // Gives C receivers around the shot: with C = 120 and k = 201, stations 80 to 318.
            // Stations off the line are skipped, so spreads shorten at its ends; the shot at k = 1
            // keeps stations 0 to 118, 60 receivers.
            for (int32_t m = k - C - 1; m <= k + C - 3; m += 2) {
                if (m < 0 || m > N)
                    continue;
                m_model.recX = x0 + m * dx;
                m_model.recY = y0 + m * dy;
                compute();
                std::fprintf(file, "trace %d %f %f %f %f\n", m / 2 + 1000, m_model.recX, m_model.recY, m_model.recZ,
                             m_model.firstBreakMs);
            }
        }
        std::fclose(file);
    }
}

} // namespace Velmora
