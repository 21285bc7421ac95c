#pragma once

// Routes a launch code with its options to the project window of the named merge and data root
// in this process, building that window when none is open. One per process.

#include <QObject>

#include <memory>
#include <string>

namespace Velmora {

class DataStore;

class TabbedWindowController : public QObject {
    Q_OBJECT
public:
    static TabbedWindowController& singleton();

    void handle_open(const std::string& code, std::shared_ptr<DataStore> options);
};

} // namespace Velmora
