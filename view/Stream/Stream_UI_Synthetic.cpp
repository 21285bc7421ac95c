/*
 * Builds a form of thirteen numeric fields from a constant table and writes the field texts back
 * under the keys of that table. m_edits and kOptions run in parallel, so position i means the same
 * option when reading, building and writing. Numbers are limited and formatted when shown, whereas
 * the write-back stores the text without parsing it. Editing a field only emits
 * parametersModified(); the store changes when getParametersFromWidgets() is called.
 */
#include "Stream/Stream_UI_Synthetic.h"

#include "Shared/Utf8.h"
#include "Stream/Stream_Synthetic.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/GridLayoutWidget.h"

#include <QLineEdit>

#include <array>

namespace Velmora {

namespace {

struct Option {
    const char* key;
    const char* label;
    // Grid row on the form, independent of the position in the table.
    int row;
    double def, min, max;
    // Selects the int32 read instead of the double one; default and limits are then cast, so they
    // must be whole numbers.
    bool integer;
};

// The order is that of m_edits and of the write-back, while the row alone decides the place on
// screen: "Samples per trace" is the eighth entry but sits in row 13, below the noise fields. Rows
// 4, 8 and 12 are left out for the spacers.
const std::array<Option, 13> kOptions = {{
    {"m_leV0", "Weathering velocity", 0, 3000, 500, 10000, false},
    {"m_leV1", "Refractor #1 velocity", 1, 5000, 500, 15000, false},
    {"m_leV2", "Refractor #2 velocity", 2, 8000, 500, 22000, false},
    {"m_leV3", "Refractor #3 velocity", 3, 11000, 500, 25000, false},
    {"m_leZ1", "Refractor #1 elevation", 5, 4800, -10000, 20000, false},
    {"m_leZ2", "Refractor #2 elevation", 6, 4000, -10000, 20000, false},
    {"m_leZ3", "Refractor #3 elevation", 7, 3000, -10000, 20000, false},
    {"m_leNS", "Samples per trace", 13, 400, 100, 2000, true},
    {"m_leDigi", "Sample interval", 14, 4, 1, 8, false},
    {"m_leFreq", "Dominant frequency", 15, 35, 10, 75, false},
    {"m_leNoiseAtMinOff", "White noise at zero offset", 9, 100, 0, 2000, false},
    {"m_leNoiseAtMaxOff", "White noise at given max offset", 10, 500, 0, 3000, false},
    {"m_leNoiseMaxOff", "Maximum offset for noise", 11, 10000, 100, 30000, false},
}};

} // namespace

} // namespace Velmora

namespace Velmora {

Stream_UI_Synthetic::Stream_UI_Synthetic(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_Synthetic>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> Stream_UI_Synthetic::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<Stream_UI_Synthetic>(m_sharedData, std::move(parameters));
}

void Stream_UI_Synthetic::updateWidgets()
{
}

void Stream_UI_Synthetic::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    // No range is applied here, so a typed value outside the limits is stored as it is; the limits
    // act when a form is next built from the store.
    for (size_t i = 0; i < m_edits.size(); ++i)
        m_parameters->value_put(kOptions[i].key, Utf8::toStd(m_edits[i]->text()));
}

QWidget* Stream_UI_Synthetic::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // All values are read first, in write-back order, then the rows are built.
    std::vector<QString> shown;
    for (const Option& o : kOptions) {
        if (o.integer)
            shown.push_back(QString::number(m_parameters->value_getInt32_Range(o.key, static_cast<int32_t>(o.def),
                                                                               static_cast<int32_t>(o.min),
                                                                               static_cast<int32_t>(o.max))));
        else
            shown.push_back(QString::number(m_parameters->value_getDouble_Range(o.key, o.def, o.min, o.max), 'g', 6));
    }
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    m_edits.assign(kOptions.size(), nullptr);
    for (size_t i = 0; i < kOptions.size(); ++i)
        m_edits[i] = grid->addLabelLineEdit(kOptions[i].label, shown[i], kOptions[i].row, this, SLOT(handleChange()));
    // Blank labels fill the rows the table skips, separating velocities, elevations, noise and
    // trace options.
    for (int spacer : {4, 8, 12})
        grid->addLabel(" ", spacer, 1, Qt::AlignLeft | Qt::AlignVCenter);
    form->addStretch(10);
    return m_editorWidget;
}

std::string Stream_UI_Synthetic::className()
{
    return "Stream_UI_Synthetic";
}

void Stream_UI_Synthetic::handleChange()
{
    emit parametersModified();
}

} // namespace Velmora
