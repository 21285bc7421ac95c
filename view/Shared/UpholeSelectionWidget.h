#pragma once

#include "Shared/GridLayoutGroupBox.h"

namespace Velmora {

class ComboStringList;

// A data root and an uphole survey under it, with a button that creates a new survey.
class UpholeSelectionWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    explicit UpholeSelectionWidget(const QString& title);

    ComboStringList* m_root = nullptr;
    ComboStringList* m_surveys = nullptr;
    int m_nextRow = 2;

signals:
    void upholeChanged();

public slots:
    void newUpholeSurvey();
    void reloadUpholeList();
    void reloadQuandorPathList();
    void handleQuandorPathCombo();
    void handleUpholeCombo();
};

} // namespace Velmora
