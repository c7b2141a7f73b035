/*
 * Covers the character screen's pop-ups, level-up steps, scripts and sound sets with calls that
 * change nothing, and queries that answer 0. The last three functions differ: they hand rest
 * requests, leaving and portrait invalidation on to CGameScreen.
 */
#include "screen/VtxScreenCharacter.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"

// Least bodies until this topic is written.
void CVtxScreenCharacter::OpenDetailsPopup() {}
void CVtxScreenCharacter::OpenBiographyPopup() {}
void CVtxScreenCharacter::OpenScriptPopup() {}
void CVtxScreenCharacter::OpenSoundSetPopup() {}
void CVtxScreenCharacter::OpenCustomizePopup() {}
void CVtxScreenCharacter::StartLevelUp() {}
// Refuses for any creature, including null, because the pointer is not looked at.
BOOL CVtxScreenCharacter::CanLevelUp(CGameSprite*) { return 0; }
void CVtxScreenCharacter::FinishLevelUp(CGameSprite*) {}
void CVtxScreenCharacter::ShowDescription(uint32_t, uint32_t, DWORD, DWORD, int32_t, int32_t) {}
void CVtxScreenCharacter::NextClassChangeStep() {}
void CVtxScreenCharacter::PreviousClassChangeStep() {}
void CVtxScreenCharacter::InitMessagePopup(CUILayoutPanel*) {}
void CVtxScreenCharacter::OnMessageButton(int32_t) {}
void CVtxScreenCharacter::SetMessageButtonText(int32_t, DWORD) {}
// Yields 0 for any index, even just after SetMessageButtonText was called for the same one.
DWORD CVtxScreenCharacter::GetMessageButtonText(int32_t) { return 0; }
void CVtxScreenCharacter::InitCustomizePopup(CUILayoutPanel*) {}
void CVtxScreenCharacter::RefreshCustomizePopup(CGameSprite*) {}
void CVtxScreenCharacter::InitScriptPopup(CUILayoutPanel*) {}
void CVtxScreenCharacter::BuildScriptList() {}
void CVtxScreenCharacter::SelectScript(int32_t) {}
void CVtxScreenCharacter::RefreshScriptPopup(CGameSprite*) {}
void CVtxScreenCharacter::SaveSoundSet(CGameSprite*) {}
void CVtxScreenCharacter::RestoreSoundSet(CGameSprite*) {}
void CVtxScreenCharacter::SaveScript(CGameSprite*) {}
void CVtxScreenCharacter::RestoreScript(CGameSprite*) {}
void CVtxScreenCharacter::ResetSoundSample() {}
void CVtxScreenCharacter::NextSoundSample() {}
BOOL CVtxScreenCharacter::IsSoundSetSelected() { return 0; }
void CVtxScreenCharacter::SelectSoundSet(int32_t) {}
void CVtxScreenCharacter::PlaySoundSample() {}
// The CGameScreen qualifier is needed: without it the function would call itself without end.
void CVtxScreenCharacter::RequestRest() { CGameScreen::RequestRest(); }
void CVtxScreenCharacter::OnLeave() { CGameScreen::OnLeave(); }
// The object id goes through unchanged, so CGameScreen alone decides what an unknown id means.
void CVtxScreenCharacter::InvalidatePortrait(int32_t nObjectId) { CGameScreen::InvalidatePortrait(nObjectId); }
