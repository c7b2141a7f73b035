// The fire and ice orbs. Game tick only (registry thread 0); drawn as any
// spell visual.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace fireaorbs {

constexpr int32_t kPlayOnceAndHold = 0;
constexpr int32_t kPlayOnceAndRemove = 1;
constexpr int32_t kDegrees = 360;
constexpr uint32_t kDrawOpaque = 1;
constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kEllipseWidth = 320;
constexpr int32_t kEllipseHeight = 204;
constexpr int32_t kFireLift = 30;
constexpr int32_t kIceLift = 10;
constexpr uint16_t kRisingSequence = 1;
constexpr int32_t kTrailSpread = 9;          // -4..4
constexpr int32_t kTrailReach = 4;
constexpr uint8_t kLeastTrailFade = 7;
constexpr int32_t kTrailFadeSpread = 3;      // 7..9
constexpr int32_t kShakeMagnitude = 30;
constexpr int32_t kIceTurn = 120;
constexpr int32_t kIceTurnSpread = 121;      // 120..240 further on
constexpr int16_t kEnding = -1;
// The damage: 3d6 at power 5, a save against spells, fire and then cold.
constexpr uint8_t kTargetCreature = 2;
constexpr uint8_t kPower = 5;
constexpr uint16_t kTiming = 0x0101;
constexpr int32_t kDice = 3;
constexpr int32_t kSides = 6;
constexpr int32_t kSaveAgainstSpells = 1;

void PlayUnpositioned(CGameArea* area, const CResourceName& sound, int32_t x, int32_t y)
{
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(sound, area, x, y, 0, 0, kChannel, kSoundRange);
}

// Callers must pass 0..359, because the mode's table is indexed directly by degrees; angle is kept
// in that range by the % kDegrees wherever it is set. Without a mode object the value is computed
// instead.
double Cosine(int32_t degrees)
{
    return g_pSpellVisualMode != nullptr ? g_pSpellVisualMode->m_cosineTable[degrees]
                                         : std::cos(degrees * 3.14159265358979323846 / 180.0);
}

double Sine(int32_t degrees)
{
    return g_pSpellVisualMode != nullptr ? g_pSpellVisualMode->m_sineTable[degrees]
                                         : std::sin(degrees * 3.14159265358979323846 / 180.0);
}

} // namespace fireaorbs

CSpellVisualFirea::CSpellVisualFirea()
    : CSpellVisualCell(CResourceName("S056FRBL"), 0, DRAW_LUMINANCE, 0, 0, fireaorbs::kPlayOnceAndHold),
      burstCell("S056FEXP"), launchSound("FIREA02")
{
    using namespace fireaorbs;
    MeasureBall(kFireLift);
    m_sparkleColour = 0;
    m_speed = 0;
    startDelay = START_DELAY;
    SetVisible(0);
    angle = crt::rand() % kDegrees;
    m_fireSound = CResourceName("FIREA03");
    m_arrivalSound = CResourceName("FIREA04");
    cutSceneAtStart = screensequence::CutSceneFlag();

    // One effect is built here as a template and owned by the sequence. Burst sends copies of it,
    // and StartIceBall turns it from fire to cold.
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE);
    record.target = kTargetCreature;
    record.power = kPower;
    record.param2 = FIRE_DAMAGE_BIT;
    record.timing = kTiming;
    record.diceCount = kDice;
    record.diceSides = kSides;
    record.saveType = kSaveAgainstSpells;
    damageEffect = CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
}

CSpellVisualFirea::~CSpellVisualFirea()
{
    // Finish and the abort path in Update null the pointer after deleting, so this delete then
    // does nothing.
    delete damageEffect;
}

// A cell without a sequence 1 (or an unreadable one) measures 0 by 0.
void CSpellVisualFirea::MeasureBall(int32_t lift)
{
    using namespace fireaorbs;
    SIZE frame = {0, 0};
    if (m_pMainCell != nullptr && m_pMainCell->GetSequenceCount() > kRisingSequence &&
        m_pMainCell->GetSequenceLength(kRisingSequence) > 0 &&
        !m_pMainCell->GetFrameSizeAt(kRisingSequence, 0, frame, FALSE))
        frame = {0, 0};
    // A 40 by 60 frame with the fire lift of 30 gives an offset of 60 and radii of 320 - 40 = 280
    // and 204 - 60 = 144. A frame of 0 by 0 gives 30, 320 and 174.
    offsetHeight = frame.cy / 2 + lift;
    radiusX = static_cast<uint16_t>(kEllipseWidth - frame.cx);
    radiusY = static_cast<uint16_t>(kEllipseHeight - offsetHeight);
}

// Picks the starting point on an ellipse around m_destination, raised by offsetHeight. With
// destination (1000, 800), angle 90, radii 280 and 144 and offset 60 the point is (1000, 884). The
// area, destination, angle and the results of MeasureBall must all be set before the call.
POINT CSpellVisualFirea::EllipsePoint() const
{
    using namespace fireaorbs;
    POINT at = {m_destination.x + static_cast<LONG>(radiusX * Cosine(angle)),
                m_destination.y + static_cast<LONG>(radiusY * Sine(angle)) - offsetHeight};
    if (m_area != nullptr) {
        const int32_t width = m_area->viewport.worldWidth;
        const int32_t height = m_area->viewport.worldHeight;
        // std::clamp needs a maximum no lower than its minimum, so a world size of zero or less
        // applies the lower bound alone.
        at.x = width > 0 ? std::clamp<LONG>(at.x, 0, width - 1) : std::max<LONG>(at.x, 0);
        at.y = height > 0 ? std::clamp<LONG>(at.y, 0, height - 1) : std::max<LONG>(at.y, 0);
    }
    return at;
}

bool CSpellVisualFirea::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace fireaorbs;
    m_area = area;
    m_destination = POINT{x, y};
    const POINT start = EllipsePoint();
    if (!PlaceInArea(area, start, 0, kListFront, CResourceName(), kChannel, 0, 1))
        return false;
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_destination = POINT{x, y};
    if (damageEffect != nullptr)
        damageEffect->sourceId = sourceId;
    // The mode is taken only while its value is 0, and under this object's id; LeaveModeIfHeld
    // gives it back when the sequence ends or aborts.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue == 0)
        g_pSpellVisualMode->SetMode(area, 1, 0, GetId());
    return true;
}

// m_speed doubles as the state: 0 waits and rises, a positive value flies, and kEnding waits on
// the screen tint before Finish. The fire ball passes through the first two, StartIceBall sets the
// speed back to 0 for a second round, and the ice ball's arrival leads to the ending. There
// endingCounter bounds the wait, in case the lighting does not come down to the override.
void CSpellVisualFirea::Update()
{
    if (screensequence::MustAbort(cutSceneAtStart)) {
        screensequence::LeaveModeIfHeld(*this);
        delete damageEffect;
        damageEffect = nullptr;
        RemoveAndDelete();
        return;
    }
    // Once MayRun has let the sequence in, started stays set and the question is not asked again.
    if (started == 0) {
        if (!screensequence::MayRun(*this))
            return;
        started = 1;
    }
    if (m_speed == 0)
        Rise();
    else if (m_speed > 0)
        Fly();
    else if (++endingCounter > MOST_ENDING_UPDATES || sequencesupport::ActiveTint() == nullptr ||
             (viewport != nullptr && sequencesupport::Luminance(viewport->GetGlobalLighting()) <=
                                         sequencesupport::Luminance(viewport->lightingOverride)))
        Finish();
}

// A cell with no sequence 1 flies at the end of its sequence 0, rather
// than rising in it for ever.
void CSpellVisualFirea::Rise()
{
    using namespace fireaorbs;
    if (startDelay > 0) {
        // With a delay of 3, two updates pass unseen, the third shows the ball and plays the
        // sound, and the fourth advances the animation for the first time.
        if (--startDelay == 0) {
            SetVisible(1);
            PlayUnpositioned(m_area, launchSound, 0, 0);
        }
        return;
    }
    if (m_pMainCell == nullptr)
        return;
    m_pMainCell->NextFrame();
    if (!m_pMainCell->IsLastFrame(FALSE))
        return;
    // Reached on a last frame. The end of sequence 0 leads to sequence 1, and the end of sequence
    // 1 starts the flight, since a positive m_speed makes Update call Fly from the next update on.
    if (m_pMainCell->GetSequence() == kRisingSequence || m_pMainCell->GetSequenceCount() <= kRisingSequence) {
        m_speed = FLIGHT_SPEED;
        m_updateMask = 0;
        PlaySound(m_fireSound, 1, 0, kChannel, 1, kSoundRange);
    } else {
        m_pMainCell->SetSequence(kRisingSequence);
    }
    m_pMainCell->SetFrame(0);
}

void CSpellVisualFirea::Fly()
{
    using namespace fireaorbs;
    const int32_t dy = crt::rand() % kTrailSpread - kTrailReach;
    const int32_t dx = crt::rand() % kTrailSpread - kTrailReach;
    const POINT trailAt = {m_pos.x + dx, m_pos.y + dy};
    if (m_sparkleColour == 0) {
        auto* pTrail = new CSpellVisualCell(CResourceName("S056FTRL"), 0, DRAW_LUMINANCE, 0, 0, kPlayOnceAndRemove);
        pTrail->PlaceInArea(m_area, trailAt, m_height, kListFront, CResourceName(), kChannel, 0, 1);
    } else {
        auto* pTrail = new CSpellVisualCell(CResourceName("S056ITRL"), 0, kDrawOpaque, 0, 0, kPlayOnceAndRemove);
        pTrail->fadeStep = static_cast<uint8_t>(kLeastTrailFade + crt::rand() % kTrailFadeSpread);
        if (pTrail->PlaceInArea(m_area, trailAt, m_height, kListFront, CResourceName(), kChannel, 0, 1))
            pTrail->RemoveAndDelete();
    }

    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();

    const int64_t dxTo = int64_t{m_destination.x} - m_pos.x;
    const int64_t dyTo = int64_t{m_destination.y} - m_pos.y;
    const int64_t reach = int64_t{m_speed} + 1;
    // Arrival is tested before moving, on squared distances held in 64 bits. At a speed of 20 the
    // reach is 21: an offset of (12, 16) gives 400 against 441 and bursts, while (15, 15) gives
    // 450 and flies on.
    if (dxTo * dxTo + dyTo * dyTo > reach * reach) {
        MoveTowards(m_destination.x, m_destination.y);
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
        return;
    }
    Burst();
    // Burst has already raised m_sparkleColour, so 1 means the fire ball has just burst and the
    // ice ball follows, while 2 means the ice ball has burst too.
    if (m_sparkleColour == 1) {
        StartIceBall();
    } else {
        sequencesupport::ReverseActiveTint();
        SetVisible(0);
        m_speed = kEnding;
    }
}

// Everything the empty selector finds in sight of the burst but the caster,
// alive or dead; the triggers go to the sequence's own target each time.
void CSpellVisualFirea::Burst()
{
    using namespace fireaorbs;
    auto* pBurst = new CSpellVisualCell(burstCell, 0, DRAW_LUMINANCE, 0, 0, kPlayOnceAndRemove);
    pBurst->PlaceInArea(m_area, m_pos, m_height, kListFront, CResourceName(), kChannel, 0, 1);
    CGameScreenShake::Create(m_area, 0, kShakeMagnitude, m_pos.x, m_pos.y, m_height, m_arrivalSound, 0, 100, 0);

    CPtrList ids;
    if (m_area != nullptr)
        m_area->GetAllInRange(m_pos, m_includeSelector, BURST_REACH, m_terrainTable, ids, TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        if (nId == m_sourceId)
            continue;
        // The triggers go out even when no damage can be queued, so they come before the check
        // below.
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);
        if (damageEffect == nullptr || g_pKelvorDravek == nullptr)
            continue;
        // Each object found gets its own copy with its own targetId, because the template is still
        // needed for the next one and for the ice ball.
        CGameEffect* pCopy = damageEffect->Copy();
        pCopy->sourceId = m_sourceId;
        pCopy->targetId = nId;
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageAddEffect(pCopy, m_sourceId, nId), FALSE);
    }
    ++m_sparkleColour;
}

void CSpellVisualFirea::StartIceBall()
{
    using namespace fireaorbs;
    // The new cell must be in place before MeasureBall, and the new radii and angle before
    // EllipsePoint, or the ice ball would start on the fire ball's ellipse.
    m_cell = CResourceName("S056ICBL");
    SetCellResource(m_cell);
    if (m_pMainCell != nullptr) {
        m_pMainCell->SetSequence(0);
        m_pMainCell->SetFrame(0);
    }
    burstCell = CResourceName("S056ICBM");
    m_speed = 0;
    m_updateMask = screensequence::RUN_MASK;
    if (damageEffect != nullptr)
        damageEffect->param2 = COLD_DAMAGE_BIT;
    launchSound = CResourceName("FIREA05");
    m_fireSound = CResourceName("FIREA06");
    m_arrivalSound = CResourceName("FIREA07");
    MeasureBall(kIceLift);
    // The ice ball starts 120 to 240 degrees round from the fire ball: 300 + 120 + a draw of 50 is
    // 470, which wraps to 110.
    angle = (angle + kIceTurn + crt::rand() % kIceTurnSpread) % kDegrees;
    startDelay = ICE_START_DELAY;
    SetVisible(0);
    m_pos = EllipsePoint();
    // m_pos is written directly here, so the fixed-point position has to be brought into step with
    // it.
    m_fixedPosition = ToFixedPoint(m_pos);
    PlayUnpositioned(m_area, launchSound, m_pos.x, m_pos.y);
}

void CSpellVisualFirea::Finish()
{
    delete damageEffect;
    damageEffect = nullptr;
    // A sequence that ran in a cut scene never held the mode and gives
    // nothing back.
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
}
