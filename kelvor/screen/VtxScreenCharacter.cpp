/*
 * Passes the record screen's input, drawing and activation straight to CGameScreen and answers its
 * pop-up operations with nothing, null or zero. The working part is access to the selected party
 * member: the selection index becomes an object id, the registry is asked to hold that object for
 * the game thread, and a caller's function runs on the creature between the hold and its release.
 * A second entry wraps the same steps in the panel manager's lock, for work that must also keep
 * the render thread out.
 */
#include "screen/VtxScreenCharacter.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "ui/DkUIControls.h"

CVtxScreenCharacter::CVtxScreenCharacter()
{
    SelectVideoMode(0);
}

CVtxScreenCharacter::~CVtxScreenCharacter() = default;

// These virtual operations stand in until the screen's own code is built:
// each keeps the game-screen behaviour.
void CVtxScreenCharacter::OnActivate() { CGameScreen::OnActivate(); }
void CVtxScreenCharacter::OnDeactivate() { CGameScreen::OnDeactivate(); }
void CVtxScreenCharacter::OnGameStart() { CGameScreen::OnGameStart(); }
void CVtxScreenCharacter::OnGameEnd() { CGameScreen::OnGameEnd(); }
void CVtxScreenCharacter::SetCtrlKey(BOOL bDown) { CGameScreen::SetCtrlKey(bDown); }
void CVtxScreenCharacter::OnMouseMove(LONG x, LONG y) { CGameScreen::OnMouseMove(x, y); }
void CVtxScreenCharacter::OnLButtonDblClk(LONG x, LONG y) { CGameScreen::OnLButtonDblClk(x, y); }
void CVtxScreenCharacter::OnLButtonDown(LONG x, LONG y) { CGameScreen::OnLButtonDown(x, y); }
void CVtxScreenCharacter::OnLButtonUp(LONG x, LONG y) { CGameScreen::OnLButtonUp(x, y); }
void CVtxScreenCharacter::OnRButtonDown(LONG x, LONG y) { CGameScreen::OnRButtonDown(x, y); }
void CVtxScreenCharacter::OnRButtonUp(LONG x, LONG y) { CGameScreen::OnRButtonUp(x, y); }
SHORT CVtxScreenCharacter::GetKeyMapCount() { return CGameScreen::GetKeyMapCount(); }
CKeyInfo* CVtxScreenCharacter::GetKeyMap() { return CGameScreen::GetKeyMap(); }
BYTE* CVtxScreenCharacter::GetKeyBuffer() { return CGameScreen::GetKeyBuffer(); }
void CVtxScreenCharacter::OnKeysPressed(SHORT nKeys) { CGameScreen::OnKeysPressed(nKeys); }
void CVtxScreenCharacter::UpdateAsync() { CGameScreen::UpdateAsync(); }
void CVtxScreenCharacter::Render() { CGameScreen::Render(); }
void CVtxScreenCharacter::SelectPartyMember(int32_t nIndex) { CGameScreen::SelectPartyMember(nIndex); }

// ---- least bodies until the screen's own code is written ----
void CVtxScreenCharacter::SetMemberSelected() {}
void CVtxScreenCharacter::SetHoverTextShown() {}
// Always null, so a caller has to test the result before using it as a panel.
CUILayoutPanel* CVtxScreenCharacter::GetTopPopup() { return nullptr; }
void CVtxScreenCharacter::OpenPopup(uint32_t, CGameSprite*) {}
void CVtxScreenCharacter::ClosePopup(CGameSprite*) {}
void CVtxScreenCharacter::ShowPopupPanel(uint32_t, BOOL) {}
void CVtxScreenCharacter::SetPopupActive(uint32_t, BOOL) {}
void CVtxScreenCharacter::SetMainPanelsEnabled(BOOL) {}
void CVtxScreenCharacter::InitPopup(uint32_t, CGameSprite*) {}
void CVtxScreenCharacter::RefreshPopup(uint32_t, CGameSprite*) {}
// RefreshSoundSetPopup hands this answer to SetEnabled for its Done button, so zero keeps that
// button disabled.
BOOL CVtxScreenCharacter::IsPopupDoneEnabled(CGameSprite*) { return 0; }
void CVtxScreenCharacter::OnPopupDone() {}
void CVtxScreenCharacter::OnPopupCancel() {}
BOOL CVtxScreenCharacter::CanSelectParty() { return 0; }
void CVtxScreenCharacter::OnPartySelectButton() {}

// ---- the selected member ----
int32_t CVtxScreenCharacter::GetSelectedMemberId()
{
    // The application object may not exist yet, so its game pointer is read only after a null
    // test; both missing cases end in the same assert.
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    DK_ASSERT(pGame != nullptr);
    return pGame->GetCharacterId(static_cast<int16_t>(m_selectedMember));
}

// Returns true only when fn was run on a creature. The release is a plain call after fn, so fn has
// to return normally.
bool CVtxScreenCharacter::WithMemberHold(const std::function<void(CGameSprite*)>& fn)
{
    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    DK_ASSERT(pGame != nullptr);
    const int32_t nId = GetSelectedMemberId();
    CGameObject* pObject = nullptr;
    // The wait has no time limit. Any result but kDone means no hold was gained, so this return
    // must skip ReleaseDeny.
    if (pGame->m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return false;
    // A slot holding something else than a creature is no member to change.
    if (pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
        fn(static_cast<CGameSprite*>(pObject));
    // Runs even when fn was skipped, because the hold was gained whatever the type of the object;
    // id and thread must match those of GetDenyWait.
    pGame->m_objectRegistry.ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
    return pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE;
}

// The panel manager's lock comes first: the render thread takes it and
// then reads the members, never the other way round.
bool CVtxScreenCharacter::WithMemberAccess(const std::function<void(CGameSprite*)>& fn)
{
    // TRUE locks at once, and the destructor unlocks after WithMemberHold has returned, so the
    // panel lock outlasts the registry hold.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    return WithMemberHold(fn);
}
