// Opcodes 67, 68, 127, 151 and 168: creatures brought into an area from a
// creature resource, and creatures sent out of one. A summoned creature
// carries its own UNSUMMON, so its end time is saved with it. Game tick only;
// each new creature is held exclusively (thread 0) from just after it is
// built until it stands in the area with its removal effect.
#include "effect/EffectOpcodes.h"

#include "animation/ObjAnimation.h"
#include "app/C2daTable.h"
#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CRuleTables.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "util/ByteOrder.h"

namespace summoning {

constexpr uint16_t kCreatureResourceType = 1009;
constexpr uint32_t kStateDead = 0x800;
constexpr int16_t kDyingHitPoints = -10;
constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;
constexpr uint16_t kVisualType = 144;
constexpr int32_t kVisualValue = 30;
constexpr int16_t kAnimalVisualColour = 49;
constexpr int16_t kArrivalSequence = 1;
constexpr uint8_t kFriendlyLimit = 30;   // EA at most this: the player's side
constexpr uint8_t kHostileLimit = 200;   // EA at least this: hostile
constexpr uint8_t kControlledEA = 4;
constexpr uint8_t kHostileEA = 255;
constexpr uint8_t kKeepEA = 0;           // no change of side
const char* const kArrivalSound = "EFF_M13";

void Post(CMessage* message)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(message, 0);
    else
        delete message;
}

const uint8_t* BaseField(CGameSprite* creature, uint32_t fileOffset)
{
    return creature->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

// A summoner at -10 hit points or below, or dead, makes nothing.
bool CannotSummon(CGameSprite* summoner)
{
    const int16_t nHitPoints =
        static_cast<int16_t>(platform::ReadLE16(BaseField(summoner, CGameSprite::OFS_HIT_POINTS)));
    const uint32_t nState = platform::ReadLE32(BaseField(summoner, CGameSprite::OFS_STATE_FLAGS));
    return nHitPoints <= kDyingHitPoints || (nState & kStateDead) != 0;
}

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & 0xFF) == CGameEffect::TIMING_PERMANENT;
}

bool IsPartyMember(int32_t nId)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterIndex(nId) != -1;
}

// Nothing can ever be made of an empty name or one the key table does not
// hold as a creature; such an effect ends instead of trying at every pass.
bool IsCreatureResource(const CResourceName& name)
{
    return !name.IsEmpty() && g_pKelvorDravek != nullptr &&
           g_pKelvorDravek->m_dimm.m_keyTable.FindEntry(name, kCreatureResourceType) != nullptr;
}

// A new registered creature of the resource, held exclusively for the game
// thread; null when it cannot be built or held (a built creature that
// cannot be held stays with the registry, unplaced).
CGameSprite* BuildAndHold(const CResourceName& name)
{
    CCreatureResourceHolder holder(name);
    const BYTE* pData = holder.Demand();
    CGameSprite* pCreature = nullptr;
    if (pData != nullptr)
        pCreature = CGameSprite::Create(pData, holder.GetDataSize(), 0, 0xFFFFFFFF, 0, 0, 0x7FFFFFFF, -1, -1, 0);
    holder.Release();
    if (pCreature == nullptr)
        return nullptr;
    pCreature->SetResourceName(name);
    CGameObject* pHeld = nullptr;
    if (g_pObjectRegistry->GetDeny(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pHeld, INFINITE) !=
        CGameObjectRegistry::kDone)
        return nullptr;
    return pCreature;
}

void Release(CGameSprite* creature)
{
    g_pObjectRegistry->ReleaseDeny(creature->GetId(), CGameObjectRegistry::kGameThread);
}

POINT StartCell(const CGameEffect& effect)
{
    return POINT{effect.targetPoint.x / kCellWidth, effect.targetPoint.y / kCellHeight};
}

// The open square nearest to the start cell for the summoner's footprint and
// terrain (not those of the creature to come), as an area point.
POINT OpenPointNear(CGameSprite* summoner, POINT cell)
{
    const POINT open = summoner->GetArea()->searchMap.GetNearestOpenSquare(
        cell.x, cell.y, summoner->GetTerrainTable(), summoner->GetAnimation().GetPersonalSpace(), -1);
    return POINT{open.x * kCellWidth, open.y * kCellHeight};
}

void PlaceInArea(CGameSprite* creature, CGameArea* area, const POINT& at)
{
    creature->AddToArea(area, at, 0, creature->GetAnimation().GetMovementKind());
}

// The flash the new creature appears in: shown here, and announced to the
// other machines.
void ShowArrival(CGameSprite* creature, CGameArea* area, int32_t colourVariant)
{
    CProjectile* pVisual = CProjectile::CreateProjectile(kVisualType, creature, 1, nullptr);
    if (pVisual == nullptr)
        return;
    ColourSummoningVisual(pVisual, colourVariant);
    const int32_t nId = creature->GetId();
    Post(new CMessagePointEvent(static_cast<int16_t>(pVisual->GetProjectileIndex()), nId, POINT{0, 0}, kVisualValue,
                                nId, nId));
    pVisual->Fire(area, nId, nId, 0, 0, 0, 0);
}

// The new side is written where the creature keeps its selectors: its own
// selector, the remembered one, and the base one (which becomes the old
// remembered selector with the new EA).
void SetSide(CGameSprite* creature, uint8_t ea)
{
    if (ea == kControlledEA) {
        if (CVtxGame* pGame = Game())
            pGame->AddControlledCreature(creature->GetId());
    }
    CAIObjectType selector = creature->GetAIType();
    selector.m_allegiance = ea;
    creature->SetSelectors(selector, FALSE, FALSE);
    const CAIObjectType remembered = creature->m_baseTypeAI;
    creature->m_baseTypeAI.m_allegiance = ea;
    creature->m_startTypeAI = remembered;
    creature->m_startTypeAI.m_allegiance = ea;
}

// The side a summoned creature takes from its summoner's EA; a turned-round
// variant swaps the two ends.
uint8_t SideFor(CGameSprite* summoner, bool turnedRound)
{
    const uint8_t nEA = summoner->GetAIType().m_allegiance;
    if (nEA <= kFriendlyLimit)
        return turnedRound ? kHostileEA : kControlledEA;
    if (nEA >= kHostileLimit)
        return turnedRound ? kControlledEA : kHostileEA;
    return kKeepEA;
}

// The UNSUMMON a non-permanent summon leaves on its creature: due when the
// summoning effect would have ended. It is made only for a creature that
// exists, so a failed attempt leaves nothing behind.
void GiveRemoval(const CGameEffect& summon, CGameSprite* creature)
{
    if (IsPermanent(summon))
        return;
    const uint32_t nNow = GameTime();
    const uint32_t nLeft = summon.duration > nNow ? summon.duration - nNow : 0;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_UNSUMMON, 0, 0, CGameEffect::TIMING_DELAYED_PERMANENT, nLeft);
    CGameEffect* pRemoval = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
    if (pRemoval != nullptr)
        creature->AddEffect(pRemoval, 1, 1);
}

// The summoning table of a random summon's param2 and whether its variant
// turns the summoner's side round.
C2daTable* TableFor(int32_t param2, bool& turnedRound)
{
    CRuleTables& tables = Game()->m_ruleTables;
    turnedRound = param2 >= 5 && param2 <= 9;
    switch (param2) {
    case 1: case 6: return &tables.MONSUM02;
    case 2: case 7: return &tables.MONSUM03;
    case 3: case 8: return &tables.ANISUM01;
    case 4: case 9: return &tables.ANISUM02;
    default: return &tables.MONSUM01;
    }
}

// The experience a creature is worth to a random summon's budget: its class's
// pool in its active statistics; 0 when it has none.
int32_t WorthOf(CGameSprite* creature)
{
    const uint32_t* pExperience = creature->GetDerivedStats().GetExperiencePtr(creature->GetAIType().GetClass());
    return pExperience != nullptr ? static_cast<int32_t>(*pExperience) : 0;
}

} // namespace summoning

void ColourSummoningVisual(CProjectile* visual, int32_t param2)
{
    if (param2 != 3 && param2 != 4)
        return;
    if (auto* pCell = dynamic_cast<CProjectileCell*>(visual))
        pCell->SetCellColour(0, summoning::kAnimalVisualColour);
}

// ---- Opcode 67 ----

CGameEffect* CGameEffectSummon::Copy()
{
    return CopyAs<CGameEffectSummon>();
}

int32_t CGameEffectSummon::ApplyEffect(CGameSprite* target)
{
    using namespace summoning;
    CGameArea* pArea = target->GetArea();
    if (CannotSummon(target) || pArea == nullptr || !IsCreatureResource(resource)) {
        done = 1;
        return 1;
    }
    const POINT at = OpenPointNear(target, StartCell(*this));
    CGameSprite* pCreature = BuildAndHold(resource);
    if (pCreature == nullptr)
        return 1;
    PlaceInArea(pCreature, pArea, at);
    ShowArrival(pCreature, pArea, -1);
    const uint8_t nEA = SideFor(target, false);
    if (nEA != kKeepEA)
        SetSide(pCreature, nEA);
    GiveRemoval(*this, pCreature);
    pCreature->SetSequence(kArrivalSequence);
    Release(pCreature);
    done = 1;
    return 1;
}

// ---- Opcode 68 ----

CGameEffect* CGameEffectUnsummon::Copy()
{
    return CopyAs<CGameEffectUnsummon>();
}

int32_t CGameEffectUnsummon::ApplyEffect(CGameSprite* target)
{
    if (!summoning::IsPartyMember(target->GetId()))
        target->m_removePending = TRUE;
    done = 1;
    return 1;
}

// ---- Opcode 127 ----

CGameEffect* CGameEffectRandomSummon::Copy()
{
    return CopyAs<CGameEffectRandomSummon>();
}

// The budget in param1 is spent in place, so an effect applied again starts
// from what is left.
int32_t CGameEffectRandomSummon::ApplyEffect(CGameSprite* target)
{
    using namespace summoning;
    CGameArea* pArea = target->GetArea();
    if (CannotSummon(target) || pArea == nullptr || Game() == nullptr) {
        done = 1;
        return 1;
    }
    const POINT cell = StartCell(*this);
    bool bTurnedRound = false;
    const C2daTable* pTable = TableFor(param2, bTurnedRound);
    const CResourceName name(pTable->GetAt(0, GetRandomInRange(pTable->GetHeight(), 0)));
    const uint8_t nEA = SideFor(target, bTurnedRound);
    // A name that gives no creature, a creature that cannot be held, and one
    // worth nothing would each keep the budget where it is: the summoning
    // stops there.
    do {
        const POINT at = OpenPointNear(target, cell);
        CGameSprite* pCreature = BuildAndHold(name);
        if (pCreature == nullptr)
            break;
        if (nEA != kKeepEA)
            SetSide(pCreature, nEA);
        PlaceInArea(pCreature, pArea, at);
        ShowArrival(pCreature, pArea, param2);
        const int32_t nWorth = WorthOf(pCreature);
        param1 -= nWorth;
        GiveRemoval(*this, pCreature);
        Release(pCreature);
        if (nWorth <= 0)
            break;
    } while (param1 > 0);
    Post(new CMessagePlaySound(CResourceName(kArrivalSound), target->GetId(), target->GetId()));
    done = 1;
    return 1;
}

// ---- Opcode 151 ----

CGameEffect* CGameEffectReplaceSelf::Copy()
{
    return CopyAs<CGameEffectReplaceSelf>();
}

int32_t CGameEffectReplaceSelf::ApplyEffect(CGameSprite* target)
{
    using namespace summoning;
    if (!IsPartyMember(target->GetId()))
        target->m_removePending = TRUE;
    const POINT at = target->GetPos();
    CGameArea* pArea = target->GetArea();
    if (pArea == nullptr || !IsCreatureResource(resource)) {
        done = 1;
        return 1;
    }
    CGameSprite* pCreature = BuildAndHold(resource);
    if (pCreature == nullptr)
        return 1;
    PlaceInArea(pCreature, pArea, at);
    Release(pCreature);
    done = 1;
    return 1;
}

// ---- Opcode 168 ----

CGameEffect* CGameEffectLeaveArea::Copy()
{
    return CopyAs<CGameEffectLeaveArea>();
}

int32_t CGameEffectLeaveArea::ApplyEffect(CGameSprite* target)
{
    target->m_removePending = TRUE;
    return 1;
}
