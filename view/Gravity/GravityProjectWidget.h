#pragma once

// The working area of one gravity project: on the left the imported files, binned data sets and
// the models of both kinds with their buttons; on the right the data displays and one tab per
// opened model window. The project object is the only store it reads or writes.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

class QListWidget;
class QSplitter;
class QTabWidget;

namespace Velmora {

class ColorLabel;
class GravityProject;
class GroupBoxLayoutWidget;

class GravityProjectWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit GravityProjectWidget(std::shared_ptr<GravityProject> project);

    QWidget* createLeft();
    GroupBoxLayoutWidget* createAscii();
    GroupBoxLayoutWidget* createBinned();
    GroupBoxLayoutWidget* createModels();
    GroupBoxLayoutWidget* createModelsV2();

    QTabWidget* m_tabs = nullptr;
    QSplitter* m_splitter = nullptr;
    ColorLabel* m_title = nullptr;
    std::shared_ptr<GravityProject> m_project;
    QListWidget* m_listRaw = nullptr;
    QListWidget* m_listBinned = nullptr;
    QListWidget* m_listModels = nullptr;
    QListWidget* m_listModelsV2 = nullptr;

public slots:
    void model_new();
    void model_reload();
    void model_open();
    void modelv2_new();
    void modelv2_reload();
    void modelv2_open();
    void raw_import();
    void raw_reload();
    void bin_reload();
    void bin_add();

private:
    // A group box with an optional blue description, a button row and the group's list.
    GroupBoxLayoutWidget* group(const QString& title, const QString& description,
                                const std::vector<std::pair<QString, const char*>>& buttons, QListWidget*& list);
    // Runs the new-model dialog; true when OK was pressed (then the form has created the model).
    bool runNewModel(bool layered);
};

} // namespace Velmora
