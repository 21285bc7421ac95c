/*
 * Holds named properties as columns of samples over the bins of one grid, with a single "Valid"
 * flag per bin shared by all properties. A new volume is filled column by column through insert;
 * serializing it, or reading a record into it, closes it to further inserts. Positions are looked
 * up bin by bin, and the model overload builds on that lookup to fill a model's nodes, closing the
 * gaps from neighbouring nodes. Sample count, top and interval exist both as members and in the
 * options store, and the record carries only the store's copy.
 */
#include "Seismic/SimpleVolume.h"

#include "Seismic/SimpleVolumeModel.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Seismic/simplevolume";

} // namespace

SimpleVolume::SimpleVolume(std::shared_ptr<Grid3D> grid, double topCoord, int sampleCount, double sampleInterval)
    : m_options(DataStore::instance()), m_grid(grid ? std::move(grid) : std::make_shared<Grid3D>()),
      m_topCoord(topCoord), m_sampleInterval(sampleInterval), m_sampleCount(sampleCount)
{
    // serialize does not write the members themselves, so deserialize can recover these three
    // values only from the store, under exactly these keys.
    m_options->value_putInt32("m_sampleCount", m_sampleCount);
    m_options->value_putDouble("m_topCoord", m_topCoord);
    m_options->value_putDouble("m_sampleInterval", m_sampleInterval);
}

SimpleVolume::SimpleVolume(const std::string& path) : m_options(DataStore::instance()), m_grid(std::make_shared<Grid3D>())
{
    m_creatingNewVolume = false;
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(path);
    // A null buffer is passed on as well; deserialize then returns without a report.
    if (buffer)
        buffer->m_position = 0;
    deserialize(buffer);
}

SimpleVolume::~SimpleVolume() = default;

void SimpleVolume::makeEmpty()
{
    // m_creatingNewVolume is left alone, so a volume emptied by a failed read still refuses
    // insert. The sample count of 0 makes hasBins false, which turns away lookups too.
    m_options = DataStore::instance();
    m_grid = std::make_shared<Grid3D>();
    m_properties.clear();
    m_sampleCount = 0;
    m_topCoord = 0;
    m_sampleInterval = 0;
}

bool SimpleVolume::hasBins() const
{
    return m_grid && m_grid->m_inlineCount >= 1 && m_grid->m_crosslineCount >= 1 && m_sampleCount >= 1;
}

// ---- columns and properties ---------------------------------------------------------------------

void SimpleVolume::insert(int inlineNumber, int crosslineNumber, std::shared_ptr<Array_Float_1D> samples,
                          const std::string& name)
{
    if (!samples) {
        Errors::ok(false, "Bad array", __LINE__, kSource);
        return;
    }
    if (!m_creatingNewVolume) {
        Errors::ok(false, "m_creatingNewVolume false", __LINE__, kSource);
        return;
    }
    // The property's insert gets a bare pointer without a length, so the column must hold exactly
    // m_sampleCount values by this point.
    if (static_cast<int64_t>(samples->m_length) != m_sampleCount || !hasBins()) {
        Errors::ok(false, "Bad len", __LINE__, kSource);
        return;
    }
    // Grid numbers become zero-based positions: with a first inline of 100, inline 103 is row 3.
    // The subtraction is done in 64 bits so that extreme numbers cannot overflow before the range
    // test.
    const int64_t i = static_cast<int64_t>(inlineNumber) - m_grid->m_inlineMin;
    const int64_t j = static_cast<int64_t>(crosslineNumber) - m_grid->m_crosslineMin;
    if (i < 0 || i >= m_grid->m_inlineCount) {
        Errors::ok(false, "Bad inline", __LINE__, kSource);
        return;
    }
    if (j < 0 || j >= m_grid->m_crosslineCount) {
        Errors::ok(false, "Bad xline", __LINE__, kSource);
        return;
    }
    // Comes after all the checks, because the lookup itself adds the name; a refused column thus
    // leaves no empty property behind.
    auto& property = m_properties[name];
    if (!property)
        property = Partial3D_Float::instance(m_grid->m_inlineCount, m_grid->m_crosslineCount, m_sampleCount);
    m_grid->arrayBool2D_get("Valid", false)->put(static_cast<int32_t>(i), static_cast<int32_t>(j), true);
    property->insert(static_cast<int32_t>(i), static_cast<int32_t>(j), samples->m_data);
}

std::shared_ptr<Partial3D_Float> SimpleVolume::threeD_Get(const std::string& name)
{
    // Held over lookup and creation, so two threads asking for the same new name get one property.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!hasBins())
        return nullptr;
    const auto valid = m_grid->arrayBool2D_get("Valid", false);
    const bool sizesOk = valid && valid->m_length1 == m_grid->m_inlineCount && valid->m_length2 == m_grid->m_crosslineCount;
    Errors::ok(sizesOk, "bad len", __LINE__, kSource);
    auto& property = m_properties[name];
    // Asking for an unknown name creates it, and threeD_List shows it from then on. Bins already
    // valid get a column of zeros, so the new property covers the same bins as the others; if the
    // flag array does not match the grid, it starts without columns.
    if (!property) {
        property = Partial3D_Float::instance(m_grid->m_inlineCount, m_grid->m_crosslineCount, m_sampleCount);
        const std::vector<float> zeros(static_cast<size_t>(m_sampleCount), 0.0f);
        if (sizesOk)
            for (int32_t i = 0; i < m_grid->m_inlineCount; ++i)
                for (int32_t j = 0; j < m_grid->m_crosslineCount; ++j)
                    if (valid->get(i, j))
                        property->insert(i, j, zeros.data());
    }
    return property;
}

std::vector<std::string> SimpleVolume::threeD_List()
{
    std::vector<std::string> names;
    for (const auto& entry : m_properties)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

void SimpleVolume::threeD_Remove(const std::string& name)
{
    m_properties.erase(name);
}

// ---- sampling ---------------------------------------------------------------------------------

std::shared_ptr<Array_Float_1D> SimpleVolume::interpolate(double x, double y, const std::string& name)
{
    // Uses find rather than the index operator, so a query for an unknown name adds nothing.
    const auto found = m_properties.find(name);
    if (found == m_properties.end() || !found->second || !hasBins())
        return nullptr;
    // The column of the one bin containing the position is returned as it is, with no blending
    // between neighbouring bins.
    const int64_t i = static_cast<int64_t>(m_grid->inlineAt(x, y)) - m_grid->m_inlineMin;
    const int64_t j = static_cast<int64_t>(m_grid->crosslineAt(x, y)) - m_grid->m_crosslineMin;
    if (i < 0 || j < 0 || i >= m_grid->m_inlineCount || j >= m_grid->m_crosslineCount)
        return nullptr;
    const auto valid = m_grid->arrayBool2D_get("Valid", false);
    if (!valid || !valid->get(static_cast<int32_t>(i), static_cast<int32_t>(j)))
        return nullptr;
    auto column = Array_Float_1D::instance(static_cast<uint64_t>(m_sampleCount));
    // The bin flag is shared by all properties, so a valid bin may still have no column in this
    // one; the result of extract decides.
    if (!found->second->extract(static_cast<int32_t>(i), static_cast<int32_t>(j), column->m_data))
        return nullptr;
    return column;
}

void SimpleVolume::interpolate(const std::shared_ptr<SimpleVolumeModel>& model, const std::string& name, float scalar)
{
    if (!model)
        return;
    const auto grid = model->modelGrid();
    const auto property = model->threeD_Get(name);
    const auto nodeZ = model->threeD_Get("NodeZ");
    if (!grid || !property || !nodeZ)
        return;
    const int32_t nx = grid->m_nodeCountX;
    const int32_t ny = grid->m_nodeCountY;
    const int32_t levels = property->size3();
    // The source is the "Velocity" property whatever name is asked for. Only "Slowness" converts
    // it, and then scalar has no effect.
    const bool slowness = name == "Slowness";
    auto mask = Array_Bool_2D::instance(nx, ny);
    // Coordinates fall with depth: a top of 3000 with 101 samples at interval 4 puts the bottom at
    // 3000 - 100 * 4 = 2600.
    const double bottom = m_topCoord - (m_sampleCount - 1) * m_sampleInterval;
    std::cout << "SimpleVolume::interpolate() scalar " << scalar << std::endl;

    int64_t filled = 0;
    bool zeroVelocity = false;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!property->valid(i, j))
                continue;
            const double x = grid->nodeX(i, j);
            const double y = grid->nodeY(i, j);
            const auto column = interpolate(x, y, "Velocity");
            if (!column)
                continue;
            const float* s = column->m_data;
            const int32_t n = m_sampleCount;
            // 1000 / 0 would write inf into the model: such a node is filled like one outside.
            if (slowness && std::any_of(s, s + n, [](float v) { return !(v > 0); })) {
                // One zero, negative or NaN sample rules out the whole column, even if no level of
                // this node comes near it.
                zeroVelocity = true;
                continue;
            }
            ++filled;
            mask->put(i, j, true);
            for (int32_t k = 0; k < levels; ++k) {
                // A node without a NodeZ column is sampled at 0 on every level.
                const double z = nodeZ->valid(i, j) ? nodeZ->get(i, j, k) : 0.0;
                float value;
                // Outside the volume the first or last sample is carried on unchanged. With a
                // single sample or an interval of 0 the bottom equals the top, so one of the two
                // tests takes z before the division below is reached.
                if (z >= m_topCoord)
                    value = z <= bottom ? s[n - 1] : s[0];
                else if (z <= bottom)
                    value = s[n - 1];
                else {
                    // With top 3000 and interval 4, a z of 2990 gives f = 2.5, so m = 2, t = 0.5
                    // and the value is the mean of s[2] and s[3].
                    const auto f = static_cast<float>((m_topCoord - z) / m_sampleInterval);
                    const auto m = static_cast<int32_t>(f);
                    const float t = f - static_cast<float>(m);
                    // Rounding to float can lift f to n - 1 just above the bottom, where s[m + 1]
                    // would lie past the end.
                    value = m + 1 < n ? s[m] * (1 - t) + s[m + 1] * t : s[n - 1];
                }
                // A velocity of 2500 becomes a slowness of 0.4. The divisor is positive, since
                // columns with any other sample were skipped above.
                value = slowness ? 1000.0f / value : value * scalar;
                property->put(i, j, k, value);
            }
        }
    std::cout << "SimpleVolume::interpolate() numValidArrays " << filled << std::endl;
    // Reported once after the loop, however many nodes were affected.
    if (zeroVelocity)
        Errors::handle("SimpleVolume::interpolate Velocity of 0 or below: those nodes are filled from their neighbours",
                       __LINE__, kSource);

    Interpolator_EmptyGrid gaps(nx, ny);
    for (int32_t k = 0; k < levels; ++k) {
        // Each level is gridded on its own; without the clear, values of the level before would be
        // mixed in.
        gaps.clear();
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j)
                if (mask->get(i, j))
                    gaps.add(i, j, property->get(i, j, k), 1.0f);
        const auto result = gaps.finish(15, false);
        // Nodes still open on this level then keep what the property held before the call.
        if (!result)
            continue;
        // Only valid nodes that got no column are written, so sampled nodes keep their exact
        // values instead of gridded ones.
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j)
                if (property->valid(i, j) && !mask->get(i, j))
                    property->put(i, j, k, result->get(i, j));
    }
}

// ---- record and file --------------------------------------------------------------------------

void SimpleVolume::save(const std::string& path)
{
    auto buffer = Buffer::instance(FileBufferBytes);
    serialize(buffer);
    QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

void SimpleVolume::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // deserialize reads in this same order: magic, version, options, grid, property count, then a
    // name and a volume for each property.
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    m_options->serialize(buffer);
    m_grid->serialize(buffer);
    buffer->putInt32(static_cast<int32_t>(m_properties.size()));
    for (const auto& entry : m_properties) {
        buffer->putStdString(entry.first);
        entry.second->serialize(buffer);
    }
    // All columns must be inserted before the first save, as insert refuses from here on.
    m_creatingNewVolume = false;
}

void SimpleVolume::deserialize(const std::shared_ptr<Buffer>& buffer)
{
    m_creatingNewVolume = false;
    if (!buffer)
        return;
    // Everything below is read into locals and handed to the members at the very end, so a damaged
    // record leaves an empty volume and never a half-filled one. A null buffer returns before this
    // and keeps the former contents.
    makeEmpty();
    if (record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Version) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    // The store reader ends the process on a foreign record: test it first.
    if (!DataStore::record_isStore(buffer)) {
        Errors::handle("SimpleVolume::deserialize bad options store", __LINE__, kSource);
        return;
    }
    auto options = DataStore::instance(buffer, true);
    // The grid and property readers report their own failures; one report per damaged record.
    const auto fail = [&](int64_t reportsBefore, const std::string& message, int line) {
        // An unchanged count means that the reader stayed silent and the message is needed: 5
        // before and 5 after reports, 5 before and 6 after does not. The count must therefore be
        // taken afresh before each reader runs.
        if (Errors::singleton().count() == reportsBefore)
            Errors::handle(message, line, kSource);
        makeEmpty();
    };
    int64_t before = Errors::singleton().count();
    auto grid = std::make_shared<Grid3D>();
    grid->deserialize(buffer);
    if (!grid->m_valid) {
        fail(before, "SimpleVolume::deserialize bad grid", __LINE__);
        return;
    }
    // The defaults apply when the store lacks a key. A sample count that is wrong for the record
    // is caught below as soon as a property has another size.
    const int32_t sampleCount = options->value_getInt32("m_sampleCount", 10);
    const double topCoord = options->value_getDouble("m_topCoord", 3000);
    const double sampleInterval = options->value_getDouble("m_sampleInterval", 3000);
    if (record_bytesLeft(*buffer) < 4) {
        Errors::handle("SimpleVolume::deserialize bad property count", __LINE__, kSource);
        makeEmpty();
        return;
    }
    const int32_t count = buffer->getInt32();
    // Every property takes at least a string header and a volume header.
    if (count < 0 || !record_fits(*buffer, count, 8 + 24)) {
        Errors::handle("SimpleVolume::deserialize bad property count", __LINE__, kSource);
        makeEmpty();
        return;
    }
    std::map<std::string, std::shared_ptr<Partial3D_Float>> properties;
    for (int32_t p = 0; p < count; ++p) {
        int64_t length = 0;
        // The name's length comes from the record, so the field is tested against the buffer
        // before getStdString relies on it.
        if (record_stringField(*buffer, buffer->m_position, length) != RecordField::Fits) {
            Errors::handle("SimpleVolume::deserialize bad property name", __LINE__, kSource);
            makeEmpty();
            return;
        }
        const std::string name = buffer->getStdString();
        before = Errors::singleton().count();
        auto property = Partial3D_Float::instance(buffer);
        // The sizes must agree with the grid and sample count because interpolate lets extract
        // write into a column of m_sampleCount values through a bare pointer.
        if (Errors::singleton().count() != before || property->size1() != grid->m_inlineCount ||
            property->size2() != grid->m_crosslineCount || property->size3() != sampleCount) {
            fail(before, "SimpleVolume::deserialize bad property " + name, __LINE__);
            return;
        }
        // If a name occurs twice in the record, the later property replaces the earlier one.
        properties[name] = property;
    }
    m_options = options;
    m_grid = grid;
    m_properties = std::move(properties);
    m_sampleCount = sampleCount;
    m_topCoord = topCoord;
    m_sampleInterval = sampleInterval;
}

} // namespace Velmora
