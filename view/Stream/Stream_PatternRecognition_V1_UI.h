#pragma once

#include "Stream/StreamItem_UI.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

// The editor of pattern recognition: data preparation, input enhancement, coherence, a
// synthetic test and iterations, 28 options in one group box and four tabs. The window and
// correlation-weight controls follow the enhancement method at every write-back.
class Stream_PatternRecognition_V1_UI : public StreamItem_UI {
    Q_OBJECT
public:
    Stream_PatternRecognition_V1_UI(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    // The control of a key, or null (before the form exists, or for another kind).
    QLineEdit* lineEdit(const std::string& key) const;
    QCheckBox* checkBox(const std::string& key) const;
    QComboBox* choice(const std::string& key) const;

public slots:
    void handleCombo(int index);

public:
    // One control per option, in the order of the option table; only the one of its kind is set.
    struct Control {
        QLineEdit* edit = nullptr;
        QCheckBox* check = nullptr;
        QComboBox* choice = nullptr;
    };
    std::vector<Control> m_controls;
    bool m_building = false;
};

} // namespace Velmora
