/*
 * Parses one scale file in the constructor and builds a colour table from its points on request.
 * Parsing skips lines it cannot use and sets m_valid last, so an early return leaves the scale
 * invalid; colorArray then reports an error and returns a plain table of 100 entries.
 */
#include "Graphics/ColorScaleManager_Scale.h"

#include "Graphics/ColorScaleManager_Entry.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Base/Errors.h"

#include <QDebug>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace Velmora {

namespace {
const char* kSource = "Graphics/ColorScaleManager_Scale.cpp";

// Text that is no integer counts as 1, for a position as well as a colour.
int field(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 1;
}
} // namespace

ColorScaleManager_Scale::ColorScaleManager_Scale(const QString& path) : m_fileName(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << file.errorString();
        return;
    }
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split('\n');
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.isEmpty())
        return;
    m_description = lines[0];
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(',');
        // Also passes over the empty string that split leaves after a final newline.
        if (f.size() != 4)
            continue;
        // Keeps the index percent - 1 at zero or above and the table at 1000 entries at most: 0
        // becomes 1, 5000 becomes 1000.
        const int percent = std::clamp(field(f[0]), 1, 1000);
        m_entries.push_back(std::make_shared<ColorScaleManager_Entry>(percent, field(f[1]), field(f[2]), field(f[3])));
    }
    m_valid = !m_description.isEmpty() && m_entries.size() >= 2;
}

std::shared_ptr<Painter_ColorArray> ColorScaleManager_Scale::colorArray()
{
    if (!m_valid) {
        Errors::handle("", __LINE__, kSource);
        return std::make_shared<Painter_ColorArray>(100);
    }
    int M = 1;
    for (const auto& e : m_entries)
        M = std::max(M, e->m_percent);
    // Every point sits at position 1, so there is no span to interpolate.
    if (M == 1) {
        Errors::handle("", __LINE__, kSource);
        return std::make_shared<Painter_ColorArray>(100);
    }
    // Positions are 1-based and indices 0-based: points at 1, 25, 50 and 75 give 75 entries, with
    // colours set at 0, 24, 49 and 74.
    auto array = std::make_shared<Painter_ColorArray>(M);
    for (const auto& e : m_entries)
        array->setColor(e->m_percent - 1, QColor(e->m_red, e->m_green, e->m_blue));
    // Pairs are neighbours in file order; the points are not sorted by position.
    for (size_t i = 1; i < m_entries.size(); ++i)
        array->interpolate(m_entries[i - 1]->m_percent - 1, m_entries[i]->m_percent - 1);
    return array;
}

} // namespace Velmora
