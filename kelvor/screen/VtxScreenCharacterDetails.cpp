#include "screen/VtxScreenCharacter.h"

#include "creature/ObjCreature.h"

// ---- details and biography ----
void CVtxScreenCharacter::RefreshDetailsPopup(CGameSprite*) {}
void CVtxScreenCharacter::GetPartyStatTotals(uint32_t*, uint32_t*, uint32_t*, uint32_t*) {}
void CVtxScreenCharacter::InitBiographyPopup(CGameSprite*) {}
// (end of details and biography)


// ---- the ends of the sound-set and script pop-ups ----
void CVtxScreenCharacter::InitSoundSetPopup(CUILayoutPanel*, CGameSprite*) {}
void CVtxScreenCharacter::RefreshSoundSetPopup(CGameSprite*) {}
void CVtxScreenCharacter::OnCustomizeDone(CGameSprite*) {}
void CVtxScreenCharacter::OnCustomizeCancel(CGameSprite*) {}
void CVtxScreenCharacter::OnSoundSetDone(CGameSprite*) {}
void CVtxScreenCharacter::OnSoundSetCancel(CGameSprite*) {}
void CVtxScreenCharacter::OnScriptDone(CGameSprite*) {}
void CVtxScreenCharacter::OnScriptCancel(CGameSprite*) {}
// (end of the ends of the sound-set and script pop-ups)
