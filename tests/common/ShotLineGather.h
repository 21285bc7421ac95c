#pragma once

// A gather of one shot of line 1 recorded by stations of line 2, with the shot's and the
// station's line, point, easting and northing headers made in one fixed order (so that gathers
// built apart share one dictionary layout). Used by tests and benchmarks alike.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace QuandorTest {

class ShotLineGather {
public:
    ShotLineGather() : m_gather(Velmora::Gather::instance())
    {
        auto& d = *m_gather->m_dictionary;
        m_shotLine = d.index("Shot", "LineNumber", Velmora::DataType::Float64);
        m_shotPoint = d.index("Shot", "PointNumber", Velmora::DataType::Float64);
        m_shotX = d.index("Shot", "Easting", Velmora::DataType::Float64);
        m_shotY = d.index("Shot", "Northing", Velmora::DataType::Float64);
        m_stationLine = d.index("Station", "LineNumber", Velmora::DataType::Float64);
        m_stationPoint = d.index("Station", "PointNumber", Velmora::DataType::Float64);
        m_stationX = d.index("Station", "Easting", Velmora::DataType::Float64);
        m_stationY = d.index("Station", "Northing", Velmora::DataType::Float64);
    }

    // A trace from the shot at (point, x, y) to the station at (point, x, y) holding count
    // samples at the interval in ms.
    std::shared_ptr<Velmora::Trace> add(double shotPoint, double shotX, double shotY, double stationPoint,
                                        double stationX, double stationY, float* samples, size_t count,
                                        float interval)
    {
        auto t = m_gather->appendTrace();
        t->putHeader_Double(m_shotLine, 1);
        t->putHeader_Double(m_shotPoint, shotPoint);
        t->putHeader_Double(m_shotX, shotX);
        t->putHeader_Double(m_shotY, shotY);
        t->putHeader_Double(m_stationLine, 2);
        t->putHeader_Double(m_stationPoint, stationPoint);
        t->putHeader_Double(m_stationX, stationX);
        t->putHeader_Double(m_stationY, stationY);
        t->insertArray(count, samples, true);
        t->m_sampleInterval = interval;
        return t;
    }

    Velmora::GatherDictionary& dictionary() { return *m_gather->m_dictionary; }
    const std::shared_ptr<Velmora::Gather>& gather() const { return m_gather; }

private:
    std::shared_ptr<Velmora::Gather> m_gather;
    int32_t m_shotLine, m_shotPoint, m_shotX, m_shotY;
    int32_t m_stationLine, m_stationPoint, m_stationX, m_stationY;
};

} // namespace QuandorTest
