/*
 * Holds the character screen's level-up calls, which leave the creature and both sets of computed
 * stats untouched. The queries answer 0, which a caller reads as a refusal.
 */
#include "screen/VtxScreenCharacter.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"

// Least bodies until this topic is written.
void CVtxScreenCharacter::InitLevelUp(CGameSprite*) {}
void CVtxScreenCharacter::RefreshLevelUpPopup(CGameSprite*) {}
BOOL CVtxScreenCharacter::IsLevelUpDoneEnabled(CGameSprite*) { return 0; }
void CVtxScreenCharacter::OnLevelUpDone(CGameSprite*) {}
void CVtxScreenCharacter::OnLevelUpCancel(CGameSprite*) {}
void CVtxScreenCharacter::ApplySpecialistGains(CUIControlTextArea*, CGameSprite*, uint8_t*, CComputedStats&, CComputedStats&) {}
BOOL CVtxScreenCharacter::CheckCompanionWeaponUpgrade(CGameSprite*, CComputedStats&, CComputedStats&) { return 0; }
BOOL CVtxScreenCharacter::UpgradeCompanionWeapon(CGameSprite*, int32_t, int32_t) { return 0; }
// None of the four integers is written, so the caller must initialise them before the call.
void CVtxScreenCharacter::GetThiefSkillStartValues(int32_t*, int32_t*, int32_t*, int32_t*) {}
