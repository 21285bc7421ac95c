#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;
class Array_Double_3D;
class Array_Float_1D;
class Array_Float_3D;
class Array_I32_1D;
class Table;

// The working state of one geometry table (shots or stations) for the large-merge delay-time
// job: values per row and branch in single precision, the sums of a pass in double precision,
// the per-row corrections and read views of the geometry columns. The views are the table's
// cached column arrays; the wrapper holds them, so they stay valid while the job adds columns
// to the same table. Written by the job thread only, between worker sweeps.
class DT_TableWrapper_Merge {
public:
    DT_TableWrapper_Merge(const std::shared_ptr<Table>& table, int32_t branchCount);
    ~DT_TableWrapper_Merge();

    DT_TableWrapper_Merge(const DT_TableWrapper_Merge&) = delete;
    DT_TableWrapper_Merge& operator=(const DT_TableWrapper_Merge&) = delete;

    static std::shared_ptr<DT_TableWrapper_Merge> instance(const std::shared_ptr<Table>& table, int32_t branchCount);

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

    // ---- updates from the sums ----------------------------------------------------------------
    void updateDT(int32_t minFold, double damping);
    void updateV(int32_t minFold);
    void updateGrad(double factor);
    void updateGeomErr();
    void clearSums(int32_t slot);
    void clearSums();

    // ---- table copies (Float columns) ---------------------------------------------------------
    void copyFromTableToData_Value(int32_t attribute, int32_t branch);
    void copyFromTableToData_Sum(int32_t slot, int32_t branch);
    void copyFromTableToData();
    void copyFromDataToTable_Value(int32_t attribute, int32_t branch);
    void copyFromDataToTable_Sum(int32_t slot, int32_t branch);
    void copyFromDataToTable();

    float& value(int32_t attribute, int32_t branch, int64_t row) { return m_valueData[attribute][branch][row]; }
    double& sum(int32_t slot, int32_t branch, int64_t row) { return m_sumData[slot][branch][row]; }

    static constexpr int32_t ValueCount = 9;
    static constexpr int32_t SumCount = 12;

    // ---- state --------------------------------------------------------------------------------
    std::shared_ptr<Table> m_table;
    int32_t m_branchCount = 0;
    int32_t m_rowCount = 0;
    double* m_easting = nullptr;
    double* m_northing = nullptr;
    std::shared_ptr<Array_Float_1D> m_eastingCorr;
    std::shared_ptr<Array_Float_1D> m_northingCorr;
    int32_t* m_killed = nullptr;
    float* m_depth = nullptr;
    float* m_waterDepth = nullptr;
    float* m_uphole = nullptr;
    std::shared_ptr<Array_Float_1D> m_waterBottomCorr;
    std::shared_ptr<Array_Float_1D> m_upholeCorr;
    std::shared_ptr<Array_Float_3D> m_values;
    std::shared_ptr<Array_Double_3D> m_sums;

    // The table's arrays behind the views above, held so that a later array put on the table
    // cannot free them under the views.
    std::shared_ptr<Array_Double_1D> m_eastingArray;
    std::shared_ptr<Array_Double_1D> m_northingArray;
    std::shared_ptr<Array_I32_1D> m_killedArray;
    std::shared_ptr<Array_Float_1D> m_depthArray;
    std::shared_ptr<Array_Float_1D> m_waterDepthArray;
    std::shared_ptr<Array_Float_1D> m_upholeArray;

    float*** m_valueData = nullptr;
    double*** m_sumData = nullptr;

private:
    int64_t updateRows() const;
    bool validValue(int32_t attribute, int32_t branch) const;
};

} // namespace Velmora
