// The selected party members.
#include "game/CSelectionGroup.h"

// Least body until the selection group's own work lands.
void CSelectionGroup::Clear()
{
    m_memberList.RemoveAll();
    m_changed = 1;
}

// Least body until the selection group's own work lands: ids are kept in the
// pointer slots of the member list.
int32_t CSelectionGroup::GetLeaderId()
{
    if (m_memberList.IsEmpty())
        return -1;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(m_memberList.GetHead()));
}

// Least body until the selection group's own work lands: the members' stop
// comes with it.
void CSelectionGroup::StopMembers() {}

// Least body until the selection group's own work lands: the order by party
// slot comes with it.
void CSelectionGroup::SortByParty() {}
