#pragma once

#include "Stream/StreamItem_UI.h"

#include <vector>

class QLineEdit;

namespace Velmora {

class OffsetRangeWidget_Grid;
class PolygonActionWidget_Grid;

// The editor of setting a fixed pick value inside offset and polygon limits.
class StreamItem_UI_PickerSetValue : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_PickerSetValue(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    // Only tells the panel, which writes every form back.
    void handleChange();

private:
    static const std::vector<std::string>& setValueKeys();
    void showStoredValues();

public:
    QLineEdit* m_leValue = nullptr;
    OffsetRangeWidget_Grid* m_offsetRange = nullptr;
    PolygonActionWidget_Grid* m_polygonAction = nullptr;
    // Set by the user's first edit: until then the stored values stay as they are.
    bool m_edited = false;
};

} // namespace Velmora
