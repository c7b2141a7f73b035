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
