// Opcodes 111 to 118 but 116: destroying a carried item, uncovering the
// area on screen, the alignment flash, and the classes that do nothing; and
// the taking of an item out of a creature's slot, which the creature code
// shares.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"

namespace weaponopcodes {

constexpr int32_t kSlotCount = CGameSpriteEquipment::NUM_SLOTS;
constexpr uint8_t kFistSlot = CGameSpriteEquipment::SLOT_DEFAULT_WEAPON;
// The option bit that asks for the short effect texts.
constexpr int32_t kShortEffectText = 8;
constexpr DWORD kDetectTextColour = 0xBED7D7;
// Pulse length in the high 16 bits of the pulse effect's param2.
constexpr int32_t kPulseThirtyTicks = 0x1E0000;

bool SessionActive()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

// An item that leaves the game goes to the disposable list (the game deletes
// it when no draw can still reach it); without a game there is nobody to
// hand it to.
// The alignment groups: the alignments each finds, the pulse colour
// (0xBBGGRR00) and the sound.
struct AlignmentGroup {
    uint8_t alignments[3];
    int32_t colour;
    const char* sound;
};
constexpr AlignmentGroup kGroups[3] = {
    {{0x13, 0x23, 0x33}, 0x0000FF00, "EFF_M35A"},
    {{0x12, 0x22, 0x32}, static_cast<int32_t>(0xFF800000), "EFF_M37"},
    {{0x11, 0x21, 0x31}, 0x00FF0000, "ACT_08"},
};

bool InGroup(const AlignmentGroup& group, uint8_t nAlignment)
{
    for (uint8_t n : group.alignments)
        if (n == nAlignment)
            return true;
    return false;
}

// The colour of the creature's name: the entry of its third colour byte, or
// entry 0 for a byte past the table.
DWORD NameColour(CGameSprite* target)
{
    const uint8_t nColour = target->m_baseStats[CGameSprite::OFS_COLORS + 2 - CGameSprite::BASE_STATS_OFFSET];
    return CGameEffect::nameColorTable[nColour < CGameEffect::NAME_COLOR_COUNT ? nColour : 0];
}

} // namespace weaponopcodes

void DisposeItem(CItem* item)
{
    if (CVtxGame* pGame = Game())
        pGame->AddDisposableItem(item);
    else
        delete item;
}

void DestroyItemInSlot(CGameSprite* creature, int32_t slot)
{
    using namespace weaponopcodes;
    if (creature == nullptr || slot < 0 || slot >= kSlotCount)
        return;
    CItem* pItem = creature->m_equipment.m_items[slot];
    if (pItem == nullptr)
        return;
    const bool bEquipped = IsEquippedSlot(*creature, slot);
    creature->m_equipment.m_items[slot] = nullptr;
    if (bEquipped)
        pItem->Unequip(creature, TRUE, FALSE);
    DisposeItem(pItem);
    if (SessionActive())
        PostGameMessage(new CMessageSetInventory(creature, creature->GetId(), creature->GetId()));
    if (slot == creature->m_equipment.m_selectedWeapon)
        creature->SelectBestMeleeWeapon();
}

// ---- CREATE_WEAPON, EQUIP_WEAPON, DITHER, SHOW_CREATURES ----

CGameEffect* CGameEffectCreateWeapon::Copy()
{
    return CopyAs<CGameEffectCreateWeapon>();
}

int32_t CGameEffectCreateWeapon::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectEquipWeapon::Copy()
{
    return CopyAs<CGameEffectEquipWeapon>();
}

int32_t CGameEffectEquipWeapon::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}

CGameEffect* CGameEffectDither::Copy()
{
    return CopyAs<CGameEffectDither>();
}

int32_t CGameEffectDither::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}

CGameEffect* CGameEffectShowCreatures::Copy()
{
    return CopyAs<CGameEffectShowCreatures>();
}

int32_t CGameEffectShowCreatures::ApplyEffect(CGameSprite* /*target*/)
{
    return 1;
}

// ---- DESTROY_WEAPON ----

CGameEffect* CGameEffectDestroyWeapon::Copy()
{
    return CopyAs<CGameEffectDestroyWeapon>();
}

// Only the first match goes. The selection moves to the fist before the
// item is unequipped; a new melee weapon is chosen only when the fist
// itself was destroyed, so a lost weapon leaves the creature bare-handed.
int32_t CGameEffectDestroyWeapon::ApplyEffect(CGameSprite* target)
{
    using namespace weaponopcodes;
    target->m_colorEffectsChanged = TRUE;
    target->m_colorRangesChanged = TRUE;
    target->m_animationChanged = TRUE;
    CGameSpriteEquipment& equipment = target->m_equipment;
    for (int32_t nSlot = 0; nSlot < kSlotCount; ++nSlot) {
        CItem* pItem = equipment.m_items[nSlot];
        if (pItem == nullptr || pItem->m_resRef != resource)
            continue;
        const bool bEquipped = IsEquippedSlot(*target, nSlot);
        if (equipment.m_selectedWeapon == nSlot) {
            equipment.m_selectedWeapon = kFistSlot;
            equipment.m_selectedAbility = 0;
        }
        equipment.m_items[nSlot] = nullptr;
        if (bEquipped)
            pItem->Unequip(target, TRUE, FALSE);
        DisposeItem(pItem);
        if (SessionActive())
            PostGameMessage(new CMessageSetInventory(target, target->GetId(), target->GetId()));
        if (equipment.m_selectedWeapon == nSlot)
            target->SelectBestMeleeWeapon();
        PlaySound(CResourceName("EFF_M02"), target);
        break;
    }
    target->m_effectsDirty = TRUE;
    done = 1;
    return 1;
}

// ---- SHOW_AREA ----

CGameEffect* CGameEffectShowArea::Copy()
{
    return CopyAs<CGameEffectShowArea>();
}

int32_t CGameEffectShowArea::ApplyEffect(CGameSprite* /*target*/)
{
    if (CGameArea* pArea = VisibleArea())
        pArea->visibility.ExploreAll();
    done = 1;
    return 1;
}

// ---- DETECT_ALIGNMENT ----

CGameEffect* CGameEffectDetectAlignment::Copy()
{
    return CopyAs<CGameEffectDetectAlignment>();
}

// The flash is a colour pulse of 30 ticks handed to the creature; the sound
// goes by message, so it plays on the other machines of a session only.
int32_t CGameEffectDetectAlignment::ApplyEffect(CGameSprite* target)
{
    using namespace weaponopcodes;
    done = 1;
    if (param2 < 0 || param2 > 2)
        return 1;
    const AlignmentGroup& group = kGroups[param2];
    if (!InGroup(group, target->GetAIType().m_alignment))
        return 1;

    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_SINGLECOLORPULSEALL);
    record.param1 = group.colour;
    record.param2 = kPulseThirtyTicks;
    CGameEffect* pPulse = CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
    target->AddEffect(pPulse, 1, 0);

    const int32_t nId = target->GetId();
    PostGameMessage(new CMessagePlaySound(CResourceName(group.sound), nId, nId));
    CVtxGame* pGame = Game();
    if (pGame != nullptr && (pGame->m_options.effectTextLevel & kShortEffectText) != 0)
        PostGameMessage(new CMessageDisplayText(static_cast<DWORD>(target->GetNameStrref()), static_cast<DWORD>(-1),
                                                NameColour(target), kDetectTextColour, -1, 0, nId, nId));
    return 1;
}
