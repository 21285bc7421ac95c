#pragma once

#include <QSplitter>

#include <memory>
#include <string>

class QLabel;

namespace Velmora {

class FileSelectorWidget_Grid;
class Grid3D;
class Painter_CompositeWidget;
class Segy;
class SegyDictionary;

// The SEG-Y window's grid tab: fits the inline/crossline grid of the open post-stack file or of
// an ES360 bin listing and shows its corners, and uses a saved grid to select the traces of a
// pre-stack SEG-Y file, or the records of binary geometry files, whose positions lie over its
// covered bins. Selections are byte copies: kept traces and records are written as they are in
// the input. Only "Extract grid..." uses the window's reader and map.
class SegyWidget_GridAnalysis : public QSplitter {
    Q_OBJECT
public:
    SegyWidget_GridAnalysis(std::shared_ptr<Segy> segy, std::shared_ptr<SegyDictionary> map);
    ~SegyWidget_GridAnalysis() override;

    // Shows the four corners (inline, crossline, X, Y) of the grid.
    void handleGrid(std::shared_ptr<Grid3D> grid);

    std::shared_ptr<Segy> m_segy;
    std::shared_ptr<SegyDictionary> m_dictionary;
    QLabel* m_corners[4][4] = {};
    FileSelectorWidget_Grid* m_inputSegy = nullptr;
    FileSelectorWidget_Grid* m_inputDictionary = nullptr;
    FileSelectorWidget_Grid* m_outputSegy = nullptr;
    FileSelectorWidget_Grid* m_segyGrid = nullptr;
    FileSelectorWidget_Grid* m_inputPath = nullptr;
    FileSelectorWidget_Grid* m_binaryGrid = nullptr;
    FileSelectorWidget_Grid* m_outputPath = nullptr;
    Painter_CompositeWidget* m_plot = nullptr;

public slots:
    void createFilteredSegy();
    void createFilteredBinary();
    void scanHeaders();
    void scan_es360_grid();

private:
    // The saved grid of the file, or null after a message naming it.
    std::shared_ptr<Grid3D> readGrid(const QString& title, const std::string& path);
};

} // namespace Velmora
