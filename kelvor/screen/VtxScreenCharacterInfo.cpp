/*
 * Gives the character screen's calls for its text lines, pictures and faction display a body that
 * does nothing. Whatever panel, text area or creature is passed in comes back unchanged, and no
 * call depends on another having run first.
 */
#include "screen/VtxScreenCharacter.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"

// Least bodies until this topic is written.
void CVtxScreenCharacter::UpdateInformation(BOOL) {}
void CVtxScreenCharacter::AddClassLines(CUIControlTextArea*, CGameSprite*) {}
void CVtxScreenCharacter::AddClassLevelLines(CUIControlTextArea*, const CAIObjectType&, CComputedStats&, uint16_t, BYTE, BYTE, BYTE) {}
void CVtxScreenCharacter::UpdateAlignmentPicture(CUILayoutPanel*, BYTE) {}
void CVtxScreenCharacter::UpdateGenderLabel(CUILayoutPanel*, BYTE) {}
void CVtxScreenCharacter::UpdateFactionPicture(CUILayoutPanel*, int32_t, int32_t) {}
void CVtxScreenCharacter::UpdateFactionDisplay(CGameSprite*) {}
void CVtxScreenCharacter::SetFactionIndex(int32_t) {}
// Answers 0 whatever SetFactionIndex was last given, since the setter keeps nothing.
int32_t CVtxScreenCharacter::GetFactionIndex() { return 0; }
void CVtxScreenCharacter::AddComparedLine(CUIControlTextArea*, DWORD, int32_t, int32_t) {}
void CVtxScreenCharacter::AddModifierLine(CUIControlTextArea*, int32_t, DWORD) {}
void CVtxScreenCharacter::AddProficiencyLine(CUIControlTextArea*, int32_t, DWORD) {}
void CVtxScreenCharacter::SetComparedLabel(CUILayoutPanel*, uint32_t, int32_t, int32_t) {}
