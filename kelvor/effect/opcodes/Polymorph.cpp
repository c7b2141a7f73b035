// Opcode 135: the creature takes the body of another creature resource for
// as long as the effect stays in one of its lists.
#include "effect/EffectOpcodes.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

namespace polymorphopcode {

constexpr int16_t kSequenceChange = 8;
// Animations of this movement kind have no search-map footprint.
constexpr uint8_t kNoFootprint = 2;
// The item of a form's natural weapon, taken when the form ends.
constexpr int32_t kFormWeaponSlot = CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON;
// The flag-word bit that adds the high bit to the base animation id.
constexpr uint8_t kAnimationFlagHigh = 0x2;
constexpr uint16_t kAnimationHighBit = 0x800;

CGameObjectRegistry* Registry()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? &pGame->m_objectRegistry : nullptr;
}

POINT SearchCell(const CGameSprite& creature)
{
    return {creature.m_pos.x / 16, creature.m_pos.y / 12};
}

// A new registered creature from the resource, placed nowhere; null when
// the resource is missing or unreadable or the registry refuses it.
CGameSprite* BuildForm(const CResourceName& name)
{
    CCreatureResourceHolder holder(name);
    const BYTE* pData = holder.Demand();
    const uint32_t nSize = pData != nullptr ? holder.GetDataSize() : 0;
    CGameSprite* pForm = nullptr;
    if (pData != nullptr && nSize != 0)
        pForm = CGameSprite::Create(pData, nSize, 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF, -1, -1, 0);
    holder.Release();
    return pForm;
}

// The form leaves the registry and is deleted; while another thread still
// reaches it the registry keeps it (and deletes it when it is cleared).
void DiscardForm(CGameObjectRegistry& registry, int32_t nFormId)
{
    CGameObject* pObject = nullptr;
    if (registry.Delete(nFormId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) ==
            CGameObjectRegistry::kDone &&
        pObject != nullptr)
        delete pObject;
}

// The id the form's animation was built from: the base record's id, its
// high bit from the flag word. (A type may report another id than the one it
// was built from.)
uint16_t AnimationIdOf(const CGameSprite& form)
{
    const uint8_t* p = form.m_baseStats + (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET);
    const uint8_t* pFlags = form.m_baseStats + (CGameSprite::OFS_ANIMATION_FLAGS - CGameSprite::BASE_STATS_OFFSET);
    uint16_t nId = static_cast<uint16_t>(p[0] | (p[1] << 8));
    if ((pFlags[0] & kAnimationFlagHigh) != 0)
        nId |= kAnimationHighBit;
    return nId;
}

// The body of the form: armour classes, physical abilities and attacks.
void CopyBody(const CComputedStats& form, CComputedStats& target)
{
    target.m_armorClass = form.m_armorClass;
    target.m_acCrushingMod = form.m_acCrushingMod;
    target.m_acMissileMod = form.m_acMissileMod;
    target.m_acPiercingMod = form.m_acPiercingMod;
    target.m_acSlashingMod = form.m_acSlashingMod;
    target.m_constitution = form.m_constitution;
    target.m_dexterity = form.m_dexterity;
    target.m_strength = form.m_strength;
    target.m_strengthExtra = form.m_strengthExtra;
    target.m_numberOfAttacks = form.m_numberOfAttacks;
}

} // namespace polymorphopcode

CGameEffect* CGameEffectPolymorph::Copy()
{
    return CopyAs<CGameEffectPolymorph>();
}

// The evaluation rebuilds the statistics from the base record each time,
// so the form is built, read and thrown away at every application and the
// effect never ends by itself. The equipment's look comes off before the
// animation changes and always goes back on, also when no form could be
// had.
int32_t CGameEffectPolymorph::ApplyEffect(CGameSprite* target)
{
    using namespace polymorphopcode;
    target->m_animationChanged = TRUE;

    if (resource.IsEmpty()) {
        target->m_effects.RemoveAllOfOpcode(OPCODE, target->m_effects.currentPosition, -1);
        target->m_equippedEffects.RemoveAllOfOpcode(OPCODE, target->m_equippedEffects.currentPosition, -1);
        DestroyItemInSlot(target, kFormWeaponSlot);
        permanentApplied = 1;
        done = 1;
        return 1;
    }

    target->SetSequence(kSequenceChange);
    const int32_t nId = target->GetId();
    if (target->m_path != nullptr)
        PostGameMessage(new CMessageClearPath(nId, nId));
    target->UnequipAll(TRUE);

    CGameObjectRegistry* pRegistry = Registry();
    CGameSprite* pForm = pRegistry != nullptr ? BuildForm(resource) : nullptr;
    if (pForm == nullptr) {
        target->EquipAll(TRUE);
        return 1;
    }

    CComputedStats& stats = target->GetDerivedStats();
    stats.m_disabledSpellTypes[0] = 1;
    target->RemoveQuickSpell("SPWI", TRUE);
    stats.m_disabledSpellTypes[1] = 1;
    target->RemoveQuickSpell("SPPR", TRUE);
    for (int nButton = 2; nButton <= 5; ++nButton)
        stats.m_disabledButtons[nButton] = 1;

    pForm->SetResourceName(resource);
    const int32_t nFormId = pForm->GetId();
    CGameObject* pHeld = nullptr;
    if (pRegistry->GetDeny(nFormId, CGameObjectRegistry::kGameThread, &pHeld, INFINITE) !=
        CGameObjectRegistry::kDone) {
        target->EquipAll(TRUE);
        DiscardForm(*pRegistry, nFormId);
        return 1;
    }

    CGameArea* pArea = target->m_pArea;
    const POINT cell = SearchCell(*target);
    if (pArea != nullptr && target->m_animation.GetMovementKind() != kNoFootprint)
        pArea->searchMap.RemoveObject(cell, target->m_animation.GetPersonalSpace());

    CColorSetup setup;
    setup.Init(nullptr);
    target->GetColorSetup(setup);
    const uint16_t nFormAnimation = AnimationIdOf(*pForm);
    const uint8_t* pFormColours = pForm->m_baseStats + (CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET);
    if (CGameAnimationType* pNew = CGameAnimationType::Create(nFormAnimation, pFormColours,
                                                              static_cast<uint16_t>(target->m_direction), &setup))
        target->m_animation.ReplaceAnimationType(pNew);

    if (pArea != nullptr && target->m_animation.GetMovementKind() != kNoFootprint)
        pArea->searchMap.AddObject(cell, target->m_animation.GetPersonalSpace());
    target->EquipAll(TRUE);
    PostGameMessage(new CMessageSetAnimation(nFormAnimation, nId, nId));

    stats.m_polymorphed = 1;
    CopyBody(pForm->GetDerivedStats(), stats);
    if (CVtxGame* pGame = Game())
        pGame->m_actionButtons.RestorePreviousMode();

    pRegistry->ReleaseDeny(nFormId, CGameObjectRegistry::kGameThread);
    DiscardForm(*pRegistry, nFormId);

    target->JumpToPoint(target->m_pos.x, target->m_pos.y, TRUE);
    return 1;
}
