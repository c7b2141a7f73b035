// The creature's selection state (its membership of the game's selection
// group, which also refreshes the marker of the creature it targets) and the
// overhead text shown while the pointer rests on it.
//
// Runs on the game tick or in the main thread's input handlers.
#include "creature/ObjCreature.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"

namespace {

constexpr COLORREF kOverheadColour = 0xFFFFFF;
const char kOverheadFont[] = "VSHRFONT";

// Selecting or unselecting a controllable creature shows or hides the
// pulsing ring on the creature it targets; a ring showing the targeted image
// (state 2) is left alone.
void RefreshTargetMarker(CGameSprite& creature, uint8_t nState)
{
    const int32_t nTargetId = creature.m_target.m_id;
    if (nTargetId == -1 || !creature.IsControllable(0) || g_pObjectRegistry == nullptr)
        return;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(nTargetId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        CTargetMarker& marker = static_cast<CGameSprite*>(pObject)->m_marker;
        uint8_t nMode;
        {
            std::lock_guard<std::mutex> hold(marker.m_lock);
            nMode = marker.m_mode;
        }
        if (nMode != CTargetMarker::MODE_IMAGE)
            marker.SetState(nState, FALSE);
    }
    g_pObjectRegistry->ReleaseDeny(nTargetId, CGameObjectRegistry::kGameThread);
}

} // namespace

void CGameSprite::Select()
{
    m_selected = TRUE;
    if (CVtxGame* pGame = Game())
        pGame->GetSelectionGroup()->AddMember(this);
    RefreshTargetMarker(*this, CTargetMarker::MODE_PULSING_ELLIPSE);
}

void CGameSprite::Unselect()
{
    m_selected = FALSE;
    if (CVtxGame* pGame = Game())
        pGame->GetSelectionGroup()->RemoveMember(this);
    RefreshTargetMarker(*this, CTargetMarker::MODE_ELLIPSE);
}

// A party member shows "name: hit points/maximum", anyone else the name. The
// text joins the creature's pointer text already up instead of stacking.
void CGameSprite::ShowOverheadText(int32_t /*nUnused*/)
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    CString sText;
    if (pGame->GetCharacterIndex(m_id) != -1)
        sText.Format("%s: %d/%d", static_cast<LPCSTR>(m_name), static_cast<int>(GetBaseHitPoints()),
                     static_cast<int>(m_derivedStats.m_maxHitPoints));
    else
        sText = m_name;
    auto* pText = new CFloatMessage(sText, -1, -1, m_id, kOverheadColour, 0, CFloatMessage::KIND_POINTER);
    pText->SetFontName(CString(kOverheadFont));
    pArea->AddFloatingText(pText, TRUE);
}
