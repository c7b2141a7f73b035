/*
 * Sets up the spell screen's own key table and connects the rest of the screen to the common
 * game-screen behaviour. The constructor fills m_keyMap once, and the key getters later hand out
 * that array with its fixed length. Mouse, update and drawing calls go to CGameScreen, while the
 * level, memorizing and flash operations leave the screen's state unchanged.
 */
#include "screen/VtxScreenSpell.h"

#include "screen/VtxScreenSpellAssert.h"
#include "ui/DkUIControls.h"

CVtxScreenSpell::CVtxScreenSpell(const CSpellScreenParams& params) : m_params(params)
{
    // FillCommonKeyTable returns the number of entries it wrote, which is also the next free
    // index. If it returns kKeyCount - 2, VK_PRIOR goes to index kKeyCount - 2 and VK_NEXT to
    // kKeyCount - 1, leaving n equal to kKeyCount. The bound test in the loop prevents a write
    // past the array.
    int n = FillCommonKeyTable(m_keyMap, kKeyCount);
    // The level keys.
    for (int nKey : {VK_PRIOR, VK_NEXT})
        if (n < kKeyCount)
            m_keyMap[n++] = CKeyInfo(static_cast<BYTE>(nKey), 255, 0);
    // GetKeyMapCount reports kKeyCount without counting, so a table left short would expose
    // entries that were never set here. Adding a key means raising kKeyCount too.
    SPELL_ASSERT(*this, n == kKeyCount);
    SelectVideoMode(0);
}

CVtxScreenSpell::~CVtxScreenSpell() = default;

// Least bodies: each keeps the game-screen behaviour until the screen's own
// code replaces it.
void CVtxScreenSpell::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenSpell::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenSpell::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenSpell::OnGameEnd() { CGameScreen::OnGameEnd(); }
// The state is stored in m_bCtrlKey directly, so CGameScreen::SetCtrlKey does not run for this
// screen, unlike the neighbouring forwards.
void CVtxScreenSpell::SetCtrlKey(BOOL bDown) { m_bCtrlKey = bDown; }
void CVtxScreenSpell::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenSpell::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenSpell::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenSpell::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenSpell::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenSpell::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenSpell::GetKeyMapCount() { return kKeyCount; }
// The pointer leads into the screen object itself: it stays valid only while the screen lives, and
// the caller must not free it.
CKeyInfo* CVtxScreenSpell::GetKeyMap() { return m_keyMap; }
BYTE* CVtxScreenSpell::GetKeyBuffer() { return m_keyBuffer; }
void CVtxScreenSpell::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenSpell::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenSpell::Render() { CGameScreen::Render(); }
void CVtxScreenSpell::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }
void CVtxScreenSpell::InvalidatePortrait(int32_t nObjectId) { CGameScreen::InvalidatePortrait(nObjectId); }

void CVtxScreenSpell::SetSpellLevel(int32_t /*nLevel*/)
{
}

void CVtxScreenSpell::PreviousSpellLevel()
{
}

void CVtxScreenSpell::NextSpellLevel()
{
}

void CVtxScreenSpell::EnableMainPanel(BOOL /*bEnable*/)
{
}

void CVtxScreenSpell::UpdateMainPanel()
{
}

BOOL CVtxScreenSpell::IsSpellCaster(CGameSprite& /*creature*/)
{
    // The creature is not examined, so the answer is the same for every sprite.
    return FALSE;
}

void CVtxScreenSpell::CheckControllable()
{
}

void CVtxScreenSpell::UnmemorizeSpell(CGameSprite& /*creature*/, int32_t /*nIndex*/)
{
}

void CVtxScreenSpell::OnSpellButtonClick(CUIControlButtonSpellSlot& /*button*/)
{
}

void CVtxScreenSpell::StartUnmemorizeFlash(CUIControlButtonSpellSlot* /*pButton*/)
{
}

void CVtxScreenSpell::StartMemorizeFlash(CUIControlButtonSpellSlot* /*pSource*/, CUIControlButtonSpellSlot* /*pDestination*/)
{
}

void CVtxScreenSpell::StartFlash()
{
}

void CVtxScreenSpell::AdvanceFlash()
{
}

void CVtxScreenSpell::UpdateFlash()
{
}

void CVtxScreenSpell::RenderFlashOver(CUIControlButtonSpellSlot* /*pButton*/)
{
}

void CVtxScreenSpell::RenderFlash()
{
}

void CVtxScreenSpell::InvalidateFlashTarget()
{
}

void CVtxScreenSpell::PerformPendingRefresh()
{
}
