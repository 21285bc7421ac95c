#pragma once

// The "Model history view" tab: for the merge chosen in the project window it lists the models of
// one kind (delay-time, VNS or AANS) and shows the chosen model's "History.txt", line by line,
// blank lines included. It only reads.

#include "Shared/BoxLayoutWidget.h"

#include <string>

class QListWidget;

namespace Velmora {

class ColorLabel;
class ComboStringList;

class ModelHistoryWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit ModelHistoryWidget(QWidget* parent);

    // The project window's selected merge: data root and merge name.
    void set_merge(const std::string& projectPath, const std::string& mergeName);

    ColorLabel* m_label = nullptr;
    ComboStringList* m_typeCombo = nullptr;
    ComboStringList* m_modelCombo = nullptr;
    QListWidget* m_list = nullptr;

public slots:
    void handle_type_combo();
    void handle_model_combo();

private:
    std::string m_projectPath;
    std::string m_mergeName;
    std::string m_typeFolder; // the folder of the chosen model kind
    bool m_validMerge = false;
    bool m_constructing = true; // both slots do nothing while set
};

} // namespace Velmora
