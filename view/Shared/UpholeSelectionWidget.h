#pragma once

#include "Shared/GridLayoutGroupBox.h"

namespace Velmora {

class ComboStringList;

// A data root and an uphole survey under it, with a button that creates a new survey.
class UpholeSelectionWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    explicit UpholeSelectionWidget(const QString& title);

    // Whether a new survey's name is long enough (two characters); else the user is told why
    // nothing was made, and false. Every window that creates uphole surveys asks it first.
    static bool newSurveyNameLongEnough(QWidget* parent, const QString& name);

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
