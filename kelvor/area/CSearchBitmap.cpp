#include "area/CSearchBitmap.h"

// ---------------------------------------------------------------------------
// CSearchBitmap

CSearchBitmap::~CSearchBitmap()
{
    delete[] cellFlags;
    cellFlags = nullptr;
}
