#pragma once

// The three model choosers of one kind (AANS, VNS, delay time) over the open merge: a label, the
// model combo, a reload button and an optional check box. Refilling keeps the chosen model and
// emits nothing; a choice by the user, or a click on the check box, emits selectionChanged().

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QCheckBox;

namespace Velmora {

class ComboStringList;
class Program_Merge;

class MergeModelSelectionWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    std::shared_ptr<Program_Merge> m_merge;
    ComboStringList* m_combo = nullptr;
    QCheckBox* m_check = nullptr; // null when the check label is two characters or fewer

signals:
    void selectionChanged();

public slots:
    void reloadModels();
    void handle_change();

protected:
    MergeModelSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label,
                              const std::string& checkLabel);
    // Called at the end of each kind's constructor, when the kind's list is reachable.
    void finish();
    virtual std::vector<std::string> modelNames() = 0;

private:
    std::string m_checkLabel;
};

class AANSSelectionWidget : public MergeModelSelectionWidget {
    Q_OBJECT
public:
    AANSSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label, const std::string& checkLabel);

protected:
    std::vector<std::string> modelNames() override;
};

class VNSSelectionWidget : public MergeModelSelectionWidget {
    Q_OBJECT
public:
    VNSSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label, const std::string& checkLabel);

protected:
    std::vector<std::string> modelNames() override;
};

class DelayTimeSelectionWidget : public MergeModelSelectionWidget {
    Q_OBJECT
public:
    DelayTimeSelectionWidget(std::shared_ptr<Program_Merge> merge, const std::string& label,
                             const std::string& checkLabel);

protected:
    std::vector<std::string> modelNames() override;
};

} // namespace Velmora
