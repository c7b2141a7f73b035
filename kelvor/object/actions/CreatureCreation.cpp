// The two actions that bring a new creature from a creature resource into
// the world: at the action's point in the acting object's area (7), or in
// the middle of the view of the area on screen (295). Either stands the
// creature on the nearest open spot of the search map for its size and
// files its script name in the area's name table so that scripts find it.
#include "object/CGameAIBase.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "object/AreaObjectOutline.h"
#include "projectile/CProjectile.h"
#include "util/ByteOrder.h"

#include <cstring>

namespace {

constexpr uint16_t kCreatureResourceType = 1009;

// Whether the key table knows a creature resource of that name; nothing is
// demanded.
BOOL HasCreatureResource(const CResourceName& name)
{
    return g_pKelvorDravek != nullptr &&
           g_pKelvorDravek->m_dimm.m_keyTable.FindEntry(name, kCreatureResourceType) != nullptr;
}

// A new registered creature from the resource, made at the point with the
// placement values of a creature that belongs to no spawn point and never
// expires; null, with the refusal in the error log, when the file cannot be
// read or the registry refuses it.
CGameSprite* BuildCreature(const CResourceName& name, const POINT& start)
{
    CCreatureResourceHolder holder(name);
    const BYTE* pData = holder.Demand();
    if (pData == nullptr)
        return nullptr;
    CGameSprite* pCreature =
        CGameSprite::Create(pData, holder.GetDataSize(), 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF, start.x, start.y, 0);
    holder.Release();
    if (pCreature == nullptr) {
        WriteToLogFileFormat(GetErrorFile(), "Create creature: the creature %s could not be built\n",
                             name.GetString());
        return nullptr;
    }
    pCreature->SetResourceName(name);
    return pCreature;
}

// Stands the creature on the open spot nearest to the cell, as far as its
// footprint needs, in the list its animation names.
void PlaceNear(CGameSprite& creature, CGameArea& area, POINT cell, const uint8_t* terrainTable)
{
    CGameAnimation& animation = creature.GetAnimation();
    const POINT open = area.searchMap.GetNearestOpenSquare(cell.x, cell.y, terrainTable,
                                                           animation.GetPersonalSpace(), -1);
    creature.AddToArea(&area, SearchCellToPoint(open.x, open.y), 0, animation.GetMovementKind());
}

// The script name without its trailing blanks is empty.
BOOL IsBlankScriptName(const char* szScriptName)
{
    for (size_t n = strnlen(szScriptName, CGameVariable::NameLength); n > 0; --n)
        if (szScriptName[n - 1] != ' ')
            return FALSE;
    return TRUE;
}

} // namespace

// Id 7: creature S1 at P, or, with P at (-1, -1), where this object would
// launch a projectile from. Even a blank script name is filed.
int16_t CGameAIBase::PlaceNewCreature()
{
    CGameArea* pArea = m_pArea;
    if (pArea == nullptr)
        return ACTION_ERROR;
    POINT start = m_curAction.m_point;
    if (start.x == -1 && start.y == -1)
        CProjectile::GetObjectPosition(m_id, &start, 1);
    const CResourceName name(m_curAction.m_string1);
    if (!HasCreatureResource(name))
        return ACTION_ERROR;
    CGameSprite* pCreature = BuildCreature(name, start);
    if (pCreature == nullptr)
        return ACTION_ERROR;
    PlaceNear(*pCreature, *pArea, PointToSearchCell(start.x, start.y), GetVisibleTerrainTable());
    areaobject::EnterName(pArea, pCreature->m_scriptName, pCreature->GetId());
    return ACTION_DONE;
}

// Id 295: creature S1 in the middle of the view of the area on screen. With
// no area on screen nothing is made.
int16_t CGameAIBase::PlaceNewCreatureInView(const CString& name)
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return ACTION_ERROR;
    const CResourceName resource(name);
    if (!HasCreatureResource(resource))
        return ACTION_ERROR;
    int32_t nViewX = 0;
    int32_t nViewY = 0;
    pArea->viewport.GetViewPosition(nViewX, nViewY);
    const RECT& view = pArea->viewport.viewRect;
    const POINT cell = PointToSearchCell(nViewX + (view.right - view.left) / 2, nViewY + (view.bottom - view.top) / 2);
    CGameSprite* pCreature = BuildCreature(resource, POINT{-1, -1});
    if (pCreature == nullptr)
        return ACTION_ERROR;
    if (!IsBlankScriptName(pCreature->m_scriptName))
        areaobject::EnterName(pArea, pCreature->m_scriptName, pCreature->GetId());
    PlaceNear(*pCreature, *pArea, cell, VISIBLE_TERRAIN_TABLE);
    return ACTION_DONE;
}
