#pragma once

// A timing panel for one merge: how long writing a pick column back to the merge's datasets takes
// for a shot gather and for a station gather, with the file layer's I/O statistics of each run.
// Loading the gather under test is not defined, so the load buttons do nothing and the saves,
// having no gather, write nothing.

#include <QSplitter>

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Velmora {

class BoxLayoutWidget;
class ColorLabel;
class Gather;
class Program_Merge;
class SimpleTableView;

class MergeSpeedTestWidget : public QSplitter {
    Q_OBJECT
public:
    explicit MergeSpeedTestWidget(std::shared_ptr<Program_Merge> merge);
    ~MergeSpeedTestWidget() override;

    // Shows the I/O statistics of the file layer.
    void load_list(SimpleTableView* view);

    // One column of the panel: shots on the left, stations on the right.
    struct Column {
        QCheckBox* loadSeismic = nullptr;
        QLineEdit* id = nullptr;
        ColorLabel* traceCount = nullptr;
        ColorLabel* readTime = nullptr;
        ColorLabel* saveTime = nullptr;
        std::shared_ptr<Gather> gather;
        SimpleTableView* loadStatistics = nullptr;
        SimpleTableView* saveStatistics = nullptr;
    };

    std::shared_ptr<Program_Merge> m_merge;
    Column m_shot;
    Column m_station;

public slots:
    void reload();
    void reload_qfs();
    void shot_load();
    void shot_save();
    void station_load();
    void station_save();

private:
    BoxLayoutWidget* buildColumn(Column& column, bool shot);
    // Writes the test value into the pick column of the column's gather and times the write-back.
    void save(Column& column, bool clearBeforeWriteBack, bool notify);
};

} // namespace Velmora
