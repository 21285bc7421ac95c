#pragma once

// How far one shot or station lies from where its first breaks say it should be, by the
// delay-time model: the current and the predicted coordinate change, the per-trace distance
// errors as a spider plot, and moves to the predicted or back to the initial location (through
// the merge, which announces them).

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Velmora {

class ColorLabel;
class ComboStringList;
class DelayTimeGeometryAnalysis;
class Gather;
class Model_DT;
class Program_Merge;
class Spider_Widget;

class DelayTimeGeometryWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit DelayTimeGeometryWidget(std::shared_ptr<Program_Merge> merge);
    ~DelayTimeGeometryWidget() override;

    void setGather(std::shared_ptr<Gather> gather);
    void setModel(std::shared_ptr<Model_DT> model);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<DelayTimeGeometryAnalysis> m_update;
    QPushButton* m_moveButton = nullptr;
    QPushButton* m_moveBackButton = nullptr;
    ColorLabel* m_status = nullptr;
    ColorLabel* m_currentEasting = nullptr;
    ColorLabel* m_currentNorthing = nullptr;
    std::vector<QLabel*> m_labelsToClear;
    QLineEdit* m_predictedEasting = nullptr;
    QLineEdit* m_predictedNorthing = nullptr;
    ComboStringList* m_pickCombo = nullptr;
    Spider_Widget* m_spider = nullptr;

    // The model's pick version selected in the combo; the error is recomputed when it changed.
    void followPickVersion();

signals:
    // The user chose a pick version here (recorded with the model).
    void pickVersionChosen();
    // The choice could not be saved (the model holds another save than its folder, or another
    // run holds the folder): the combo shows the model's version again and the model is to be
    // read again.
    void readAgain();

public slots:
    void recomputeError();
    void moveToPredictedLocation();
    void moveToOriginalLocation();
    void handlePickVersion();

private:
    // The shown shot or station moved in the merge, its columns written on a worker meanwhile,
    // this panel greyed.
    void moveTo(double easting, double northing);
};

} // namespace Velmora
