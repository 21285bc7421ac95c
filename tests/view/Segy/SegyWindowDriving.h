#pragma once

// Driving the SEG-Y window in the tests of its tabs: opening a file through its dialog and
// loading a header-word map into the window's own map, as the map editor would.

#include "FileDialogAnswers.h"
#include "ViewTest.h"

#include "Segy/SegyWidget.h"
#include "Seismic/SegyDictionary.h"

#include <memory>
#include <string>

namespace QuandorTest {

// Answers "Select SEG-Y file" with the path and presses the window's open button.
inline void openThrough(Velmora::SegyWidget& window, const std::string& path)
{
    ModalDriver driver;
    driver.expect("Select SEG-Y file", answerWith(QString::fromStdString(path), "Open"));
    window.open();
    driver.finish();
}

// Replaces the entries of the map by copies of the source's, keeping the map object.
inline void loadMap(Velmora::SegyDictionary& map, const std::shared_ptr<Velmora::SegyDictionary>& source)
{
    map.clear();
    for (unsigned i = 0; i < source->size(); ++i) {
        auto e = source->get(i);
        *map.add(e->m_tableName, e->m_columnName, e->m_byte, e->m_headerType, e->m_databaseType, e->m_scalar,
                 e->m_conversion) = *e;
    }
}

} // namespace QuandorTest
