// The area's saved state.
#include "area/CGameArea.h"

#include "app/KvResTypes.h"

#include <cstring>

// Least body until the area file's writer is built: the saved area is the
// area file's signature alone.
void CGameArea::Marshal(uint8_t** ppData, uint32_t* pSize, uint8_t /*showProgress*/)
{
    *ppData = new uint8_t[8];
    std::memcpy(*ppData, kvfile::Are.signature, 4);
    std::memcpy(*ppData + 4, kvfile::Are.version, 4);
    *pSize = 8;
}

// Least body until the area file's reader is built: the area takes its name
// and counts as loaded.
void CGameArea::Unmarshal(const uint8_t* /*pData*/, uint32_t /*size*/, uint8_t /*showProgress*/,
                          const CString& sAreaName)
{
    resourceName = sAreaName;
    loaded = 1;
}
