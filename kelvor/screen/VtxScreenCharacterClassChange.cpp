#include "screen/VtxScreenCharacter.h"

#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"

// Least bodies until this topic is written.
BOOL CVtxScreenCharacter::CanChangeClass(CGameSprite*) { return 0; }
void CVtxScreenCharacter::OpenClassChangePopup() {}
int32_t CVtxScreenCharacter::GetClassChangeEquipmentStatus(BYTE, BYTE, BYTE, BOOL) { return 0; }
int32_t CVtxScreenCharacter::GetSlotClassChangeStatus(int32_t, BYTE, BYTE, BYTE, BOOL) { return 0; }
void CVtxScreenCharacter::PrepareClassChange(CGameSprite*, BYTE) {}
void CVtxScreenCharacter::ApplyClassChange(CGameSprite*, BYTE) {}
void CVtxScreenCharacter::CheckEquipmentSlot(int32_t) {}
// Least body until the class rules of the items are checked: nothing is
// moved out.
void CVtxScreenCharacter::CheckEquipment() {}
