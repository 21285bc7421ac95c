#pragma once

// The refraction project window for one merge. Not built yet: it shows which merge and data path
// it was opened for.

#include <QMainWindow>

#include <memory>
#include <string>

namespace Velmora {

class DataStore;

class TabbedWindow : public QMainWindow {
    Q_OBJECT
public:
    // "Merge_Name" and "QuandorPath" of the options name the merge (both "ERROR" when missing).
    TabbedWindow(std::shared_ptr<DataStore> options, bool splitView, QWidget* parent = nullptr);

    std::shared_ptr<DataStore> m_options;
    std::string m_mergeName;
    std::string m_quandorPath;
    bool m_splitView;
};

} // namespace Velmora
