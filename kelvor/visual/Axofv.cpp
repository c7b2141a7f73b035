// The following strike: a cell on an enemy that strikes it at set frames of
// its first sequence, delivers what it carries at the last of them, plays a
// second cell and leaves the target one random extra effect. It takes the
// spell-visual mode while it plays. Game tick only (registry thread 0).
#include "visual/SpellVisualSequences.h"

#include <cstdint>
#include <cstring>

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace followingstrike {

// Runs one timed strike as an object that deletes itself. Fire settles whether the target is an
// enemy and places the cell. After that Update does the rest, a step at a time: it waits for its
// turn, plays the first cell with flashes and hit reactions, delivers the carried effects, swaps
// in the second cell and, when that ends, calls SendExtraEffect and then End. The target is kept
// by id and looked up again at each use, with the share given back straight after. End is the one
// way Update finishes the sequence.
constexpr uint32_t kDrawLuminance = 0x40;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr uint32_t kStateDead = 0x800;
constexpr int16_t kDeadHitPoints = -10;
constexpr uint32_t kStartDelay = 15;
// The view's corner lies this far up and left of the visual.
constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 409;
constexpr int32_t kScrollSpeed = 8;
// Above this level the second cell and the extra effects are the large ones.
constexpr int16_t kSmallLevel = 8;
// The frames of the first cell that strike; the last delivers instead.
constexpr int16_t kStrikeFrames[6] = {28, 37, 43, 52, 58, 78};
// Must stay equal to one of kStrikeFrames: Update compares with this value only after the frame
// has passed the list test.
constexpr int16_t kDeliveryFrame = 78;
constexpr int16_t kHitSequence = 4;
constexpr uint8_t kDamageFlash = 128;

using sequencesupport::ActiveTint;
using sequencesupport::ReverseActiveTint;

void PlaySoundAt(const char* name, CGameArea* area, const POINT& at, int32_t height)
{
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName(name), area, at.x, at.y, height, 0, kSoundChannel,
                                        kSoundRange);
}

// A frame stepped past counts as the last: only a draw would bring it back.
using sequencesupport::AtLastFrame;

// Clears the whole field first so that no bytes of a longer earlier name remain. The name must fit
// the field, as its own length alone decides how much is copied.
void SetResource(CGameEffectRecord& record, const char* name)
{
    std::memset(record.resource, 0, sizeof(record.resource));
    std::memcpy(record.resource, name, std::strlen(name));
}

// Fills in only the damage part of the record; target, power and save type stay as the caller set
// them. A dice count of 5 means five dice of 8 sides.
void SetDamage(CGameEffectRecord& record, int32_t kind, int32_t diceCount)
{
    record.opcode = CGameEffect::OPCODE_DAMAGE;
    record.param2 = kind;
    record.timing = 0x101;
    record.diceCount = diceCount;
    record.diceSides = 8;
}

} // namespace followingstrike

// The cell starts hidden and with a start delay. The cut-scene flag is recorded here because
// Update hands it to MustAbort on each pass.
CSpellVisualAxofv::CSpellVisualAxofv(int16_t nLevel, const CAIObjectType& casterSelectorIn, const CResourceName& cell)
    : CSpellVisualCell(cell, 1, followingstrike::kDrawLuminance, 0, 128, 2),
      level(nLevel),
      casterSelector(casterSelectorIn),
      cutSceneAtStart(screensequence::CutSceneFlag())
{
    wallOcclusion = 0;
    followTarget = 1;
    playMode = 0;
    m_sparkleColour = 0;
    startDelay = followingstrike::kStartDelay;
    SetVisible(0);
    SetFireSound(CResourceName("AXOFV03"));
    SetArrivalSound(CResourceName("AXOFV06"));
}

// A false return means this object no longer exists, so the caller must not touch it again. The
// ids are stored only once the placement has succeeded.
bool CSpellVisualAxofv::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*listType*/)
{
    using namespace followingstrike;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(targetId, &pTarget) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    // The answer is kept as a plain value so that the target pointer is not used after its share
    // is released.
    const BOOL bEnemy = casterSelector.IsEnemyOf(pTarget->GetAIType());
    g_pObjectRegistry->ReleaseShareFast(targetId);
    const POINT point = {x, y};
    if (!bEnemy) {
        auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, kDrawLuminance, 0, 0, 1);
        // The fizzle deletes itself when it cannot be placed.
        pFizzle->PlaceInArea(area, point, 0, LIST_FRONT, CResourceName("MAGIC01"), kSoundChannel, 0, 1);
        // End, which reverses the tint on the normal path, is not reached from here, so a fizzle
        // does it itself.
        ReverseActiveTint();
        delete this;
        return false;
    }
    // No delete on this path: a refused placement has already deleted the object.
    if (!PlaceInArea(area, point, 0, LIST_FRONT, m_fireSound, kSoundChannel, 0, 1))
        return false;
    m_sourceId = sourceId;
    m_targetId = targetId;
    return true;
}

// The order of the tests matters: abort first, then the wait for the mode, then the last-frame
// test, and only then the cell's own update and the strikes. Each call of End is followed by a
// return, because the object is gone by then.
void CSpellVisualAxofv::Update()
{
    using namespace followingstrike;
    bool bTargetGone = false;
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
        if (pTarget->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pCreature = static_cast<CGameSprite*>(pTarget);
            // Either sign is enough: the dead flag, or base hit points of -10 or lower, so -9
            // without the flag plays on. A target that can't be looked up leaves bTargetGone
            // false, and the sequence continues.
            bTargetGone = (pCreature->GetDerivedStats().m_stateFlags & kStateDead) != 0 ||
                          pCreature->GetBaseHitPoints() <= kDeadHitPoints;
        }
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
    }
    if (screensequence::MustAbort(cutSceneAtStart) || bTargetGone) {
        End();
        return;
    }

    // The pass that gets the mode only marks the start and scrolls; the cell is first updated on
    // the next pass. A visual at (1000, 900) puts the view's corner at (360, 491).
    if (started == 0) {
        if (screensequence::MayRun(*this)) {
            started = 1;
            if (WorldScreen() != nullptr)
                WorldScreen()->ScrollViewTo(m_pos.x - kViewOffsetX, m_pos.y - kViewOffsetY,
                                                              kScrollSpeed);
        }
        return;
    }

    // Reached once for each cell: the first time it swaps in the second cell, the next time it
    // ends the sequence. Level 8 still takes S031LSRN, level 9 takes S031GRRN.
    if (AtLastFrame(*m_pMainCell)) {
        if (Phase() == 0) {
            m_sparkleColour = 1;
            SetCellResource(CResourceName(level > kSmallLevel ? "S031GRRN" : "S031LSRN"));
            // The image keeps its frame across the change; the second cell
            // plays from its start.
            m_pMainCell->SetFrame(0);
            animating = 1;
            PlaySoundAt("AXOFV05", m_area, m_pos, m_height);
            return;
        }
        // Must come before End, since it reads the position, level and ids of an object that End
        // deletes.
        SendExtraEffect();
        End();
        return;
    }

    CSpellVisualCell::Update();
    if (startDelay != 0 || Phase() != 0)
        return;
    // Read after the cell's update, so a strike belongs to the frame just reached. The last-frame
    // test comes round only on the next pass.
    const int16_t nFrame = m_pMainCell->GetFrame();
    bool bStrikeFrame = false;
    for (int16_t f : kStrikeFrames)
        bStrikeFrame = bStrikeFrame || f == nFrame;
    if (!bStrikeFrame)
        return;

    // A mostly blue flash: blue 170 to 240, green 100 to 140, red 0 to 20.
    const auto nBlue = static_cast<uint8_t>(crt::rand() % 71 + 170);
    const auto nGreen = static_cast<uint8_t>(crt::rand() % 41 + 100);
    const auto nRed = static_cast<uint8_t>(crt::rand() % 21);
    CGameScreenFlash::Create(nRed, nGreen, nBlue, LIST_FRONT, CResourceName(), 0, 100);

    // The triggers go out before the effects are delivered. The return skips the hit reaction
    // below, which belongs to the earlier strike frames.
    if (nFrame == kDeliveryFrame) {
        PlaySound(m_arrivalSound, 0, 0, kSoundChannel, 1, kSoundRange);
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);
        DeliverEffects();
        return;
    }

    PlaySoundAt("AXOFV04", m_area, m_pos, m_height);
    // The share taken at the top was released before the cell's update, so the old pointer can't
    // be reused and the target is looked up afresh.
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) != CGameObjectRegistry::kDone)
        return;
    if (pTarget->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pCreature = static_cast<CGameSprite*>(pTarget);
        pCreature->SetSequence(kHitSequence);
        pCreature->m_hitFlagged = TRUE;
        pCreature->m_sequenceRestart = 1;
        pCreature->m_sequenceCounters[0] = kDamageFlash;
        pCreature->m_sequenceCounters[1] = kDamageFlash;
        const auto nDirection = static_cast<uint16_t>(crt::rand() % 16);
        const auto nKind = static_cast<int16_t>(crt::rand() % 2 == 0 ? 6 : 7);
        pCreature->ShowDamageEffect(0, nDirection, nKind);
    }
    g_pObjectRegistry->ReleaseShareFast(m_targetId);
}

// Draws one outcome, from three up to level 8 and from five above it, and sends it to the target
// as a message. The record starts with values common to the outcomes, and a case overrides only
// what differs.
void CSpellVisualAxofv::SendExtraEffect()
{
    using namespace followingstrike;
    CGameEffectRecord record;
    InitEffectRecord(record, 0);
    record.target = 2;
    record.power = 3;
    record.saveType = 1;
    SetResource(record, "NEG");
    // Shakes before the draw, so the shake comes whatever effect follows, or if none can be
    // created. Level 10 gives a strength of 20.
    CGameScreenShake::Create(m_area, 0, 2 * level, m_pos.x, m_pos.y, m_height, CResourceName("AXOFV06"), 0, 100, 0);

    bool bTeleport = false;
    if (level <= kSmallLevel) {
        switch (crt::rand() % 3) {
        case 0: SetDamage(record, CGameEffectDamage::KIND_MISSILE, 1); break;
        case 1: SetDamage(record, CGameEffectDamage::KIND_MISSILE, 2); break;
        default:
            record.opcode = CGameEffect::OPCODE_HOLD_CREATURE;
            record.param2 = 2;
            record.timing = 0x100;
            // Multiplying before the whole-number division gives 3, 6 or 10; dividing first would
            // make the last one 9.
            record.duration = ((crt::rand() % 3 + 1) * 51) / 15;
            break;
        }
    } else {
        switch (crt::rand() % 5) {
        case 0: SetDamage(record, CGameEffectDamage::KIND_FIRE, 5); break;
        case 1: SetDamage(record, CGameEffectDamage::KIND_COLD, 6); break;
        case 2:
            record.opcode = CGameEffect::OPCODE_TELEPORT;
            // The record carries no destination, so the flag has the point set on the finished
            // effect below.
            bTeleport = true;
            break;
        case 3:
            record.opcode = CGameEffect::OPCODE_PETRIFICATION;
            record.timing = 0x101;
            record.saveType = 4;
            break;
        default: SetDamage(record, CGameEffectDamage::KIND_MISSILE, 8); break;
        }
    }

    CGameEffect* pEffect = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos);
    if (pEffect == nullptr)
        return;
    if (bTeleport) {
        // Each offset runs from -300 to 300 around the visual; b is the vertical one and is drawn
        // first.
        const int32_t b = crt::rand() % 601 - 300;
        const int32_t a = crt::rand() % 601 - 300;
        pEffect->targetPoint = {m_pos.x + a, m_pos.y + b};
    }
    pEffect->sourceId = m_sourceId;
    pEffect->targetId = m_targetId;
    PostGameMessage(new CMessageAddEffect(pEffect, m_sourceId, m_targetId));
}

// Leaves the mode before the deletion, because that call still needs this object. Nothing may use
// the object afterwards.
void CSpellVisualAxofv::End()
{
    followingstrike::ReverseActiveTint();
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}
