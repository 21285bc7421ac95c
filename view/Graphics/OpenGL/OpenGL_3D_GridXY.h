#pragma once

// A rotated grid surface of the 3-D scene: node (i, j) lies at origin + i·(i step) + j·(j step),
// carries an elevation and a colour value, and is drawn as smooth-shaded triangle strips with
// per-node normals. Nodes without a value are filled from their neighbours (lazily, at the next
// render) for shading; only nodes that received both values start a strip. Usable after
// setNodeCounts; until then it draws and measures nothing.

#include "Graphics/OpenGL/OpenGL_3D_Renderable_Interface.h"

#include <memory>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Interpolator_EmptyGrid;

class OpenGL_3D_GridXY : public OpenGL_3D_Renderable_Interface {
public:
    OpenGL_3D_GridXY();
    ~OpenGL_3D_GridXY() override;

    // A 300 × 300 test surface: five colour waves along i, five elevation waves along j.
    static std::shared_ptr<OpenGL_3D_GridXY> example();

    bool OpenGL_3D_dirty(int tag) override;
    void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) override;
    void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                 std::shared_ptr<Bounds> z) override;
    void OpenGL_3D_render(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view) override;
    void OpenGL_3D_paint(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter) override;

    // ---- setters (each marks the grid dirty)
    void setNodeCounts(int ni, int nj);
    void setOrigin(double x, double y);
    void setSize(double si, double sj);
    void setAngle(double radians);
    void setAlpha(float a);
    void setColor(int i, int j, float v);
    void setElevation(int i, int j, float z);

    // ---- helpers
    void computeInternals();
    double getCoordFromIndices_X(int i, int j) const;
    double getCoordFromIndices_Y(int i, int j) const;
    void interpolate_color();
    void interpolate_elevation();
    void computeNormals();

    int m_smoothColor = 2;
    int m_smoothElevation = 3;
    bool m_dirty = false;
    double m_originX = 0;
    double m_originY = 0;
    double m_sizeI = 1;
    double m_sizeJ = 1;
    double m_angle = 0;
    int m_ni = 0;
    int m_nj = 0;
    float m_alpha = 1;
    std::shared_ptr<Array_Float_2D> m_elevation;
    std::shared_ptr<Array_Float_2D> m_color;
    std::shared_ptr<Array_Float_2D> m_normalX;
    std::shared_ptr<Array_Float_2D> m_normalY;
    std::shared_ptr<Array_Float_2D> m_normalZ;
    std::shared_ptr<Array_Bool_2D> m_colorSet;
    std::shared_ptr<Array_Bool_2D> m_elevationSet;
    bool m_colorFillingDue = false;
    bool m_elevationFillingDue = false;
    std::shared_ptr<Interpolator_EmptyGrid> m_gapFiller;
    bool m_normalsValid = false;
    std::shared_ptr<Bounds> m_boundsElevation;
    std::shared_ptr<Bounds> m_boundsColor;
    double m_stepI[2] = {1, 0};
    double m_stepJ[2] = {0, 1};

private:
    bool inside(int i, int j) const { return i >= 0 && j >= 0 && i < m_ni && j < m_nj; }
    // Fills the nodes without a value from the set ones, then smooths the whole array.
    void fillGaps(Array_Float_2D& values, const Array_Bool_2D& set, int smoothing);
};

} // namespace Velmora
