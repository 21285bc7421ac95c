#pragma once

// A one-button panel that opens the refraction project window of one merge in a new process, as
// the project window's "Merge manager window" entry does.

#include "Shared/BoxLayoutWidget.h"

#include <string>

namespace Velmora {

class MergeLauncherWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    MergeLauncherWidget(const std::string& mergeName, const std::string& dataRoot, QWidget* parent);

    std::string m_mergeName;
    std::string m_dataRoot;

public slots:
    void launch_merge_display();
};

} // namespace Velmora
