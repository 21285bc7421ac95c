/*
 * Offers two text fields and three switches for elevation statics and passes their values through
 * a DataStore that the Stream_ElevationStatics item also receives. The form is built once and
 * starts from the stored values. Writing back reads the controls directly, so it does nothing
 * until the form exists.
 */
#include "Stream/StreamItem_UI_ElevationStatics.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
#include "Stream/Stream_ElevationStatics.h"

#include <QCheckBox>
#include <QLineEdit>

namespace Velmora {

StreamItem_UI_ElevationStatics::StreamItem_UI_ElevationStatics(std::shared_ptr<StreamSharedData> sharedData,
                                                               std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_ElevationStatics>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_ElevationStatics::clone(std::shared_ptr<DataStore> parameters)
{
    // Only the shared data is taken over from this editor; the settings come from the store passed
    // in, and no control is copied.
    return std::make_shared<StreamItem_UI_ElevationStatics>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_ElevationStatics::updateWidgets()
{
}

void StreamItem_UI_ElevationStatics::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    // Datum and velocity are kept as text, so what was typed is stored without rounding or limits.
    m_parameters->value_put("m_le_datum", Utf8::toStd(m_leDatum->text()));
    m_parameters->value_put("m_le_velocity", Utf8::toStd(m_leVelocity->text()));
    m_parameters->value_putBool("m_chk_zero_mean", m_chkZeroMean->isChecked());
    m_parameters->value_putBool("m_chk_shot", m_chkShot->isChecked());
    m_parameters->value_putBool("m_chk_station", m_chkStation->isChecked());
}

QWidget* StreamItem_UI_ElevationStatics::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    // The default is text as well, so a stored value and a default reach the field in the same
    // way.
    auto text = [this](const char* key, const char* defaultValue) {
        return Utf8::toQt(m_parameters->value_get(key, defaultValue));
    };
    m_leDatum = grid->addLabelLineEdit("Datum", text("m_le_datum", "3000"), 0, this, SLOT(handleEditor()));
    m_leVelocity = grid->addLabelLineEdit("Replacement velocity", text("m_le_velocity", "10000"), 1, this,
                                          SLOT(handleEditor()));
    // Creates a switch and sets it from its key, with true as the default: in a store without
    // m_chk_shot, "Use shots" starts ticked. The returned pointer must be kept in a member,
    // because getParametersFromWidgets() reads the state from there.
    auto box = [&](const char* label, const char* key, int row) {
        QCheckBox* check = grid->addCheckBox(label, row, 1, this, SLOT(handleEditor()));
        check->setChecked(m_parameters->value_getBool(key, true));
        return check;
    };
    m_chkZeroMean = box("Zero mean", "m_chk_zero_mean", 2);
    m_chkShot = box("Use shots", "m_chk_shot", 3);
    m_chkStation = box("Use stations", "m_chk_station", 4);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_ElevationStatics::className()
{
    return "StreamItem_UI_ElevationStatics";
}

} // namespace Velmora
