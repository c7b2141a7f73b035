#include "area/CVisibility.h"

// ---------------------------------------------------------------------------
// CVisibility

CVisibility::CVisibility()
{
    // Stands in until sight marking is built: the ellipse step tables and the
    // sight range of the first party member (BuildRangeTables,
    // UpdateSightRange) come with it; R and V keep their defaults.
}

CVisibility::~CVisibility()
{
    delete[] stepsA;
    stepsA = nullptr;
    delete[] stepsB;
    stepsB = nullptr;
    area = nullptr;
}

// Least bodies of the viewer slots: a viewer takes the first free slot and
// gives it back; the sight marking from its point comes with it.
BOOL CVisibility::AddViewer(POINT /*point*/, int32_t id, const uint8_t* /*terrainTable*/)
{
    for (int32_t& nViewer : viewerIds)
        if (nViewer == id)
            return TRUE;
    for (int32_t& nViewer : viewerIds) {
        if (nViewer == -1) {
            nViewer = id;
            return TRUE;
        }
    }
    return FALSE;
}

void CVisibility::RemoveViewer(POINT /*point*/, int32_t id)
{
    for (int32_t& nViewer : viewerIds)
        if (nViewer == id)
            nViewer = -1;
}
