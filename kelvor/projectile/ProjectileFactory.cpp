// The projectile factory: a configured projectile for a projectile type. The
// dispatch and the table it runs on are described in ProjectileFactory.h;
// this file also holds the rows of the area-burst types and the types that
// are another type with a different selector.
#include "projectile/ProjectileFactory.h"

#include <array>
#include <cassert>

#include "effect/CGameEffect.h"
#include "object/CGameObject.h"
#include "projectile/CProjectile.h"
#include "script/CAIObjectType.h"

namespace projectilefactory {

// ---- Selector rules -----------------------------------------------------------------------

namespace selectorrules {

CAIObjectType SelectorOfEa(uint8_t allegiance)
{
    CAIObjectType selector(CProjectile::allZeroSelector);
    selector.m_allegiance = allegiance;
    return selector;
}

uint8_t SourceEa(CGameObject& source)
{
    return source.GetAIType().m_allegiance;
}

} // namespace selectorrules

void ApplyOpponentRule(CProjectile& projectile, CGameObject* source)
{
    if (source == nullptr)
        return;
    projectile.SetIncludeSelector(selectorrules::SelectorOfEa(selectorrules::SourceEa(*source) <= 199 ? 200 : 199));
}

void ApplyOwnSideRule(CProjectile& projectile, CGameObject* source)
{
    if (source == nullptr)
        return;
    projectile.SetIncludeSelector(selectorrules::SelectorOfEa(selectorrules::SourceEa(*source) <= 30 ? 30 : 31));
}

void ApplyOtherSideRule(CProjectile& projectile, CGameObject* source)
{
    if (source == nullptr)
        return;
    projectile.SetIncludeSelector(selectorrules::SelectorOfEa(selectorrules::SourceEa(*source) <= 30 ? 31 : 30));
}

void ApplyEnemySelectorRule(CProjectile& projectile, CGameObject* source)
{
    if (source != nullptr && source->GetObjectType() == CGameObject::TYPE_CREATURE)
        projectile.SetIncludeSelector(source->GetAIType().GetEnemySelector());
    else
        projectile.SetIncludeSelector(CProjectile::allZeroSelector);
}

void ApplyOwnSideEaRule(CProjectile& projectile, CGameObject* source)
{
    const bool goodSide = source != nullptr && selectorrules::SourceEa(*source) <= 30;
    projectile.GetIncludeSelector().m_allegiance = goodSide ? 30 : 31;
}

} // namespace projectilefactory

// ---- Rows of the area bursts and the recursive types --------------------------------------

namespace factorybaserows {

using projectilefactory::Row;

CProjectileCellGroup* NewGroup(const char* cell)
{
    return new CProjectileCellGroup(CResourceName(cell));
}

void SetSounds(CProjectile& projectile, const char* fire, const char* arrival)
{
    projectile.SetFireSound(CResourceName(fire));
    projectile.SetArrivalSound(CResourceName(arrival));
}

// The lingering clouds: one cell colour, one direction, ten bursts of
// hidden children and an area visual of their kind.
CProjectileCellGroup* NewCloud(const char* cell, bool launchFromHeight, int16_t colour, int16_t directions,
                               uint8_t areaVisual)
{
    CProjectileCellGroup* pGroup = NewGroup(cell);
    if (launchFromHeight)
        pGroup->SetLaunchFromHeight(1);
    if (colour >= 0)
        pGroup->SetCellColour(0, colour);
    pGroup->SetDirectionCount(directions);
    pGroup->SetBurstCount(10);
    pGroup->SetChildType(78);
    pGroup->SetAreaVisual(areaVisual);
    return pGroup;
}

CProjectile* WebEntangle(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewCloud("WebEntT", true, 65, 1, 5);
    SetSounds(*pGroup, "", "");
    return pGroup;
}

CProjectile* MissileBurst(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewGroup("MAGMISS");
    pGroup->SetChildType(22);
    SetSounds(*pGroup, "", "");
    return pGroup;
}

// The unseen burst of hidden children; 158 and 159 aim it at one side of
// a given source.
CProjectile* HiddenBurst(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewGroup("MAGMISS");
    pGroup->SetChildType(78);
    pGroup->SetVisible(0);
    if (type == 158)
        projectilefactory::ApplyOwnSideRule(*pGroup, source);
    else if (type == 159)
        projectilefactory::ApplyOtherSideRule(*pGroup, source);
    return pGroup;
}

CProjectile* StinkingCloud(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewCloud("STNKCLDT", true, 53, 1, 1);
    SetSounds(*pGroup, "", "eff_m18a");
    return pGroup;
}

CProjectile* GreyCloud(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewCloud("STNKCLDT", false, -1, 1, 3);
    SetSounds(*pGroup, "TRA_08", "");
    return pGroup;
}

CProjectile* AcidCloud(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewCloud("ACIDBLOB", true, 66, 16, 4);
    SetSounds(*pGroup, "EFF_M31A", "");
    return pGroup;
}

CProjectile* ColouredCloud(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewCloud("STNKCLDT", true, 49, 1, 2);
    SetSounds(*pGroup, "", "");
    return pGroup;
}

CProjectile* TravelBurst(uint16_t, CGameObject*, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewGroup("TRAVEL");
    pGroup->SetTriggerOnly(0);
    pGroup->SetBurstRadius(240);
    pGroup->SetTriggerRadius(240);
    pGroup->SetVisible(0);
    pGroup->SetSparkleTrail(1);
    pGroup->SetSparkleColour(4);
    pGroup->SetSpeed(10);
    SetSounds(*pGroup, "HOLDU03", "ELYST04");
    return pGroup;
}

// An unseen single burst at the enemies of a creature source, carrying its
// own effects: a glow and a state, then six delayed damage dice whose
// durations rise by five seconds' worth of ticks.
CProjectile* EnemyStrikeBurst(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewGroup("");
    pGroup->SetVisible(0);
    pGroup->SetBurstCount(0);
    pGroup->SetBurstRadius(400);
    pGroup->SetTriggerOnly(0);
    pGroup->SetMatchUntyped(0);
    pGroup->SetChildType(0);
    SetSounds(*pGroup, "", "");
    projectilefactory::ApplyEnemySelectorRule(*pGroup, source);

    constexpr uint16_t kDelayedDispellable = CGameEffect::TIMING_DELAYED_DURATION | CGameEffect::TIMING_DISPELLABLE;
    constexpr uint16_t kDelayedPermanentDispellable =
        CGameEffect::TIMING_DELAYED_PERMANENT | CGameEffect::TIMING_DISPELLABLE;
    constexpr int32_t kDelay = 20;
    constexpr uint8_t kPower = 7;
    const POINT kNoPoint{-1, -1};
    auto give = [&](CGameEffectRecord& record) {
        pGroup->AddEffect(CGameEffect::CreateEffect(record, kNoPoint, -1, kNoPoint));
    };

    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_PULSE, 0x966400, 0x100000, kDelayedDispellable, 30);
    record.power = kPower;
    record.special = kDelay;
    give(record);

    record.opcode = CGameEffect::OPCODE_STATE_FLAGS;
    record.param1 = 1;
    record.param2 = 0x4000;
    give(record);

    record.opcode = CGameEffect::OPCODE_DAMAGE;
    record.param1 = 0;
    record.param2 = 0x10000;
    record.timing = kDelayedPermanentDispellable;
    record.diceCount = 1;
    record.diceSides = 6;
    record.saveType = 1;
    for (int32_t duration = 20; duration <= 395; duration += 75) {
        record.duration = duration;
        give(record);
    }
    return pGroup;
}

// A wide single burst without children of its own class: 256 for the
// source's side, 257 for a creature source's enemies.
CProjectile* WideBurst(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    CProjectileCellGroup* pGroup = NewGroup("TRAVEL");
    pGroup->SetBurstCount(0);
    pGroup->SetBurstRadius(600);
    pGroup->SetBurstDelay(0);
    pGroup->SetTriggerOnly(0);
    pGroup->SetMatchUntyped(0);
    if (type == 256)
        projectilefactory::ApplyOwnSideEaRule(*pGroup, source);
    else
        projectilefactory::ApplyEnemySelectorRule(*pGroup, source);
    return pGroup;
}

// The types that are another type aimed at one side. The inner type is built
// with value 1 and no spell.
CProjectile* Inner(uint16_t innerType, CGameObject* source)
{
    return CProjectile::CreateProjectile(innerType, source, 1, nullptr);
}

CProjectile* OwnSideOfBurstGroup(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    CProjectile* pProjectile = Inner(static_cast<uint16_t>(type - 11), source);
    if (pProjectile != nullptr)
        projectilefactory::ApplyOwnSideRule(*pProjectile, source);
    return pProjectile;
}

CProjectile* OtherSideOfBurstGroup(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    CProjectile* pProjectile = Inner(static_cast<uint16_t>(type - 20), source);
    if (pProjectile != nullptr)
        projectilefactory::ApplyOtherSideRule(*pProjectile, source);
    return pProjectile;
}

// 178 and 179 aim 182 and 183 at the other side, 180 and 181 at the own side.
CProjectile* SideOfLateBurstGroup(uint16_t type, CGameObject* source, int16_t, CSpell*)
{
    const uint16_t innerType = (type == 178 || type == 180) ? 182 : 183;
    CProjectile* pProjectile = Inner(innerType, source);
    if (pProjectile == nullptr)
        return nullptr;
    if (type <= 179)
        projectilefactory::ApplyOtherSideRule(*pProjectile, source);
    else
        projectilefactory::ApplyOwnSideRule(*pProjectile, source);
    return pProjectile;
}

CProjectile* UntypedHiddenBurst(uint16_t, CGameObject* source, int16_t, CSpell*)
{
    CProjectile* pProjectile = Inner(94, source);
    if (pProjectile != nullptr)
        pProjectile->SetMatchUntyped(1);
    return pProjectile;
}

constexpr Row kRows[] = {
    {64, 64, &WebEntangle},
    {93, 93, &MissileBurst},
    {94, 94, &HiddenBurst},
    {95, 95, &StinkingCloud},
    {98, 98, &GreyCloud},
    {101, 101, &AcidCloud},
    {158, 159, &HiddenBurst},
    {160, 168, &OwnSideOfBurstGroup},
    {169, 177, &OtherSideOfBurstGroup},
    {178, 181, &SideOfLateBurstGroup},
    {186, 186, &UntypedHiddenBurst},
    {187, 187, &ColouredCloud},
    {190, 190, &TravelBurst},
    {247, 247, &EnemyStrikeBurst},
    {256, 257, &WideBurst},
};

// ---- The dispatch table -------------------------------------------------------------------

// The types that have no class.
constexpr uint16_t kClassless[] = {6,  9,  14, 19, 21, 29, 31, 34,  36,  39,  43,  44,
                                   46, 58, 60, 61, 62, 63, 99, 106, 107, 258, 262};

CProjectile* NoProjectile(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return nullptr;
}

// The plain instant projectile, for a type that no row names (the rows
// cover every type today; the fill keeps the table whole if one is dropped).
CProjectile* PlainInstant(uint16_t, CGameObject*, int16_t, CSpell*)
{
    return new CProjectileInstant;
}

using Table = std::array<projectilefactory::RowFunction, CProjectile::TYPE_COUNT>;

Table BuildTable()
{
    Table table;
    table.fill(&PlainInstant);
    for (uint16_t type : kClassless)
        table[type - 1] = &NoProjectile;
    std::array<bool, CProjectile::TYPE_COUNT> claimed{};
    for (std::span<const Row> rows : {projectilefactory::BaseClassRows(), projectilefactory::ProjectileClassRows(),
                                      projectilefactory::SequenceRows()}) {
        for (const Row& row : rows) {
            assert(row.first >= 1 && row.first <= row.last && row.last <= CProjectile::TYPE_COUNT);
            for (uint16_t type = row.first; type <= row.last; ++type) {
                assert(!claimed[type - 1]);
                claimed[type - 1] = true;
                table[type - 1] = row.make;
            }
        }
    }
    return table;
}

} // namespace factorybaserows

std::span<const projectilefactory::Row> projectilefactory::BaseClassRows()
{
    return factorybaserows::kRows;
}

CProjectile* CProjectile::CreateProjectile(uint16_t type, CGameObject* source, int16_t value, CSpell* spell)
{
    const uint16_t nIndex = static_cast<uint16_t>(type - 1);
    if (nIndex >= TYPE_COUNT)
        return nullptr;
    static const factorybaserows::Table table = factorybaserows::BuildTable();
    CProjectile* pProjectile = table[nIndex](type, source, value, spell);
    if (pProjectile != nullptr)
        pProjectile->m_projectileIndex = nIndex;
    return pProjectile;
}
