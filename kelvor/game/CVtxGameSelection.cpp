// The game state's party selection and character slots.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "screen/ZvVtxScreenWorld.h"

CGameArea* CVtxGame::GetLoadedArea(LPCSTR szAreaName)
{
    for (CGameArea* pArea : m_areaSlots)
        if (pArea != nullptr && pArea->resourceName == CString(szAreaName))
            return pArea;
    return nullptr;
}

BOOL CVtxGame::EnablePortraitButton(BYTE nIndex, BOOL bEnable)
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr)
        return FALSE;
    g_pKelvorDravek->m_pScreenWorld->SetControlPairShown(1, nIndex, bEnable);
    return TRUE;
}

// Least bodies until the game state's selection services are built: the
// selection, the portrait click and the view's centring come with them.
void CVtxGame::SelectAllCharacters(BYTE /*bPlaySound*/) {}
void CVtxGame::SelectCharacterByPortrait(int16_t /*nIndex*/, int32_t /*bClearOthers*/) {}
void CVtxGame::CenterViewOnCharacter(int16_t /*nIndex*/) {}

// Least body until the game state's portrait handling is built: the current
// screen's portrait (panel 1, control nIndex) is redrawn; screens without
// portraits have no such control.
void CVtxGame::InvalidatePortrait(int16_t nIndex, int32_t /*nFlag*/)
{
    if (g_pKelvorDravek == nullptr)
        return;
    CGameScreen* pScreen = dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen());
    CUILayoutPanel* pPanel = pScreen != nullptr ? pScreen->m_manager.GetPanel(1) : nullptr;
    CUIControl* pPortrait = pPanel != nullptr ? pPanel->GetControl(static_cast<uint32_t>(nIndex)) : nullptr;
    if (pPortrait != nullptr)
        pPortrait->Invalidate();
}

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
    if (nSlot < 0 || nSlot >= kCharacterSlotCount || m_fixedCharacterSlots[nSlot] != -1)
        return FALSE;
    m_fixedCharacterSlots[nSlot] = nObjectId;
    return TRUE;
}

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
