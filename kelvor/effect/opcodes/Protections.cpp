// Opcodes 153 to 158, 160 to 162, 164, 165 and 175: protective and hindering
// states shown by an overlay on the creature, and the cures that end them.
//
// A state effect sets its flag in the active statistics at every evaluation
// while it lasts; the flag is gone again once the statistics are rebuilt
// without it, and the creature's state pass then hides the overlay. The
// overlays are switched through queued visual-state messages. The cures act
// once, in the pass that applies them, and end. Game tick only.
#include "effect/EffectOpcodes.h"

#include "creature/ObjCreature.h"
#include "creature/ccoloreffects.h"
#include "message/CMessage.h"
#include "script/CAIObjectType.h"
#include "util/ByteOrder.h"

namespace protectionopcodes {

constexpr uint32_t kStatePanic = 0x4;
constexpr uint32_t kStateHeld = 0x20;
constexpr uint32_t kStateDead = 0x800;

// Visual-state kinds of the overlays.
constexpr uint8_t kVisualWeb = 1;
constexpr uint8_t kVisualSanctuary = 4;
constexpr uint8_t kVisualMinorGlobe = 5;
constexpr uint8_t kVisualSpellShield = 6;
constexpr uint8_t kVisualGrease = 8;

// The creature's overlay slot of each visual-state kind 0..8 (-1: the kind
// is no overlay); the visual-state message keeps the same map.
constexpr int kOverlayOfKind[9] = {-1, 1, -1, -1, 0, 2, 3, 5, 4};

// Sanctuary's gold: shown on the animation at once, and the (darker) colour
// kept in the statistics' colour-effect list.
constexpr uint32_t kSanctuaryShownColour = 0xFFBD63;
constexpr uint32_t kSanctuaryKeptColour = 0xA57200;
constexpr uint8_t kSanctuaryRangeGroups[4] = {0, 16, 32, 48};
constexpr uint8_t kSanctuaryRangesPerGroup = 7;

constexpr uintptr_t kIconHeld = 13;
constexpr int32_t kPanicIconKind = 36;

// Selector fields the type hold can test.
enum : int32_t {
    kFieldAllegiance = 2,
    kFieldGeneral = 3,
    kFieldRace = 4,
    kFieldClass = 5,
    kFieldSpecific = 6,
    kFieldGender = 7,
    kFieldAlignment = 8,
};

uint8_t* BaseStateField(CGameSprite* target)
{
    return target->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET);
}

uint32_t BaseState(CGameSprite* target)
{
    return platform::ReadLE32(BaseStateField(target));
}

void SetBaseState(CGameSprite* target, uint32_t state)
{
    platform::WriteLE32(BaseStateField(target), state);
}

void PostVisualState(CGameSprite* target, uint8_t kind, uint8_t value)
{
    const int32_t id = target->GetId();
    PostGameMessage(new CMessageSetVisualState(kind, value, id, id));
}

// Posted only while the overlay is hidden, unless the creature asks for its
// visual state to be sent again: the message is queued once per evaluation
// otherwise.
void ShowVisualStateWhenNeeded(CGameSprite* target, uint8_t kind)
{
    const int slot = kOverlayOfKind[kind];
    if (target->m_stateOverlays[slot].m_shown == 0 || target->m_visualRefresh != 0)
        PostVisualState(target, kind, 1);
}

// Every effect of the opcode in both lists, each list's pass keeping its
// current element.
void RemoveFromBothLists(CGameSprite* target, uint16_t opcode, int32_t param2)
{
    target->m_effects.RemoveAllOfOpcode(opcode, target->m_effects.currentPosition, param2);
    target->m_equippedEffects.RemoveAllOfOpcode(opcode, target->m_equippedEffects.currentPosition, param2);
}

// The class a type hold compares: a dual-classed creature whose earlier class
// does not count yet is taken by its new class alone.
uint8_t HoldClassOf(const CAIObjectType& type)
{
    uint8_t first = 0;
    uint8_t second = 0;
    type.GetClassPair(first, second);
    if (first != second && !type.IsOfClass(second, TRUE))
        return first;
    return type.GetClass();
}

// -1 when param2 names no field.
int32_t SelectorField(const CAIObjectType& type, int32_t field)
{
    switch (field) {
    case kFieldAllegiance: return type.m_allegiance;
    case kFieldGeneral: return type.m_general;
    case kFieldRace: return type.m_race;
    case kFieldClass: return HoldClassOf(type);
    case kFieldSpecific: return type.m_specific;
    case kFieldGender: return type.m_gender;
    case kFieldAlignment: return type.m_alignment;
    default: return -1;
    }
}

} // namespace protectionopcodes

// ---- Opcode 153: sanctuary ----------------------------------------------------

CGameEffect* CGameEffectSanctuary::Copy()
{
    return CopyAs<CGameEffectSanctuary>();
}

int32_t CGameEffectSanctuary::ApplyEffect(CGameSprite* target)
{
    using namespace protectionopcodes;
    CComputedStats& stats = target->GetDerivedStats();
    stats.m_sanctuary = 1;
    target->m_colorEffectsChanged = TRUE;
    for (uint8_t group : kSanctuaryRangeGroups) {
        for (uint8_t i = 0; i < kSanctuaryRangesPerGroup; ++i) {
            const uint8_t range = static_cast<uint8_t>(group + i);
            target->m_animation.SetColorEffect(CColorEffectEntry::KIND_GLOW, range, kSanctuaryShownColour, 1);
            auto* pEntry = new CColorEffectEntry;
            pEntry->m_kind = CColorEffectEntry::KIND_GLOW;
            pEntry->m_range = range;
            pEntry->m_color = kSanctuaryKeptColour;
            pEntry->m_period = 1;
            stats.m_colorEffects.AddTail(pEntry);
        }
    }
    ShowVisualStateWhenNeeded(target, kVisualSanctuary);
    return 1;
}

// ---- Opcodes 154 and 158: web and grease, each ending the other ----------------

CGameEffect* CGameEffectWebEntangle::Copy()
{
    return CopyAs<CGameEffectWebEntangle>();
}

int32_t CGameEffectWebEntangle::ApplyEffect(CGameSprite* target)
{
    using namespace protectionopcodes;
    CComputedStats& stats = target->GetDerivedStats();
    stats.m_overlayGrease = 0;
    PostVisualState(target, kVisualGrease, 0);
    stats.m_overlayWebEnt = 1;
    ShowVisualStateWhenNeeded(target, kVisualWeb);
    return 1;
}

CGameEffect* CGameEffectGrease::Copy()
{
    return CopyAs<CGameEffectGrease>();
}

int32_t CGameEffectGrease::ApplyEffect(CGameSprite* target)
{
    using namespace protectionopcodes;
    CComputedStats& stats = target->GetDerivedStats();
    stats.m_overlayWebEnt = 0;
    PostVisualState(target, kVisualWeb, 0);
    stats.m_overlayGrease = 1;
    ShowVisualStateWhenNeeded(target, kVisualGrease);
    return 1;
}

// ---- Opcodes 155 and 156: minor globe and spell shield --------------------------

CGameEffect* CGameEffectMinorGlobe::Copy()
{
    return CopyAs<CGameEffectMinorGlobe>();
}

int32_t CGameEffectMinorGlobe::ApplyEffect(CGameSprite* target)
{
    target->GetDerivedStats().m_overlayMinorGlobe = 1;
    protectionopcodes::ShowVisualStateWhenNeeded(target, protectionopcodes::kVisualMinorGlobe);
    return 1;
}

CGameEffect* CGameEffectSpellShield::Copy()
{
    return CopyAs<CGameEffectSpellShield>();
}

int32_t CGameEffectSpellShield::ApplyEffect(CGameSprite* target)
{
    using namespace protectionopcodes;
    if ((BaseState(target) & kStateDead) != 0) {
        done = 1;
        return 1;
    }
    target->GetDerivedStats().m_overlayShield = 1;
    ShowVisualStateWhenNeeded(target, kVisualSpellShield);
    return 1;
}

// ---- Opcodes 157 and 165: held in a web, unable to act ---------------------------

CGameEffect* CGameEffectWebHold::Copy()
{
    return CopyAs<CGameEffectWebHold>();
}

int32_t CGameEffectWebHold::ApplyEffect(CGameSprite* target)
{
    CComputedStats& stats = target->GetDerivedStats();
    stats.m_webHeld = 1;
    stats.m_stateFlags |= protectionopcodes::kStateHeld;
    return 1;
}

CGameEffect* CGameEffectImmobilize::Copy()
{
    return CopyAs<CGameEffectImmobilize>();
}

int32_t CGameEffectImmobilize::ApplyEffect(CGameSprite* target)
{
    target->GetDerivedStats().m_immobilized = 1;
    return 1;
}

// ---- Opcode 175: holding a kind of creature -------------------------------------

CGameEffect* CGameEffectHoldCreatureType::Copy()
{
    return CopyAs<CGameEffectHoldCreatureType>();
}

int32_t CGameEffectHoldCreatureType::ApplyEffect(CGameSprite* target)
{
    using namespace protectionopcodes;
    if ((BaseState(target) & kStateDead) != 0)
        return 1;
    const int32_t field = SelectorField(target->GetAIType(), param2);
    if (field == -1 || (param1 != 0 && field != param1))
        return 1;
    CComputedStats& stats = target->GetDerivedStats();
    stats.m_held = 1;
    stats.m_stateFlags |= kStateHeld;
    void* const icon = reinterpret_cast<void*>(kIconHeld);
    if (target->m_portraitIcons.Find(icon) == nullptr)
        target->m_portraitIcons.AddTail(icon);
    return 1;
}

// A delayed hold needs nothing when its delay ends: the match is made at
// every application.
void CGameEffectHoldCreatureType::OnActivateLate(CGameSprite* /*target*/)
{
}

// ---- Cures ------------------------------------------------------------------------

CGameEffect* CGameEffectRemoveSanctuary::Copy()
{
    return CopyAs<CGameEffectRemoveSanctuary>();
}

int32_t CGameEffectRemoveSanctuary::ApplyEffect(CGameSprite* target)
{
    protectionopcodes::RemoveFromBothLists(target, OPCODE_SANCTUARY, -1);
    target->GetDerivedStats().m_sanctuary = 0;
    done = 1;
    return 1;
}

CGameEffect* CGameEffectRemovePanic::Copy()
{
    return CopyAs<CGameEffectRemovePanic>();
}

int32_t CGameEffectRemovePanic::ApplyEffect(CGameSprite* target)
{
    using namespace protectionopcodes;
    SetBaseState(target, BaseState(target) & ~kStatePanic);
    target->GetDerivedStats().m_stateFlags &= ~kStatePanic;
    RemoveFromBothLists(target, OPCODE_PANIC, -1);
    RemoveFromBothLists(target, OPCODE_PORTRAITICON, kPanicIconKind);
    done = 1;
    return 1;
}

CGameEffect* CGameEffectRemoveHold::Copy()
{
    return CopyAs<CGameEffectRemoveHold>();
}

// Only the holds of opcode 109 end: a type hold (175) sets its flag again at
// the next evaluation.
int32_t CGameEffectRemoveHold::ApplyEffect(CGameSprite* target)
{
    CComputedStats& stats = target->GetDerivedStats();
    stats.m_held = 0;
    stats.m_stateFlags &= ~protectionopcodes::kStateHeld;
    target->m_equippedEffects.RemoveAllOfOpcode(OPCODE_HOLD_CREATURE, target->m_equippedEffects.Find(this), -1);
    target->m_effects.RemoveAllOfOpcode(OPCODE_HOLD_CREATURE, target->m_effects.Find(this), -1);
    done = 1;
    return 1;
}

CGameEffect* CGameEffectRemoveIntoxication::Copy()
{
    return CopyAs<CGameEffectRemoveIntoxication>();
}

int32_t CGameEffectRemoveIntoxication::ApplyEffect(CGameSprite* target)
{
    target->GetDerivedStats().m_intoxication = 0;
    protectionopcodes::RemoveFromBothLists(target, OPCODE_INTOXICATION, -1);
    done = 1;
    return 1;
}
