#pragma once

#include "Shared/GroupBoxLayoutWidget.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class ColorLabel;
class SimpleTableWidget;
class Table;

// The datasets a merge is made of ("Datasets.csv" of the merge folder): each with its data-root
// folder, its sort and whether it can be found; selected datasets can be pointed to another data
// root. The owner sets m_projectPath and m_mergeName, then calls reload().
class DatasetWidget : public GroupBoxLayoutWidget {
    Q_OBJECT
public:
    DatasetWidget();
    ~DatasetWidget() override;

    std::string m_projectPath;
    std::string m_mergeName;
    std::vector<std::pair<std::string, std::string>> m_list;
    std::shared_ptr<Table> m_table;
    ColorLabel* m_status = nullptr;
    SimpleTableWidget* m_view = nullptr;

signals:
    void pathsModified();

public slots:
    void reload();
    void selectPaths();
};

} // namespace Velmora
