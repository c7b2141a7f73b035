// The selected party members.
#include "game/CSelectionGroup.h"

// Least body until the selection group's own work lands.
void CSelectionGroup::Clear()
{
    m_memberList.RemoveAll();
    m_changed = 1;
}
