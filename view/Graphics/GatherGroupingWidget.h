#pragma once

// Splits the gather held by a window into groups, by the value of a trace header or into blocks
// of a fixed trace count, lists them and hands the window the traces of the selected group as a
// new gather. It also turns the picking keys' group and gather steps into group changes or
// requests for another gather.

#include "Shared/BoxLayoutWidget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace Velmora {

class DataStore;
class Gather;
class HeaderSelectorWidget_Grid;

class GatherGroupingWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit GatherGroupingWidget(bool autoLineGrouping);

    void setGather(std::shared_ptr<Gather> gather);
    std::shared_ptr<Gather> gather();
    void setOptions(int method, const std::string& table, const std::string& column);
    void select_min_offset();
    bool handlePickerAction(const std::string& action);
    void handleNavigation(long shotID, long stationID);
    void saveOptionsToStore(std::shared_ptr<DataStore> store);
    void readOptionsFromStore(std::shared_ptr<DataStore> store);

    QComboBox* m_method = nullptr;
    HeaderSelectorWidget_Grid* m_header = nullptr;
    QLineEdit* m_count = nullptr;
    QListWidget* m_list = nullptr;

    std::shared_ptr<Gather> m_gather;
    std::string m_groupTable;
    std::string m_groupColumn;
    std::vector<int64_t> m_groupValues;
    int m_groupSize = 100;
    int m_groupCount = 0;
    bool m_busyMethod = false;
    bool m_busyList = false;
    bool m_firstGrouping = true;
    bool m_autoLineGrouping = false;
    bool m_selectMinOffset = false;

signals:
    void changed();
    void pleaseMoveToNextGather();
    void pleaseMoveToPriorGather();

public slots:
    void handleList(int row);
    void handleMethod(int method);
    void prepGrouping();

private:
    void applyEnabled();
    void copyHeader();
    void listHeaderValues();
    void setBusy(bool busy);
    void selectRowQuietly(int row);
};

} // namespace Velmora
