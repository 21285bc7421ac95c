#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

// The two moveout-trend editors: the locations that compute the moveout and a bulk shift; the
// plain trend can also cut a window around the flattened times.
class StreamItem_UI_MoveoutTrendForm : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_MoveoutTrendForm(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters,
                                   bool windowed);

    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;

public slots:
    // Re-reads the merge's plain and azimuthal trends, then writes back and tells the panel.
    void reload();

public:
    const bool m_windowed;
    QCheckBox* m_chkCDP = nullptr;
    QCheckBox* m_chkShot = nullptr;
    QCheckBox* m_chkStation = nullptr;
    QLineEdit* m_leBulk = nullptr;
    QCheckBox* m_chkCreateWindowedGather = nullptr;
    QLineEdit* m_leWindowT0 = nullptr;
    QLineEdit* m_leWindowNumSamp = nullptr;
};

// The editor of moveout by the merge's trend, with the optional window.
class StreamItem_UI_MoveoutTrend : public StreamItem_UI_MoveoutTrendForm {
    Q_OBJECT
public:
    StreamItem_UI_MoveoutTrend(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    std::string className() override;
};

// The editor of moveout by the merge's azimuthal trend.
class StreamItem_UI_MoveoutTrendAzimuth : public StreamItem_UI_MoveoutTrendForm {
    Q_OBJECT
public:
    StreamItem_UI_MoveoutTrendAzimuth(std::shared_ptr<StreamSharedData> sharedData,
                                      std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    std::string className() override;
};

} // namespace Velmora
