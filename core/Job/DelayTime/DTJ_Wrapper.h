#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;
class Array_Double_3D;
class Array_Float_3D;
class Table;

// The working state of one geometry table (shots or stations) of a delay-time model while a
// delay-time job iterates: per row and branch the values, fold, error and the sums a pass
// collects, in one float volume [attribute][branch][row] indexed directly by the passes; the
// bulk copies are the only table accesses. Used by one thread at a time; no locks.
class DTJ_Wrapper {
public:
    DTJ_Wrapper(const std::shared_ptr<Table>& table, int32_t branchCount);
    ~DTJ_Wrapper();

    DTJ_Wrapper(const DTJ_Wrapper&) = delete;
    DTJ_Wrapper& operator=(const DTJ_Wrapper&) = delete;

    static std::shared_ptr<DTJ_Wrapper> instance(const std::shared_ptr<Table>& table, int32_t branchCount);

    // ---- corrections (ms, added to each pick time) --------------------------------------------
    void waterBottomCorr_vertical(double vw);
    void waterBottomCorr_raypath(double vw);
    void upholeCorr_uphole();
    void upholeCorr_raypath();

    // ---- values -------------------------------------------------------------------------------
    void clearDT();
    // Moves the rows that hold a value by delta; a row at the no-value marker keeps it, and no
    // delay time ends below the floor (delayTimeJob_shiftValues).
    void shift(int32_t attribute, int32_t branch, double delta);
    double average(int32_t attribute, int32_t branch);
    double average_useMinOff(int32_t attribute, int32_t branch, double limit);
    void force_increase(int32_t attribute, double percent);

    // ---- updates from the sums ----------------------------------------------------------------
    void updateDT(int32_t minFold, double damping);
    void updateV(int32_t minFold);
    void addGrad(int64_t row, int32_t branch, double value, double error, double weight, double abscissa);
    void updateGrad(double damping);
    void updateGeomErr();

    // ---- combining workers --------------------------------------------------------------------
    void copyDataFromParent(int32_t attribute, const std::shared_ptr<DTJ_Wrapper>& parent);
    void addDataToParent(int32_t attribute, const std::shared_ptr<DTJ_Wrapper>& parent);
    void addSums_MPI(const std::shared_ptr<Array_Double_3D>& sums, int32_t attribute);
    void addSums_MPI(const std::shared_ptr<Array_Double_3D>& sums);

    // ---- table copies -------------------------------------------------------------------------
    void copyFromTableToData(int32_t attribute, int32_t branch);
    void copyFromTableToData();
    void copyFromDataToTable();
    void saveSqlite(const std::string& path);
    void clearSums(int32_t attribute);
    void clearSums();
    void printRange(const std::string& label, int32_t attribute, int32_t branch);

    // The value cell of (attribute, branch, row); no check.
    float& at(int32_t attribute, int32_t branch, int64_t row) { return m_data[attribute][branch][row]; }

    static constexpr int32_t AttributeCount = 21;

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<Table> m_table;
    int32_t m_branchCount = 0;
    int32_t m_killedColumn = -1;
    int32_t m_rowCount = 0;
    std::shared_ptr<Array_Float_3D> m_values;
    std::shared_ptr<Array_Bool_1D> m_killed;
    std::shared_ptr<Array_Double_1D> m_depth;
    std::shared_ptr<Array_Double_1D> m_waterDepth;
    std::shared_ptr<Array_Double_1D> m_uphole;
    std::shared_ptr<Array_Double_1D> m_waterBottomCorr;
    std::shared_ptr<Array_Double_1D> m_upholeCorr;

    // Raw views of the arrays above, for the loops.
    float*** m_data = nullptr;
    bool* m_killedData = nullptr;
    double* m_depthData = nullptr;
    double* m_waterDepthData = nullptr;
    double* m_upholeData = nullptr;
    double* m_waterBottomCorrData = nullptr;
    double* m_upholeCorrData = nullptr;

private:
    // Rows the update loops may touch: the table's current count, never past the arrays.
    int64_t updateRows() const;
};

} // namespace Velmora
