// The chain lightning: nine glows round the strike point and two long
// streaks, the glows lit one after another while a bolt hops from creature
// to creature among the enemies near the point, then one strike per update,
// nearest first, and a flash of the display corrections to end. Game tick
// only; Render runs inside the area's draw.
#include "visual/SpellVisualSequences.h"

#include <cstdlib>
#include <utility>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/NewSpellEffects.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVideo.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace chainbolt {

constexpr uint8_t kListFront = 2;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kGlowSoundRange = 16384;
// The eight glows outside the centre sit this far from the strike point, and eight turns of 45
// degrees close the circle, so no two share a place.
constexpr int32_t kRingRadius = 150;
constexpr int32_t kRingTurn = 45;
constexpr uint32_t kStreakLoops = 1000;
constexpr int32_t kStreakFlags = 1;
constexpr POINT kUpperStreak = {-190, -74};
constexpr POINT kLowerStreak = {151, 84};
constexpr POINT kViewOffset = {640, 340};
constexpr int32_t kScrollSpeed = 1024;
// The counter is raised before it is compared with "greater than", so the lead-in ends on the 76th
// update in state 1.
constexpr int16_t kLeadIn = 75;
constexpr int32_t kBoltLift = 45;            // the bolt starts this far above the strike point
constexpr int16_t kGlowGap = 10;
constexpr int16_t kCentreGlowGap = 40;
constexpr int32_t kGlowShake = 20;
constexpr int32_t kCentreGlowShake = 40;
constexpr int32_t kFlickerOdds = 10;
constexpr int32_t kFlickerLeast = 32;
constexpr int32_t kFlickerSpread = 224;      // steps of 32..255
constexpr uint8_t kFlickerMode = 2;
constexpr int32_t kFlickerCycles = 2;
constexpr uint8_t kFlashLimit = 64;
constexpr int8_t kFlashStep = 2;
// Finish cannot end the sequence before the first of these tick counts, and ends it at the second
// even if the display corrections never came back.
constexpr int16_t kLeastEnd = 16;
constexpr int16_t kMostEnd = 76;
constexpr COLORREF kBoltCore = RGB(255, 245, 255);
constexpr COLORREF kBoltMiddle = RGB(255, 100, 255);
constexpr COLORREF kBoltOuter = RGB(100, 50, 100);

using sequencesupport::StillThere;

using sequencesupport::IdOf;

// The position of the id's object, when it can still be found.
bool PositionOf(int32_t id, POINT& at)
{
    // The object is looked up afresh by id on each call and only its position is copied out, so no
    // caller keeps a pointer. On failure the output is left untouched.
    sequencesupport::Held held(id);
    if (held.Get() == nullptr)
        return false;
    at = held.Get()->m_pos;
    return true;
}

// Gives -1, 0 or 1. Zero stays zero, which Flicker relies on to leave an unused colour channel
// alone.
int32_t Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

} // namespace chainbolt

// Takes the display corrections and the cut scene flag as they stand before the sequence changes
// anything. Finish and Abort measure against the first two, and Update hands the flag to its abort
// test.
CSpellVisualChain::CSpellVisualChain(const CAIObjectType& caster)
{
    if (const CDisplayMode* pMode = CurrentDisplayMode()) {
        savedGamma = pMode->m_gammaCorrection;
        savedBrightness = pMode->m_brightnessCorrection;
    }
    cutSceneAtStart = screensequence::CutSceneFlag();
    m_includeSelector = sequencetargets::FromCaster(caster);
}

// Gathers the targets, registers the object, enters the area and places the unlit glows; the rest
// happens in Update. When it returns false the object has already deleted itself, so the caller
// must not touch the pointer again.
bool CSpellVisualChain::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace chainbolt;
    const POINT point = {x, y};
    if (area != nullptr) {
        CPtrList ids;
        area->GetAllInRange(point, m_includeSelector, STRIKE_RANGE, m_terrainTable, ids, TRUE, FALSE);
        for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
            void* entry = ids.GetNext(pos);
            POINT at{};
            {
                // The inner braces end the hold on this creature before the walk below looks up
                // the members already listed; only the copied position is needed from here on.
                sequencesupport::Held held(IdOf(entry));
                if (!sequencesupport::IsLivingCreature(held.Get()))
                    continue;
                at = held.Get()->m_pos;
            }
            // Distance is the sum of the two axis differences, not a straight line: a creature 30
            // across and 40 down counts as 70.
            const int32_t distance = std::abs(at.x - x) + std::abs(at.y - y);
            // Before the first member as far or further: a new id goes
            // before an equal one. Members that cannot be found are passed.
            POSITION before = nullptr;
            // Insertion sort by distance, nearest first. With members at 30 and 70, a new one at
            // 50 stops at the 70 and goes in before it; if no member is as far, it goes to the
            // tail.
            for (POSITION walk = members.GetHeadPosition(); walk != nullptr;) {
                const POSITION here = walk;
                POINT memberAt{};
                if (!PositionOf(IdOf(members.GetNext(walk)), memberAt))
                    continue;
                if (std::abs(memberAt.x - x) + std::abs(memberAt.y - y) >= distance) {
                    before = here;
                    break;
                }
            }
            if (before != nullptr)
                members.InsertBefore(before, entry);
            else
                members.AddTail(entry);
        }
    }

    // A null area ends here too, as it leaves the list empty. Nothing has been registered or
    // placed yet, so deleting the object is all the clean-up it needs.
    if (members.IsEmpty()) {
        sequencesupport::ReverseActiveTint();
        sequenceskeleton::Fizzle(area, sourceId);
        delete this;
        return false;
    }

    memberCursor = members.GetHeadPosition();
    if (g_pObjectRegistry == nullptr || area == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, point, 0, kListFront);
    m_area = area;
    viewport = &area->viewport;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_fixedPosition = ToFixedPoint(point);
    m_destination = point;

    // The random start turns the whole ring. The angle indexes the sine and cosine tables, so it
    // has to stay within 0 to 359.
    int32_t angle = crt::rand() % 360;
    for (int32_t i = 0; i < GLOW_COUNT; ++i) {
        const bool centre = i == CENTRE_GLOW;
        const int32_t sequence = centre ? 0 : crt::rand() & 1;
        POINT at = point;
        if (!centre) {
            if (g_pSpellVisualMode != nullptr) {
                at.x += static_cast<int32_t>(kRingRadius * g_pSpellVisualMode->m_cosineTable[angle]);
                at.y += static_cast<int32_t>(kRingRadius * g_pSpellVisualMode->m_scaledSineTable[angle]);
            }
            // Only the outer glows advance the angle, and the remainder wraps it: 330 is followed
            // by 15, not 375.
            angle = (angle + kRingTurn) % 360;
        }
        // Placed before any update runs: it waits unlit and unseen.
        CSpellVisualCell* pGlow =
            sequenceskeleton::PlaceChild(CResourceName(centre ? "S064HGLT" : "S064BGLT"), 1, area, at);
        // A glow that could not be placed leaves its slot unfilled. LightGlows still spends that
        // slot's waiting time, so the pace does not change.
        if (pGlow == nullptr)
            continue;
        pGlow->m_pMainCell->SetSequence(static_cast<uint16_t>(sequence));
        // This zero also marks the glow as never lit, which is how Abort picks the ones to remove.
        pGlow->animating = 0;
        pGlow->SetVisible(0);
        glows[i] = pGlow;
        // The id is kept beside the pointer because a glow can vanish on its own; the pointer is
        // used only after StillThere has checked the pair.
        glowIds[i] = pGlow->GetId();
    }
    return true;
}

// Runs one step per tick through states 0 to 4: wait for the mode, lead-in, glows, strikes,
// ending. Abort and Finish may delete the object, so nothing here may touch a member after they
// return.
void CSpellVisualChain::Update()
{
    if (screensequence::MustAbort(cutSceneAtStart)) {
        Abort();
        return;
    }
    // State 4 is left out because Deliver has reversed the tint by then, and a flicker would
    // disturb the ending.
    if (state >= 1 && state <= 3)
        Flicker();
    switch (state) {
    case 0:
        Start();
        break;
    case 1:
        if (++phaseTicks > chainbolt::kLeadIn) {
            state = 2;
            phaseTicks = 0;
            int32_t viewX = 0;
            int32_t viewY = 0;
            RECT view{};
            if (viewport != nullptr) {
                viewport->GetViewPosition(viewX, viewY);
                view = viewport->viewRect;
            }
            // Subtracting this offset turns an area position into a screen position. The lift is
            // part of it, so both ends of each bolt are raised: with viewY 200 and view.top 0 the
            // offset is 245, and an area y of 500 becomes 255 instead of 300. It is taken once,
            // after the lead-in has given the view time to scroll.
            screenOffset = {viewX - view.left, viewY - view.top + chainbolt::kBoltLift};
            boltStart = {m_pos.x - screenOffset.x, m_pos.y - screenOffset.y};
            boltEnd = boltStart;
        }
        break;
    case 2:
        LightGlows();
        break;
    case 3:
        Deliver();
        break;
    case 4:
        Finish();
        break;
    default:
        break;
    }
}

void CSpellVisualChain::Start()
{
    using namespace chainbolt;
    // Leaves state at 0, so the next update simply asks again.
    if (!screensequence::MayRun(*this))
        return;
    // Abort returns the view only when state is not 0, so this change and the borrowing of the
    // view must stay together.
    state = 1;
    sequenceskeleton::BorrowView(m_destination, kViewOffset, kScrollSpeed);

    const struct {
        const char* cell;
        POINT offset;
        CSpellVisualCell** slot;
        int32_t* id;
    } streaks[] = {{"S064UPLT", kUpperStreak, &upperStreak, &upperStreakId},
                   {"S064LORT", kLowerStreak, &lowerStreak, &lowerStreakId}};
    for (const auto& streak : streaks) {
        auto* pStreak = new CSpellVisualCell(CResourceName(streak.cell), 0, kStreakFlags, 0, 0, 3);
        // Enough loops to outlast the glows; LightGlows or Abort later sets the count to zero to
        // let the streak end.
        pStreak->repeatCount = kStreakLoops;
        const POINT at = {m_destination.x + streak.offset.x, m_destination.y + streak.offset.y};
        if (pStreak->PlaceInArea(m_pArea, at, 0, kListFront, CResourceName(), kSoundChannel, 0, 1)) {
            *streak.slot = pStreak;
            *streak.id = pStreak->GetId();
        }
    }
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName("CHAIN03"), m_pArea, 0, 0, 0, 0, kSoundChannel, kSoundRange);
}

// Now and then, once a tint has run its cycles, it flickers back with two
// more cycles of large steps.
void CSpellVisualChain::Flicker()
{
    using namespace chainbolt;
    if (crt::rand() % kFlickerOdds != 0)
        return;
    CGameScreenTint* pTint = sequencesupport::ActiveTint();
    if (pTint == nullptr || pTint->count != 0)
        return;
    pTint->Reverse();
    pTint->mode = kFlickerMode;
    pTint->count = kFlickerCycles;
    // One size serves all three channels and the signs keep each direction: steps of -3, 0 and 5
    // with a size of 100 become -100, 0 and 100.
    const int32_t size = kFlickerLeast + crt::rand() % kFlickerSpread;
    pTint->stepR = Sign(pTint->stepR) * size;
    pTint->stepG = Sign(pTint->stepG) * size;
    pTint->stepB = Sign(pTint->stepB) * size;
}

// Moves the cursor on and sets m_targetId even when the member cannot be found. False can
// therefore mean the end of the list or a lost member; callers tell them apart by testing
// memberCursor.
bool CSpellVisualChain::NextMember(POINT& at)
{
    if (memberCursor == nullptr)
        return false;
    m_targetId = chainbolt::IdOf(members.GetNext(memberCursor));
    return chainbolt::PositionOf(m_targetId, at);
}

void CSpellVisualChain::LightGlows()
{
    using namespace chainbolt;
    POINT at{};
    // The bolt hops on every update, not only when a glow lights. With members A, B and C it runs
    // point to A, A to B, B to C, C to A. A single member keeps the start at the strike point, and
    // a lost member leaves the bolt where it was.
    if (NextMember(at)) {
        if (members.GetCount() >= 2)
            boltStart = boltEnd;
        boltEnd = {at.x - screenOffset.x, at.y - screenOffset.y};
    }
    if (memberCursor == nullptr)
        memberCursor = members.GetHeadPosition();

    const bool centre = glowsLit == CENTRE_GLOW;
    // An outer glow lights on the 11th update of its wait and the centre one on the 41st.
    if (++phaseTicks <= (centre ? kCentreGlowGap : kGlowGap))
        return;
    phaseTicks = 0;
    if (StillThere(glowIds[glowsLit], glows[glowsLit])) {
        CSpellVisualCell* pGlow = glows[glowsLit];
        pGlow->animating = 1;
        pGlow->SetVisible(1);
        pGlow->PlaySound(CResourceName("CHAIN04"), 0, 0, kSoundChannel, 0, kGlowSoundRange);
        CGameScreenShake::Create(m_pArea, 0, centre ? kCentreGlowShake : kGlowShake, pGlow->m_pos.x, pGlow->m_pos.y,
                                 m_height, CResourceName(), 0, 100, 0);
    }
    if (++glowsLit < GLOW_COUNT)
        return;
    state = 3;
    // The hopping may have left the cursor anywhere in the list, so it is set back for the strikes
    // to begin with the nearest member.
    memberCursor = members.GetHeadPosition();
    for (auto [pStreak, id] : {std::pair{upperStreak, upperStreakId}, std::pair{lowerStreak, lowerStreakId}})
        if (StillThere(id, pStreak))
            pStreak->repeatCount = 0;
}

// Strikes one member per call. The closing flash starts on the call after the last member, so
// three members take four calls.
void CSpellVisualChain::Deliver()
{
    using namespace chainbolt;
    if (memberCursor == nullptr) {
        state = 4;
        phaseTicks = 0;
        sequenceskeleton::SaveCorrections(savedGamma, savedBrightness);
        sequencesupport::ReverseActiveTint();
        CGameScreenBrightnessPulse::Create(m_pArea, 2, 2, savedBrightness, savedBrightness, kFlashLimit, kFlashStep,
                                           CResourceName(), 0, 100, 0, 0);
        CGameScreenPulse::Create(m_pArea, 2, 2, savedGamma, savedGamma, kFlashLimit, kFlashStep, CResourceName(), 0,
                                 100, 0, 0);
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->PlaySoundAt(CResourceName("CHAIN05"), m_pArea, 0, 0, 0, 0, kSoundChannel,
                                            kSoundRange);
        return;
    }
    // A member that can no longer be found is passed over: waiting for it
    // would hold the mode until an abort.
    POINT at{};
    if (NextMember(at))
        sequenceskeleton::DeliverDamage(*this, m_pArea, m_targetId, at.x, at.y);
}

// Corrections restored at tick 10 end the sequence at 16, restored at tick 30 at 30, and never
// restored at 76.
void CSpellVisualChain::Finish()
{
    ++phaseTicks;
    const bool back = sequenceskeleton::CorrectionsRestored(savedGamma, savedBrightness);
    if (!(back && phaseTicks >= chainbolt::kLeastEnd) && phaseTicks < chainbolt::kMostEnd)
        return;
    members.RemoveAll();
    memberCursor = nullptr;
    sequenceskeleton::ReturnView();
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}

// Gives the view and the mode back (the game would stay frozen otherwise),
// lets the streaks play out and takes away the glows never lit, which would
// otherwise stay in the area for good.
void CSpellVisualChain::Abort()
{
    for (int32_t i = 0; i < GLOW_COUNT; ++i)
        if (chainbolt::StillThere(glowIds[i], glows[i]) && glows[i]->animating == 0)
            glows[i]->RemoveAndDelete();
    for (auto [pStreak, id] : {std::pair{upperStreak, upperStreakId}, std::pair{lowerStreak, lowerStreakId}})
        if (chainbolt::StillThere(id, pStreak))
            pStreak->repeatCount = 0;
    // An abort can fall in the middle of the closing pulses, so the saved corrections are put back
    // here rather than waited for as in Finish.
    sequenceskeleton::RestoreCorrections(savedGamma, savedBrightness);
    // Still waiting for the mode, it has not taken the view yet.
    if (state != 0)
        sequenceskeleton::ReturnView();
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}

// The bolt's ends are first set on entering state 2, so nothing is drawn earlier. They are already
// screen positions and need no conversion here.
void CSpellVisualChain::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t surface)
{
    using namespace chainbolt;
    if ((state != 2 && state != 3) || viewport == nullptr)
        return;
    viewport->DrawLightningBolt(surface, viewport->viewRect, boltStart.x, boltStart.y, boltEnd.x, boltEnd.y,
                                kBoltCore, kBoltMiddle, kBoltOuter);
}
