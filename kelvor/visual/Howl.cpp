// The howl. Game tick only (registry thread 0); it draws nothing itself, its
// casting cell and its missiles draw as the area's objects.
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace howlsequence {

// Set on the howl itself, handed on to the missiles through m_drawFlags, and also given to the
// casting cell in Start.
constexpr uint32_t kLuminanceDraw = 0x40;
// The caster's side: allegiances above this are the hostile ones.
constexpr uint8_t kGoodCutoff = 30;
constexpr uint8_t kEvilCutoff = 31;

// The stun and the confusion carried to the first missile of each creature.
constexpr uint8_t kTargetCarried = 2;
constexpr uint16_t kTimingDispellable = 0x100;
// With kHoldRange this gives a duration of 50 to 300: a remainder of 0 gives 50, a remainder of
// 250 gives 300.
constexpr int32_t kLeastHold = 50;
constexpr int32_t kHoldRange = 251;
constexpr int32_t kSaveSpell = 1;

// The darkening sent to the caster.
constexpr uint8_t kDarkTarget = 4;
constexpr uint8_t kDarkPower = 6;
constexpr int32_t kDarkDuration = 10;
constexpr int32_t kDarkColour = 0xB44040;
constexpr int32_t kDarkKind = 5;
constexpr int32_t kDarkSpeed = 16;

// Subtracted from the fired point to get the position the view scrolls to; a point of (1000, 900)
// gives (360, 491).
constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 409;
constexpr int32_t kViewScrollSpeed = 1024;

constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kPlayOnce = 1;

// The missiles.
constexpr int16_t kLeastSpeed = 10;
constexpr int32_t kSpeedRange = 11;
constexpr int32_t kWobbleStepRange = 121;
constexpr int32_t kWobbleStepLeast = -60;
constexpr int32_t kAmplitudeRange = 400;
constexpr int32_t kDecayRange = 7;
constexpr int32_t kLeastDecay = 2;
constexpr int32_t kOwnEffectsMask = 4;     // effects whose target byte is 2
constexpr int32_t kMissileHeight = 45;

using sequencesupport::CutSceneRuns;
using sequencesupport::Luminance;

} // namespace howlsequence

CSpellVisualHowl::CSpellVisualHowl(int16_t casterLevel, uint8_t casterAllegiance, const CResourceName& cell)
    : level(casterLevel), missileCell(cell)
{
    using namespace howlsequence;
    // Update hands this to MustAbort on later ticks, so it has to hold the flag as it was when the
    // howl was made.
    cutSceneAtStart = screensequence::CutSceneFlag();
    m_drawFlags = kLuminanceDraw;
    // Aimed at the side opposite the caster.
    m_includeSelector.m_allegiance = casterAllegiance > kGoodCutoff ? kGoodCutoff : kEvilCutoff;
}

// Builds the two carried effects, registers the howl, places it in the area and then tries to take
// the screen mode. The sound, the view and the missiles wait for Update.
bool CSpellVisualHowl::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t /*extra*/)
{
    using namespace howlsequence;
    const POINT at = {x, y};
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_STUN);
    record.target = kTargetCarried;
    record.timing = kTimingDispellable;
    // Rolled once: the confusion below reuses the record, so both effects last equally long.
    record.duration = crt::rand() % kHoldRange + kLeastHold;
    record.saveType = kSaveSpell;
    if (CGameEffect* pStun = CGameEffect::CreateEffect(record, at, sourceId, at))
        AddEffect(pStun);
    // Only the opcode changes; target, timing, duration and save stay as set for the stun.
    record.opcode = CGameEffect::OPCODE_CONFUSION;
    if (CGameEffect* pConfusion = CGameEffect::CreateEffect(record, at, sourceId, at))
        AddEffect(pConfusion);

    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        // After a false answer the object no longer exists, so a caller must not touch it.
        delete this;
        return false;
    }
    AddToArea(area, at, 0, LIST_BACK);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    // Only the view is placed by it.
    m_destination = POINT{x - kViewOffsetX, y - kViewOffsetY};
    // The mode is taken only when none is running, and under m_id, which is why the registry entry
    // has to exist first. Update gives it back through LeaveModeIfHeld.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue == 0)
        g_pSpellVisualMode->SetMode(area, 1, 0, m_id);
    return true;
}

// Runs once, from the first Update that MayRun lets through. It moves the view, places the casting
// cell and decides whether the darkening is needed at all.
void CSpellVisualHowl::Start()
{
    using namespace howlsequence;
    started = 1;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) == CGameObjectRegistry::kDone) {
        const bool bCreature = pSource->GetObjectType() == CGameObject::TYPE_CREATURE;
        // The share is given back at once because only the answer in bCreature is needed further
        // down.
        g_pObjectRegistry->ReleaseShareFast(m_sourceId);
        CZvVtxScreenWorld* pWorld = WorldScreen();
        // The view moves only for a creature caster, outside a cut scene and with a world screen
        // present. In other cases viewFollowSuspended is left alone, so Update has nothing to
        // undo.
        if (bCreature && screensequence::CutSceneFlag() != 1 && pWorld != nullptr) {
            pWorld->SuspendViewFollow(0);
            // Remembers that the following was stopped here; Update restores it at the end only
            // when this is set.
            viewFollowSuspended = 1;
            pWorld->ScrollViewTo(m_destination.x, m_destination.y, kViewScrollSpeed);
        }
    }
    auto* pCast = new CSpellVisualCell(CResourceName("S055CAST"), 0, kLuminanceDraw, 0, 0, kPlayOnce);
    // A cell that cannot be placed has deleted itself.
    if (pCast->PlaceInArea(m_area, m_pos, 0, LIST_FRONT, CResourceName(), kSoundChannel, 0, 1))
        pCast->PlaySound(CResourceName("HOWL03"), 0, 1, kSoundChannel, 1, kSoundRange);
    // The lighting override of the area decides; without an area NoLight is measured instead.
    const COLORREF shown = m_area != nullptr ? m_area->viewport.lightingOverride : CVantorix::NoLight;
    // A view that is already dark enough counts as darkened, so Update skips both the fade and the
    // call to Darken.
    darkened = Luminance(shown) <= DARK_LUMINANCE ? 1 : 0;
}

// Called by Update once, on the tick the fade reports it is done. It sends the caster a screen
// tint effect; if the effect cannot be created, nothing is posted and the howl carries on.
void CSpellVisualHowl::Darken()
{
    using namespace howlsequence;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_SCREEN_TINT, kDarkColour, kDarkKind, 0, kDarkDuration);
    record.target = kDarkTarget;
    record.power = kDarkPower;
    record.diceCount = kDarkSpeed;
    CGameEffect* pDark = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos);
    if (pDark == nullptr)
        return;
    // The message stamps the caster as both source and target.
    PostGameMessage(new CMessageAddEffect(pDark, m_sourceId, m_sourceId));
}

// Sends one missile at each creature found, and more at the same creatures when fewer than
// LEAST_MISSILES were found. Answers false when nobody was in range, which Update turns into an
// early end.
bool CSpellVisualHowl::Swarm()
{
    using namespace howlsequence;
    CPtrList ids;
    if (m_area != nullptr)
        m_area->GetAllInRange(m_pos, m_includeSelector, SWARM_RADIUS, m_terrainTable, ids, TRUE, FALSE);
    const int32_t n = ids.GetCount();
    // Played before the count is tested, so the howl is heard even with nobody in range.
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName("HOWL04"), m_area, 0, 0, 0, 0, kSoundChannel, kSoundRange);
    // Also keeps the loop valid: with at least one id, going back to the head always yields a
    // position for GetNext.
    if (n == 0)
        return false;
    const int32_t m = std::max(n, LEAST_MISSILES);
    POSITION pos = ids.GetHeadPosition();
    for (int32_t i = 0; i < m; ++i) {
        // Wraps to the first creature when the list runs out. With 2 creatures and 5 missiles the
        // targets run 1, 2, 1, 2, 1, and only the first two missiles carry effects.
        if (pos == nullptr)
            pos = ids.GetHeadPosition();
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        auto* pMissile = new CSpellVisualMmiss(missileCell, m_drawFlags);
        pMissile->SetFireSound(CResourceName());
        pMissile->SetArrivalSound(CResourceName());
        pMissile->sparkleTrail = 0;
        pMissile->SetGroundGlow(0);
        // Speeds run from 10 to 20, and the wobble step below from -60 to 60, so the missiles
        // spread out instead of flying as one.
        pMissile->SetSpeed(static_cast<int16_t>(kLeastSpeed + crt::rand() % kSpeedRange));
        pMissile->wobbleStep = crt::rand() % kWobbleStepRange + kWobbleStepLeast;
        // Missiles beyond the creatures found carry nothing.
        if (i < n)
            pMissile->AddEffectsByTargetMask(m_effectList, kOwnEffectsMask);
        pMissile->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        // The howl's own id is the source here, not the caster's, so the howl must still be
        // registered when the missiles are fired.
        const bool bFlies =
            pMissile->Fire(m_area, m_id, nId, m_destination.x, m_destination.y, kMissileHeight, LIST_FRONT);
        // Drawn whether or not the missile is still there to take them.
        const int32_t amplitude = crt::rand() % kAmplitudeRange + 1;
        const int32_t decay = crt::rand() % kDecayRange + kLeastDecay;
        // The pointer is used again only after a successful launch, since a missile that failed to
        // fire may be gone.
        if (bFlies) {
            pMissile->wobbleAmplitude = amplitude;
            pMissile->amplitudeDecay = decay;
        }
    }
    return true;
}

// Runs in stages: wait for permission and start, fade until dark, then count down. The swarm
// leaves at SWARM_COUNTDOWN and the howl removes itself at zero.
void CSpellVisualHowl::Update()
{
    using namespace howlsequence;
    if (started == 0) {
        if (!screensequence::MayRun(*this))
            return;
        Start();
    }
    if (darkened == 0) {
        // While the fade is still running the countdown stands still, so its length does not eat
        // into the time before the swarm.
        if (sequencesupport::FadeShownTint())
            return;
        darkened = 1;
        Darken();
    }
    // Setting the count to zero sends an aborted howl through the same ending below, so the view
    // and the mode are restored as usual.
    if (screensequence::MustAbort(cutSceneAtStart))
        countdown = 0;
    if (countdown == SWARM_COUNTDOWN) {
        if (!Swarm()) {
            // Nobody to send at: the end follows on the next update.
            countdown = 0;
            // Leaves before the decrement; otherwise the count would become -1 and miss the test
            // for zero.
            return;
        }
    } else if (countdown == 0) {
        if (viewFollowSuspended != 0) {
            viewFollowSuspended = 0;
            if (CZvVtxScreenWorld* pWorld = WorldScreen())
                pWorld->SuspendViewFollow(1);
        }
        // Has to come before the removal, because it works on this object.
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        // The object is gone here, so the decrement below must not be reached.
        return;
    }
    --countdown;
}
