#pragma once

// Straight 2-D lines of random position and direction scattered over an area, each written as a
// GLI file "line_<n>.gli" with its shots, receivers and modelled first breaks over the
// four-layer model of the 3-D survey. Lines that cannot fit the area are refused before drawing.

#include "Job/ExportBinary_TC.h"
#include "Job/Job_Base.h"
#include "Job/SyntheticModel.h"
#include "Shared/Base/ElapsedTimer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Float_1D;
class Gather;
class SegyDictionary;
class SegyExporter;

// The 3-D survey's table builder, which nothing of the 2-D survey calls.
class ExportBinary_TC_2D : public ExportBinary_TC {
public:
    using ExportBinary_TC::ExportBinary_TC;
};

class SyntheticExport_2D : public Job_Base {
public:
    explicit SyntheticExport_2D(bool flag = true);
    ~SyntheticExport_2D() override;

    void run() override;
    std::string processDescription() override;

    void computeShot() { m_model.computeShot(); }
    void compute() { m_model.compute(); }
    double velTerm(int n, int i) const { return m_model.velTerm(n, i); }
    void flush_segy() {}

    // Whether a line of `length` m can lie strictly inside a width × height area: along any
    // direction shorter than the diagonal, or with `orthogonal` along the orientation or its right
    // angle.
    static bool lineCanFit(double length, double width, double height, bool orthogonal, double orientationRadians);
    // The orientation in degrees brought into [0, 360] (360 stays).
    static double normalisedOrientation(double degrees);

    SyntheticModel m_model;
    ElapsedTimer m_timer;
};

} // namespace Velmora
