// The game state's party selection and character slots.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGameHolds.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "menuscreens/VtxScreenSave.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"
#include "ui/controls/UIControlButtons.h"

using vtxgame::DenyCreature;
using vtxgame::ReleaseDeny;
using vtxgame::ReleaseShare;
using vtxgame::ShareCreature;

// Selects and unselects the party and the other controlled creatures, and brings the portraits,
// the action bar and the visible area into line with the result. Creatures are reached by id
// through the object registry: a share or deny hold is taken, checked and released again on each
// path. m_partyIds gives the portrait order, while m_fixedCharacterSlots is a separate table with
// -1 for a free slot. After a selection change the action bar has to be set again, because it does
// not follow selectionGroup by itself.
CGameArea* CVtxGame::GetLoadedArea(LPCSTR szAreaName)
{
    for (CGameArea* pArea : m_areaSlots)
        if (pArea != nullptr && pArea->resourceName == CString(szAreaName))
            return pArea;
    return nullptr;
}

BOOL CVtxGame::EnablePortraitButton(BYTE nIndex, BOOL bEnable)
{
    if (WorldScreen() == nullptr)
        return FALSE;
    // A world screen that has not loaded its layout has no portraits yet
    // (the start menu starts an empty game before play is ever shown).
    if (!WorldScreen()->m_manager.m_bLoaded)
        return FALSE;
    // The TRUE that follows says only that the world screen has its layout, not that the button
    // changed.
    WorldScreen()->SetControlPairShown(1, nIndex, bEnable);
    return TRUE;
}

namespace {

constexpr int32_t kPortraitPanel = 1;
constexpr int32_t kMenuPanel = 2;
constexpr int32_t kActionPanel = 3;
constexpr uint8_t kSelectionSoundEntry = 20;
constexpr int32_t kModeNormal = 0;
constexpr int32_t kModeGroup = 6;
constexpr uint8_t kLastLayoutClass = 18;   // classes 1..18 have their own action bar

void SpeakSelection(CGameSprite* pCreature)
{
    pCreature->PlaySoundSetEntry(kSelectionSoundEntry, 1, 0, 0, -1);
}

// Callers hold the creature shared already; the change itself is made under a deny hold as well.
// When that hold is not granted the selection stays as it was, and the caller is not told.
void SelectHeld(CGameSprite* pCreature)
{
    if (DenyCreature(pCreature->GetId()) == nullptr)
        return;
    pCreature->Select();
    ReleaseDeny(pCreature->GetId());
}

void UnselectHeld(CGameSprite* pCreature)
{
    if (DenyCreature(pCreature->GetId()) == nullptr)
        return;
    pCreature->Unselect();
    ReleaseDeny(pCreature->GetId());
}

// The action bar of one selected creature: classes 1..18 have their own
// layout (mode 0 each), every other class the group's.
int32_t ActionBarModeOfClass(const CAIObjectType& cType)
{
    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    cType.GetClassPair(nFirst, nSecond);
    // When the pair holds two different classes and the creature does not count as the second, the
    // first decides; otherwise the stored class does. A result of 18 gives mode 0, while 0 or 19
    // gives mode 6.
    const uint8_t nClass = nFirst != nSecond && !cType.IsOfClass(nSecond, TRUE) ? nFirst : cType.GetClass();
    return nClass >= 1 && nClass <= kLastLayoutClass ? kModeNormal : kModeGroup;
}

} // namespace

void CVtxGame::SelectAllCharacters(BYTE bPlaySound)
{
    CGameArea* pVisible = GetVisibleArea();
    for (int16_t i = 0; i < m_partyCount; ++i) {
        const int32_t nId = m_partyIds[i];
        CGameSprite* pCreature = ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        // Members in the visible area are only ever added here: one that is selected but not
        // controllable stays selected. Members standing elsewhere are dropped from the selection.
        if (pCreature->m_pArea == pVisible) {
            const BOOL bControllable = pCreature->IsControllable(0);
            if (bControllable && !pCreature->m_selected) {
                SelectHeld(pCreature);
                InvalidatePortrait(i, kPortraitPanel);
            }
            // A member that was selected already may speak too. Clearing the flag lets one
            // creature speak per call, and the second loop shares the same flag.
            if (bControllable && bPlaySound) {
                SpeakSelection(pCreature);
                bPlaySound = FALSE;
            }
        } else if (pCreature->m_selected) {
            UnselectHeld(pCreature);
            InvalidatePortrait(i, kPortraitPanel);
        }
        ReleaseShare(nId);
    }
    // These creatures have no portrait to redraw, and unlike party members they are not unselected
    // when they stand in another area.
    for (POSITION pos = m_controlledCreatures.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the share is tried, so skipping an unreadable creature
        // cannot stall the loop.
        const int32_t nId = m_controlledCreatures.GetNext(pos);
        CGameSprite* pCreature = ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        if (pCreature->m_pArea == pVisible && pCreature->IsControllable(0)) {
            if (!pCreature->m_selected)
                SelectHeld(pCreature);
            if (bPlaySound) {
                SpeakSelection(pCreature);
                bPlaySound = FALSE;
            }
        }
        ReleaseShare(nId);
    }
    // Runs after the last hold is released, since it shares the leader anew.
    UpdateActionBarForSelection();
}

void CVtxGame::UnselectAll()
{
    // The count and the ids are taken once before the loop, so the loop does not depend on the
    // group while members are being unselected.
    const int32_t nCount = selectionGroup.GetCount();
    int32_t* pIds = selectionGroup.GetMemberIds();
    for (int32_t i = 0; i < nCount; ++i) {
        CGameSprite* pCreature = DenyCreature(pIds[i]);
        if (pCreature == nullptr)
            continue;
        pCreature->Unselect();
        ReleaseDeny(pIds[i]);
        InvalidatePortrait(GetCharacterIndex(pIds[i]), kPortraitPanel);
    }
    // The id array belongs to this method once GetMemberIds has returned it.
    delete[] pIds;
}

// The visible area becomes another loaded area: the old one forgets the
// pointer and stops being shown.
void CVtxGame::SwitchVisibleArea(CGameArea* pArea)
{
    if (CGameArea* pOld = GetVisibleArea()) {
        pOld->hoverObjectId = -1;
        pOld->hoverFound = 0;
        pOld->hoverTicks = 0;
        pOld->OnDeactivate();
    }
    // The index moves between the two calls: the old area is deactivated while it is still the
    // recorded one, and the new one is activated once it is recorded.
    m_visibleAreaIndex = pArea->areaSlot;
    pArea->OnActivate();
}

// Returns 1 once the creature is known and could be shared, even if it was not selected in the
// end; 0 means the id is neither in the party nor controlled, or cannot be read.
int32_t CVtxGame::SelectCharacter(int32_t nObjectId, BYTE bPlaySound)
{
    const int16_t nIndex = GetCharacterIndex(nObjectId);
    if (nIndex == -1 && m_controlledCreatures.Find(nObjectId) == nullptr)
        return 0;
    CGameSprite* pCreature = ShareCreature(nObjectId);
    if (pCreature == nullptr)
        return 0;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    const BOOL bShift = pWorld != nullptr && pWorld->GetShiftKey();
    // Without Shift a selected creature is toggled off; with Shift it falls through to the next
    // branch and stays selected. SelectCharacterByPortrait may have run UnselectAll before, in
    // which case a plain click finds the creature unselected and selects it.
    if (pCreature->m_selected && !bShift) {
        UnselectHeld(pCreature);
    } else if (pCreature->m_pArea == GetVisibleArea() || selectionGroup.IsEmpty()) {
        if (pCreature->IsControllable(0) && pCreature->m_pArea != nullptr) {
            // A creature in another area gets here only while nothing is selected. Its area is
            // made visible first, so that the selection does not begin outside the view.
            if (pCreature->m_pArea != GetVisibleArea())
                SwitchVisibleArea(pCreature->m_pArea);
            SelectHeld(pCreature);
        }
    }
    // Depends on control alone, so the voice is heard whichever branch was taken above.
    if (bPlaySound && pCreature->IsControllable(0))
        SpeakSelection(pCreature);
    ReleaseShare(nObjectId);
    // nIndex is -1 for a controlled creature outside the party, which has no portrait.
    if (nIndex != -1)
        InvalidatePortrait(nIndex, kPortraitPanel);
    UpdateActionPanel();
    return 1;
}

// The world screen's action panel, while shown, follows the selection. The
// world screen shows and hides it by enabling it; its active flag stays set
// while it is hidden.
void CVtxGame::UpdateActionPanel()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CUILayoutPanel* pPanel = pWorld != nullptr ? pWorld->m_manager.GetPanel(kActionPanel) : nullptr;
    if (pPanel == nullptr || !pPanel->m_bEnabled)
        return;
    // An empty group has no leader to show, so the menu is closed instead of refreshed.
    if (selectionGroup.IsEmpty()) {
        pWorld->CloseActionMenu();
        return;
    }
    auto* pPortrait = dynamic_cast<CUIControlShapedButton*>(pPanel->GetControl(0));
    if (pPortrait != nullptr)
        SetPortraitButtonPartyMember(pPortrait, GetCharacterIndex(selectionGroup.GetLeaderId()));
    // A single creature gets mode 0 here whatever its class. UpdateActionBarForSelection looks at
    // the class, and SelectCharacterByPortrait calls it after SelectCharacter, so its mode is the
    // one that lasts there.
    m_actionButtons.SetMode(selectionGroup.GetCount() > 1 ? kModeGroup : kModeNormal);
    m_actionButtons.UpdateButtons(1, 0);
}

void CVtxGame::SelectCharacterByPortrait(int16_t nIndex, int32_t bClearOthers)
{
    CGameArea* pVisible = GetVisibleArea();
    // With an interaction pending and an object under the pointer, the click goes to that object.
    // The selection stays as it is and nIndex is not looked at.
    if (interactionMode != 0 && pVisible != nullptr && pVisible->hoverObjectId != -1) {
        const int32_t nTarget = pVisible->hoverObjectId;
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShare(nTarget, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
            CGameObjectRegistry::kDone) {
            const POINT ptAt = pObject->m_pos;
            // Mode 1 acts on the ground at the object's position; the other non-zero modes act on
            // the object itself. The share is kept until the handler returns.
            if (interactionMode == 1)
                pVisible->OnGroundClick(ptAt);
            else
                pObject->OnClicked(ptAt);
            ReleaseShare(nTarget);
        }
        return;
    }
    if (nIndex < 0 || nIndex >= m_partyCount)
        return;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    const BOOL bModifier = pWorld != nullptr && (pWorld->GetCtrlKey() || pWorld->GetShiftKey());
    // Ctrl, Shift or a zero bClearOthers keeps the others selected. With one member selected,
    // Shift on a second portrait gives a group of two and thus mode 6.
    if (!bModifier && bClearOthers)
        UnselectAll();
    SelectCharacter(m_partyIds[nIndex], 1);
    // Needed even after SelectCharacter, which sets the mode only while the action panel is
    // enabled.
    UpdateActionBarForSelection();
}

void CVtxGame::UpdateActionBarForSelection()
{
    // Drops a pending interaction, so the next portrait click selects again instead of acting on
    // the hovered object.
    interactionMode = 0;
    m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
    // Stays in force when nothing is selected or when the single leader cannot be shared.
    int32_t nMode = kModeNormal;
    if (selectionGroup.GetCount() == 1) {
        const int32_t nLeader = selectionGroup.GetLeaderId();
        if (CGameSprite* pLeader = ShareCreature(nLeader)) {
            nMode = ActionBarModeOfClass(pLeader->m_typeAI);
            ReleaseShare(nLeader);
        }
    } else if (selectionGroup.GetCount() > 1) {
        nMode = kModeGroup;
    }
    m_actionButtons.SetMode(nMode);
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr && pWorld->m_popupPanelId == CZvVtxScreenWorld::PanelContainer)
        pWorld->CloseContainerPanel();
}

void CVtxGame::CenterViewOnCharacter(int16_t nIndex)
{
    if (nIndex < 0 || nIndex >= m_partyCount)
        return;
    const int32_t nId = m_partyIds[nIndex];
    CGameSprite* pCreature = ShareCreature(nId);
    if (pCreature == nullptr)
        return;
    // Scrolls the creature's own area, which need not be the visible one; a creature in no area
    // moves nothing.
    if (CGameArea* pArea = pCreature->m_pArea) {
        const RECT& rView = pArea->viewport.viewRect;
        const int32_t nHalfWidth = (rView.right - rView.left) / 2;
        // The animation's value is added to the half height and so moves the view up. With a view
        // 400 high, a value of 20 and the creature at y 1000, the top becomes 1000 - 220 = 780,
        // and the creature stands 20 below the middle.
        const int32_t nHalfHeight = (rView.bottom - rView.top) / 2 + pCreature->GetAnimation().GetValueB();
        pArea->viewport.SetViewPosition(pCreature->m_pos.x - nHalfWidth, pCreature->m_pos.y - nHalfHeight, TRUE);
    }
    ReleaseShare(nId);
}

// Screens without the party's portraits, or showing something else in their
// panel 1, are left alone.
void CVtxGame::InvalidatePortrait(int16_t nIndex, int32_t nPanelId)
{
    if (g_pKelvorDravek == nullptr)
        return;
    CEngineScreen* pCurrent = g_pKelvorDravek->GetCurrentScreen();
    if (pCurrent == nullptr || pCurrent == g_pKelvorDravek->m_pKelvorProjector ||
        pCurrent == g_pKelvorDravek->m_pScreenMultiPlayer || pCurrent == g_pKelvorDravek->m_pScreenWorldMap ||
        pCurrent == g_pKelvorDravek->m_pScreenSave)
        return;
    // A screen of another kind, a missing panel or a missing control each ends in null, so callers
    // need not know which screen is shown.
    CGameScreen* pScreen = dynamic_cast<CGameScreen*>(pCurrent);
    CUILayoutPanel* pPanel = pScreen != nullptr ? pScreen->m_manager.GetPanel(static_cast<uint32_t>(nPanelId)) : nullptr;
    CUIControl* pPortrait = pPanel != nullptr ? pPanel->GetControl(static_cast<uint32_t>(nIndex)) : nullptr;
    if (pPortrait != nullptr)
        pPortrait->Invalidate();
}

void CVtxGame::UpdateScreenButtons()
{
    CGameScreen* pScreen =
        g_pKelvorDravek != nullptr ? dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen()) : nullptr;
    CUILayoutPanel* pPanel = pScreen != nullptr ? pScreen->m_manager.GetPanel(kMenuPanel) : nullptr;
    if (pPanel == nullptr)
        return;
    UpdateFollowButton(pPanel);
    if (auto* pScripts = dynamic_cast<CUIControlButtonPartyAI*>(pPanel->GetControl(4)))
        pScripts->Refresh();
}

BOOL CVtxGame::SetPortraitTooltip(int16_t nIndex, DWORD dwStrref)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CUILayoutPanel* pPanel = pWorld != nullptr ? pWorld->m_manager.GetPanel(kPortraitPanel) : nullptr;
    CUIControl* pPortrait = pPanel != nullptr ? pPanel->GetControl(static_cast<uint32_t>(nIndex)) : nullptr;
    if (pPortrait == nullptr)
        return FALSE;
    pPortrait->SetTooltipRef(static_cast<int32_t>(dwStrref));
    // Hides a tooltip that may still be open with the former text.
    pPortrait->HideTooltip();
    return TRUE;
}

// The portrait controls draw on the main thread: the member is shared for
// the drawing side, waiting while the game thread holds it.
BYTE CVtxGame::DrawPortraitHighlight(int16_t nIndex, POINT ptScreen, BOOL bPressed, BOOL bMarker, BOOL bFlag)
{
    if (nIndex < 0 || nIndex >= m_partyCount)
        return CGameObjectRegistry::kBadId;
    const int32_t nId = m_partyIds[nIndex];
    CGameObject* pObject = nullptr;
    // Starts as denied only to enter the loop. Denied and shared are tried again; any other
    // failure ends the loop and is handed to the caller.
    BYTE nResult = CGameObjectRegistry::kDenied;
    while (nResult == CGameObjectRegistry::kDenied || nResult == CGameObjectRegistry::kShared)
        nResult = g_pObjectRegistry->GetShare(nId, CGameObjectRegistry::kDrawThread, &pObject, INFINITE);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    // An object of another type draws nothing, but its share is still released below.
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
        static_cast<CGameSprite*>(pObject)->RenderPortraitFrame(ptScreen, bPressed, bMarker, bFlag);
    // The release must name the same thread side as the GetShare above. Its result, not that of
    // the share, is what the caller gets on success.
    return g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kDrawThread, INFINITE);
}

// The argument is not used: the area comes from GetVisibleArea. Without one, the interaction state
// and the tile pool are still reset and the button mode is still restored.
int32_t CVtxGame::OnVisibleAreaActivate(CGameArea* /*pArea*/)
{
    interactionMode = 0;
    m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
    m_tileMemoryPool.Clear();
    if (CGameArea* pVisible = GetVisibleArea())
        pVisible->OnActivate();
    return m_actionButtons.RestorePreviousMode();
}

void CVtxGame::OnVisibleAreaDeactivate()
{
    if (CGameArea* pVisible = GetVisibleArea())
        pVisible->OnDeactivate();
}

// The world screen's activation steps are the visible area's; the display
// mode is the screen's and the area draws through it later.
void CVtxGame::ActivateWorld(CDisplayMode* /*pDisplayMode*/)
{
    OnVisibleAreaActivate(GetVisibleArea());
}

void CVtxGame::DeactivateWorld()
{
    OnVisibleAreaDeactivate();
}

// The protagonist's area is recorded anew from where it stands now; while
// it stands in no area, or cannot be read, the record stays.
void CVtxGame::RefreshProtagonistArea()
{
    const int32_t nId = m_fixedCharacterSlots[0];
    CGameSprite* pProtagonist = ShareCreature(nId);
    if (pProtagonist == nullptr)
        return;
    if (pProtagonist->m_pArea != nullptr)
        m_masterArea = pProtagonist->m_pArea;
    ReleaseShare(nId);
}

// Members that cannot be shared are passed over and count as not travelling.
int32_t CVtxGame::IsAnyCharacterTravelPending()
{
    for (int32_t nId : m_fixedCharacterSlots) {
        CGameSprite* pCreature = ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        const BOOL bPending = pCreature->IsTravelPending();
        // Released before the answer is looked at, so the early return leaves no hold behind.
        ReleaseShare(nId);
        if (bPending)
            return 1;
    }
    return 0;
}

// Members that cannot be shared do not count against the area; if none can be read the answer is
// 1.
int32_t CVtxGame::AreAllCharactersInArea(CGameArea* pArea)
{
    for (int32_t nId : m_fixedCharacterSlots) {
        CGameSprite* pCreature = ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        const BOOL bElsewhere = pCreature->m_pArea != pArea;
        ReleaseShare(nId);
        if (bElsewhere)
            return 0;
    }
    return 1;
}

// Every party member that can be read stands in the first one's area;
// 55021 (the party is scattered) otherwise.
BOOL CVtxGame::CheckPartyGathered(DWORD& dwReason)
{
    constexpr DWORD kPartyScattered = 55021;
    CGameArea* pFirstArea = nullptr;
    bool bFirst = true;
    for (int16_t i = 0; i < m_partyCount; ++i) {
        const int32_t nId = GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        CGameArea* pArea = pObject->GetArea();
        m_objectRegistry.ReleaseShareFast(nId);
        // A flag marks the first member because its area may itself be null: with the first in no
        // area and the second in one, the party counts as scattered. dwReason is written only on
        // failure.
        if (bFirst) {
            pFirstArea = pArea;
            bFirst = false;
        } else if (pArea != pFirstArea) {
            dwReason = kPartyScattered;
            return FALSE;
        }
    }
    return TRUE;
}

BYTE CVtxGame::UpdateFirstCharacterArea()
{
    CGameObject* pObject = nullptr;
    const int32_t nId = m_fixedCharacterSlots[0];
    const BYTE nResult = g_pObjectRegistry->GetShare(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE);
    if (nResult != CGameObjectRegistry::kDone)
        return nResult;
    // Unlike RefreshProtagonistArea, this also records null when the character stands in no area.
    m_masterArea = pObject->m_pArea;
    ReleaseShare(nId);
    return nResult;
}

// The host-side branches of the viewport ask it; no area slot ever answers
// yes.
BOOL CVtxGame::QueryAreaSlots()
{
    return FALSE;
}

// Gives the position in party order, which is the portrait index, and not the fixed slot that
// GetCharacterSlotOfId gives.
int16_t CVtxGame::GetCharacterIndex(int32_t nObjectId)
{
    if (nObjectId == -1)
        return -1;
    for (int16_t i = 0; i < m_partyCount && i < kCharacterSlotCount; ++i)
        if (m_partyIds[i] == nObjectId)
            return i;
    return -1;
}

int16_t CVtxGame::GetCharacterSlotOfId(int32_t nObjectId)
{
    // -1 also marks a free slot, so searching for it would return the first free slot as a match.
    if (nObjectId == -1)
        return -1;
    for (int16_t i = 0; i < kCharacterSlotCount; ++i)
        if (m_fixedCharacterSlots[i] == nObjectId)
            return i;
    return -1;
}

BOOL CVtxGame::SetCharacterSlot(int16_t nSlot, int32_t nObjectId)
{
    DK_ASSERT(nSlot >= 0 && nSlot < kCharacterSlotCount);
    // An occupied slot is refused, never overwritten: a slot holding 77 does not take 90. The id
    // is not compared with the other slots; if it is stored twice, GetCharacterSlotOfId finds the
    // lower slot.
    if (nSlot < 0 || nSlot >= kCharacterSlotCount || m_fixedCharacterSlots[nSlot] != -1)
        return FALSE;
    m_fixedCharacterSlots[nSlot] = nObjectId;
    return TRUE;
}

// Differs from GetFixedCharacterId only in asserting the range; both give -1 for a free slot.
int32_t CVtxGame::GetCharacterSlot(int16_t nSlot)
{
    DK_ASSERT(nSlot >= 0 && nSlot < kCharacterSlotCount);
    return GetFixedCharacterId(nSlot);
}

int32_t CVtxGame::GetFixedCharacterId(int16_t nSlot)
{
    if (nSlot < 0 || nSlot >= kCharacterSlotCount)
        return -1;
    return m_fixedCharacterSlots[nSlot];
}
