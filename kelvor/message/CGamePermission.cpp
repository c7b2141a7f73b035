/*
 * Keeps one byte per permission number, with range-checked single access and a fill for the whole
 * table.
 */
#include "message/CMultiplayerSettings.h"

#include "frame/DkAssert.h"

uint8_t CGamePermission::GetPermission(int32_t n)
{
    if (n < 0 || n >= PERMISSION_COUNT) {
        ReportAssertionFailure(__LINE__, __FILE__, "CGamePermission::GetPermission:  Bad Permission requested.");
        // If the report returns, a bad number such as 8 reads as 0.
        return 0;
    }
    return m_permissions[n];
}

// A number outside 0..7 changes nothing: a peer's request can carry one.
void CGamePermission::SetPermission(int32_t n, uint8_t value)
{
    if (n < 0 || n >= PERMISSION_COUNT)
        return;
    m_permissions[n] = value;
}

void CGamePermission::SetAllPermissions(uint8_t value)
{
    // By reference, since a copy would leave m_permissions unchanged.
    for (uint8_t& permission : m_permissions)
        permission = value;
}
