/*
 * Adds to the common item editor a pick list and a percent slider, together with the slot that the
 * slider's signal needs.
 */
#pragma once

#include "Stream/StreamItem_UI.h"

namespace Velmora {

class ComboStringList;
class SliderParameter_Double;

// The editor of amplitude-onset picking: output pick column and amplitude percent.
class StreamItem_UI_AmpOnset : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_AmpOnset(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);

public:
    // Both pointers stay null until editorWidget() has run, so test m_editorWidget before using
    // them.
    ComboStringList* m_comboPick = nullptr;
    SliderParameter_Double* m_sliderPercent = nullptr;
};

} // namespace Velmora
