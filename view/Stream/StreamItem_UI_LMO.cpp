/*
 * Edits the linear moveout parameters held in a DataStore. The constructor ties an operator to the
 * same store, editorWidget builds the form once and fills it from that store, and
 * getParametersFromWidgets copies the form back. Slider moves pass through handleSlider while the
 * check boxes go straight to handleEditor, so both kinds of edit end in the same base-class
 * handler.
 */
#include "Stream/StreamItem_UI_LMO.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Stream/Stream_LMO.h"

#include <QCheckBox>

namespace Velmora {

StreamItem_UI_LMO::StreamItem_UI_LMO(std::shared_ptr<StreamSharedData> sharedData,
                                     std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // Uses the members, since both arguments were already moved into the base.
    m_item = std::make_shared<Stream_LMO>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_LMO::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_LMO>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_LMO::updateWidgets()
{
}

void StreamItem_UI_LMO::getParametersFromWidgets()
{
    // The slider and boxes are null until editorWidget has run, and the store then keeps the
    // values it has.
    if (!m_editorWidget)
        return;
    m_parameters->value_putDouble("Velocity", m_sliderVelocity->value());
    m_parameters->value_putBool("m_chkZeroMean", m_chkZeroMean->isChecked());
    m_parameters->value_putBool("m_chkUseDistance", m_chkUseDistance->isChecked());
}

QWidget* StreamItem_UI_LMO::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // 4000 applies when no velocity is stored. The limits 100 and 30000 are given to both the read
    // and the slider, so change them together.
    m_sliderVelocity = new SliderParameter_Double(
        "Velocity", m_parameters->value_getDouble_Range("Velocity", 4000, 100, 30000), 100, 30000);
    form->addWidget(m_sliderVelocity, 0);
    connect(m_sliderVelocity, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    m_chkZeroMean = form->addCheckBox("Zero mean", 0, this, SLOT(handleEditor()));
    m_chkZeroMean->setChecked(m_parameters->value_getBool("m_chkZeroMean", false));
    m_chkUseDistance = form->addCheckBox("Use Distance rather than Offset", 0, this, SLOT(handleEditor()));
    m_chkUseDistance->setChecked(m_parameters->value_getBool("m_chkUseDistance", false));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_LMO::className()
{
    return "StreamItem_UI_LMO";
}

void StreamItem_UI_LMO::handleSlider(QWidget*)
{
    handleEditor();
}

} // namespace Velmora
