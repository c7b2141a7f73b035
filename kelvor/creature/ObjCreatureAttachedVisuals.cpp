// The spell visuals attached to a creature: up to ten, replaced by group,
// ended on request, and stored with the creature file as 36-byte records.
#include "creature/ObjCreature.h"

#include "frame/DkAssert.h"

// Least body: no visual is stored yet.
uint32_t CGameSprite::MarshalAttachedVisualEffects(BYTE** ppBuffer)
{
    DK_ASSERT(ppBuffer != nullptr);
    *ppBuffer = nullptr;
    return 0;
}

// Least body: the stored visuals are not read yet.
void CGameSprite::UnmarshalAttachedVisualEffects(const BYTE* /*pRecords*/, uint32_t /*nByteCount*/) {}
