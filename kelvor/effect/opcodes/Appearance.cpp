// Opcodes 53, 71, 103, 107, 119 and 159: how a creature looks and what it is
// called. The animation and sex changes build a new animation type at once;
// the creature's next evaluation rebuilds from the base animation id, so a
// lasting change must build its animation again each time. Game tick only.
#include "effect/EffectOpcodes.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "message/CMessage.h"
#include "util/ByteOrder.h"

#include <algorithm>

namespace appearanceopcodes {

constexpr uint32_t kStateDead = 0x800;
constexpr uint32_t kStateMirrorImages = 0x100;
constexpr uint16_t kSexBit = 0x10;
constexpr uint8_t kGenderMale = 1;
constexpr uint8_t kGenderFemale = 2;
constexpr uint8_t kMovementFlying = 2;   // no footprint in the search map
constexpr int16_t kSequenceReady = 6;
constexpr int16_t kSequenceAwake = 8;
constexpr uint8_t kVisualStateMirrorImages = 3;
constexpr int32_t kImagesMin = 2;
constexpr int32_t kImagesMax = 8;
constexpr int32_t kSexToggle = 0;
constexpr int32_t kSexSet = 1;

uint8_t* BaseField(CGameSprite* target, uint32_t fileOffset)
{
    return target->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & 0xFF) == CGameEffect::TIMING_PERMANENT;
}

uint8_t ToggledGender(uint8_t gender)
{
    if (gender == kGenderMale)
        return kGenderFemale;
    if (gender == kGenderFemale)
        return kGenderMale;
    return gender;
}

// The new type is built before the old one goes, so that a failed build
// leaves the creature its old animation. The swap is taken under the
// holder's lock, as the draw reads the type under it; a draw that began
// before the swap still holds the old type until its drawing flag drops.
void ReplaceAnimationType(CGameSprite* target, uint16_t animationId, const CColorSetup* colors)
{
    CGameAnimationType* pNew =
        CGameAnimationType::Create(animationId, BaseField(target, CGameSprite::OFS_COLORS),
                                   static_cast<uint16_t>(target->m_direction), colors);
    if (pNew == nullptr)
        return;
    target->m_animation.ReplaceAnimationType(pNew);
}

// A creature that flies has no footprint in its area's search map.
bool HasFootprint(CGameSprite* target)
{
    return target->m_pArea != nullptr && target->m_animation.m_animationType != nullptr &&
           target->m_animation.GetMovementKind() != kMovementFlying;
}

POINT FootprintCell(CGameSprite* target)
{
    return POINT{target->m_pos.x / 16, target->m_pos.y / 12};
}

} // namespace appearanceopcodes

// ---- ANIMATION_CHANGE ----------------------------------------------------------------------

CGameEffect* CGameEffectAnimationChange::Copy()
{
    CGameEffectAnimationChange* pCopy = CopyAs<CGameEffectAnimationChange>();
    pCopy->colorSetup.Init(nullptr);
    if (colorSetupPtr != nullptr) {
        pCopy->colorSetup.Copy(*colorSetupPtr);
        pCopy->colorSetupPtr = &pCopy->colorSetup;
    } else {
        pCopy->colorSetupPtr = nullptr;
    }
    return pCopy;
}

int32_t CGameEffectAnimationChange::ApplyEffect(CGameSprite* target)
{
    using namespace appearanceopcodes;
    target->m_animationChanged = 1;
    if (IsPermanent(*this)) {
        platform::WriteLE32(BaseField(target, CGameSprite::OFS_ANIMATION_ID), static_cast<uint32_t>(param1));
        done = 1;
    } else {
        done = 0;
    }
    target->SetSequence(kSequenceAwake);
    if (target->m_path != nullptr)
        PostGameMessage(new CMessageClearPath(target->m_id, target->m_id));
    target->UnequipAll(TRUE);

    // The old footprint goes with the old size, the new one comes with the
    // new size; the cell stays the creature's own.
    const POINT cell = FootprintCell(target);
    if (HasFootprint(target))
        target->m_pArea->searchMap.RemoveObject(cell, target->m_animation.GetPersonalSpace());
    ReplaceAnimationType(target, static_cast<uint16_t>(param1 & 0xFFFF), colorSetupPtr);
    if (HasFootprint(target))
        target->m_pArea->searchMap.AddObject(cell, target->m_animation.GetPersonalSpace());

    target->EquipAll(TRUE);
    target->JumpToPoint(target->m_pos.x, target->m_pos.y, TRUE);
    return 1;
}

// ---- SEXCHANGE -----------------------------------------------------------------------------

CGameEffect* CGameEffectSexChange::Copy()
{
    return CopyAs<CGameEffectSexChange>();
}

// Own selector (a), the current selector (b) and the kept selector (c, which
// starts from the current one and is written back as the kept one).
int32_t CGameEffectSexChange::ApplyEffect(CGameSprite* target)
{
    using namespace appearanceopcodes;
    target->m_animationChanged = 1;
    uint16_t id = platform::ReadLE16(BaseField(target, CGameSprite::OFS_ANIMATION_ID));
    CAIObjectType a = target->GetAIType();
    CAIObjectType b = target->m_baseTypeAI;
    CAIObjectType c = target->m_baseTypeAI;
    const bool bPermanent = IsPermanent(*this);

    if (param2 == kSexToggle || param2 == kSexSet) {
        if (param2 == kSexToggle) {
            id ^= kSexBit;
            a.m_gender = ToggledGender(a.m_gender);
            b.m_gender = ToggledGender(b.m_gender);
            if (bPermanent)
                c.m_gender = ToggledGender(c.m_gender);
        } else {
            if (param1 == kGenderMale)
                id &= static_cast<uint16_t>(~kSexBit);
            else if (param1 == kGenderFemale)
                id |= kSexBit;
            const uint8_t gender = static_cast<uint8_t>(param1 & 0xFF);
            a.m_gender = gender;
            b.m_gender = gender;
            if (bPermanent)
                c.m_gender = gender;
        }
        if (bPermanent) {
            platform::WriteLE32(BaseField(target, CGameSprite::OFS_ANIMATION_ID), id);
            done = 1;
        }
    }

    target->SetSelectors(a, FALSE, FALSE);
    target->m_baseTypeAI = b;
    target->m_startTypeAI = c;

    target->UnequipAll(TRUE);
    CColorSetup setup;
    target->GetColorSetup(setup);
    ReplaceAnimationType(target, id, &setup);
    if (target->m_sequence == kSequenceReady) {
        target->SetSequence(kSequenceAwake);
        target->SetSequence(kSequenceReady);
    }
    target->EquipAll(TRUE);
    return 1;
}

// ---- NAME and PORTRAIT ---------------------------------------------------------------------

CGameEffect* CGameEffectName::Copy()
{
    return CopyAs<CGameEffectName>();
}

int32_t CGameEffectName::ApplyEffect(CGameSprite* target)
{
    using namespace appearanceopcodes;
    platform::WriteLE32(BaseField(target, CGameSprite::OFS_NAME), static_cast<uint32_t>(param1));
    done = 1;
    return 1;
}

CGameEffect* CGameEffectPortrait::Copy()
{
    return CopyAs<CGameEffectPortrait>();
}

int32_t CGameEffectPortrait::ApplyEffect(CGameSprite* target)
{
    using namespace appearanceopcodes;
    if (param2 == 0)
        resource.CopyTo(BaseField(target, CGameSprite::OFS_SMALL_PORTRAIT));
    done = 1;
    return 1;
}

// ---- MIRROR_IMAGE and the image count ------------------------------------------------------

CGameEffect* CGameEffectMirrorImage::Copy()
{
    return CopyAs<CGameEffectMirrorImage>();
}

// The count effect takes this effect's timing and end, so the images go
// when this effect's time would have run out.
int32_t CGameEffectMirrorImage::ApplyEffect(CGameSprite* target)
{
    using namespace appearanceopcodes;
    const int32_t count = std::min(target->m_derivedStats.m_level1 / 3 + kImagesMin, kImagesMax);
    CGameEffectRecord* pRecord = GetRecord();
    pRecord->opcode = CGameEffect::OPCODE_MIRROR_IMAGE_COUNT;
    pRecord->param1 = count;
    CGameEffect* pCount = CGameEffect::CreateEffect(*pRecord, target->m_pos, target->m_id, POINT{-1, -1});
    delete pRecord;
    if (pCount != nullptr) {
        pCount->sourceId = target->m_id;
        pCount->targetId = target->m_id;
        PostGameMessage(new CMessageAddEffect(pCount, target->m_id, target->m_id));
    }
    done = 1;
    return 1;
}

CGameEffect* CGameEffectMirrorImageCount::Copy()
{
    return CopyAs<CGameEffectMirrorImageCount>();
}

int32_t CGameEffectMirrorImageCount::ApplyEffect(CGameSprite* target)
{
    using namespace appearanceopcodes;
    if ((platform::ReadLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS)) & kStateDead) != 0) {
        done = 1;
        return 1;
    }
    target->m_derivedStats.m_stateFlags |= kStateMirrorImages;
    if (target->m_mirrorImageCount != param1 || target->m_visualRefresh)
        PostGameMessage(new CMessageSetVisualState(kVisualStateMirrorImages, static_cast<uint8_t>(param1 & 0xFF),
                                                   target->m_id, target->m_id));
    if (param1 == 0)
        done = 1;
    return 1;
}
