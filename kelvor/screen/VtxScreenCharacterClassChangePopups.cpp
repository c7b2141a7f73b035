/*
 * Gives the class-change, new-class, thief-skill, spell-choice, mage-school and proficiency
 * pop-ups their set-up, refresh and closing operations, all with empty bodies. A call returns at
 * once, reads none of its arguments and changes neither the creature nor a panel, so callers
 * cannot count on any pending choice being prepared or applied.
 */
#include "screen/VtxScreenCharacter.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"

// Least bodies until this topic is written.
void CVtxScreenCharacter::InitClassChangePopup(CGameSprite*) {}
void CVtxScreenCharacter::RefreshClassChangePopup(CGameSprite*) {}
void CVtxScreenCharacter::OnClassChangeDone(CGameSprite*) {}
void CVtxScreenCharacter::InitNewClassPopup(CGameSprite*) {}
void CVtxScreenCharacter::RefreshNewClassPopup(CGameSprite*) {}
void CVtxScreenCharacter::InitThiefSkillsPopup(CGameSprite*) {}
void CVtxScreenCharacter::RefreshThiefSkillsPopup(CGameSprite*) {}
void CVtxScreenCharacter::InitSpellChoicePopup(CGameSprite*) {}
void CVtxScreenCharacter::RefreshSpellChoicePopup(CGameSprite*) {}
void CVtxScreenCharacter::InitMageSchoolPopup(CGameSprite*) {}
void CVtxScreenCharacter::RefreshMageSchoolPopup(CGameSprite*) {}
void CVtxScreenCharacter::InitProficiencyPopup(CGameSprite*) {}
void CVtxScreenCharacter::RefreshProficiencyPopup(CGameSprite*) {}
void CVtxScreenCharacter::OnProficiencyDone(CGameSprite*) {}
void CVtxScreenCharacter::AdjustPendingProficiency(uint32_t, CGameSprite*) {}
