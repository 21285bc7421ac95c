#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;

namespace Velmora {

class ComboStringList;
class Model_Base;
class ModelOpenNotice;
class Program_Merge;

// A use check box, the model type (delay time, VNS, AANS) and a model of that type of the open
// merge. A reload chooses the first model of the list and emits selectionChanged(). A VNS model
// that another run holds is not waited for: the row says so and emits selectionChanged() again
// shortly after, until the model opens (ModelOpenNotice).
class ModelSelectionWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    ModelSelectionWidget(std::shared_ptr<Program_Merge> merge, QBoxLayout* layout, const QString& label);

    // The merge's cached model; null while the box is unticked or no model is chosen, and while
    // the chosen VNS model waits for another run (m_openNotice).
    std::shared_ptr<Model_Base> selected_model();

    bool m_mute = false;
    std::shared_ptr<Program_Merge> m_merge;
    ComboStringList* m_models = nullptr;
    QComboBox* m_type = nullptr;
    QCheckBox* m_use = nullptr;
    ModelOpenNotice* m_openNotice = nullptr;

signals:
    void selectionChanged();

public slots:
    void reloadModels();
    void handleModelList();
    void handleComboType(int index);
};

} // namespace Velmora
