/*
 * Fills in what the trace iterators share for one pair of rows: it reads IDs, geometry, midpoint
 * and coordinate differences of a shot row and a station row into public fields. The read methods
 * go through the geometry readers that prepGeometry sets, so that call comes first. A caller then
 * sets m_shotRow and m_stationRow, tests them with pairRowsValid and reads the pair. The counters
 * and bad-ID maps that clearCounts empties are what printbad writes out.
 */
#include "Shared/Tables/Iterator_ShotStation.h"

#include "Shared/Base/Errors.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Tables/Table.h"

#include <string>

namespace Velmora {

Iterator_ShotStation::Iterator_ShotStation(std::shared_ptr<Table> shotTable, std::shared_ptr<Table> stationTable)
    : m_shotTable(std::move(shotTable)), m_stationTable(std::move(stationTable))
{
}

Iterator_ShotStation::~Iterator_ShotStation() = default;

void Iterator_ShotStation::prepGeometry()
{
    m_shotTable->prepMapID();
    m_shotGeometry = GeometryTable::instance(m_shotTable);
    m_stationTable->prepMapID();
    m_stationGeometry = GeometryTable::instance(m_stationTable);
}

void Iterator_ShotStation::clearCounts()
{
    m_badShots.clear();
    m_badStations.clear();
    m_numKilled = 0;
    m_numKilledShots = 0;
    m_numKilledStations = 0;
    m_row = -1;
}

bool Iterator_ShotStation::pairRowsValid() const
{
    // Both row numbers start as -9999, so a pair that was never set fails on the sign test before
    // the cast to unsigned.
    return m_shotRow >= 0 && static_cast<uint64_t>(m_shotRow) < m_shotTable->row_count() && m_stationRow >= 0
        && static_cast<uint64_t>(m_stationRow) < m_stationTable->row_count();
}

void Iterator_ShotStation::readPairIDs()
{
    const auto have = [](int32_t col) { return col != GeometryTable::NoColumn; };
    m_shotID = have(m_shotGeometry->ColID) ? m_shotGeometry->getID(m_shotRow) : NoValue;
    m_stationID = have(m_stationGeometry->ColID) ? m_stationGeometry->getID(m_stationRow) : NoValue;
}

void Iterator_ShotStation::readPairGeometry(bool checkCoordinates)
{
    GeometryTable& s = *m_shotGeometry;
    GeometryTable& g = *m_stationGeometry;
    const int32_t sr = m_shotRow;
    const int32_t gr = m_stationRow;
    const auto have = [](int32_t col) { return col != GeometryTable::NoColumn; };
    // With checkCoordinates false the coordinate getters are called even for a missing column,
    // which leaves the answer to GeometryTable.
    const auto haveCoordinate = [&](int32_t col) { return !checkCoordinates || have(col); };
    m_shotLine = have(s.ColLine) ? s.getLine(sr) : NoValue;
    m_shotPoint = have(s.ColPoint) ? s.getPoint(sr) : NoValue;
    m_shotIndex = have(s.ColIndex) ? s.getIndex(sr) : NoValue;
    m_shotX = haveCoordinate(s.ColEasting) ? s.getEasting(sr) : NoValue;
    m_shotY = haveCoordinate(s.ColNorthing) ? s.getNorthing(sr) : NoValue;
    m_shotElevation = have(s.ColElevation) ? s.getElevation(sr) : NoValue;
    // Depth and uphole are read without a column test, unlike the fields above them.
    m_shotDepth = s.getDepth(sr);
    m_shotUphole = s.getUphole(sr);
    m_stationLine = have(g.ColLine) ? g.getLine(gr) : NoValue;
    m_stationPoint = have(g.ColPoint) ? g.getPoint(gr) : NoValue;
    m_stationIndex = have(g.ColIndex) ? g.getIndex(gr) : NoValue;
    m_stationX = haveCoordinate(g.ColEasting) ? g.getEasting(gr) : NoValue;
    m_stationY = haveCoordinate(g.ColNorthing) ? g.getNorthing(gr) : NoValue;
    m_stationElevation = have(g.ColElevation) ? g.getElevation(gr) : NoValue;
    m_stationDepth = g.getDepth(gr);
    // Differences run from shot to station: a shot at X 100 and a station at X 340 give m_dx 240
    // and m_midX 220. The offset and azimuth fields are not set here.
    m_dx = m_stationX - m_shotX;
    m_dy = m_stationY - m_shotY;
    m_midX = (m_shotX + m_stationX) / 2;
    m_midY = (m_shotY + m_stationY) / 2;
}

void Iterator_ShotStation::printbad()
{
    Errors::printLine("Iterator::printbad() NumKilled " + std::to_string(m_numKilled));
    Errors::printLine("Iterator::printbad() NumKilled_Shots " + std::to_string(m_numKilledShots));
    Errors::printLine("Iterator::printbad() NumKilled_Stations " + std::to_string(m_numKilledStations));
    for (const auto& [id, count] : m_badShots)
        Errors::printLine("Iterator::printbad() Bad shot " + std::to_string(id) + " count " + std::to_string(count));
    for (const auto& [id, count] : m_badStations)
        Errors::printLine("Iterator::printbad() Bad station " + std::to_string(id) + " count "
                          + std::to_string(count));
}

} // namespace Velmora
