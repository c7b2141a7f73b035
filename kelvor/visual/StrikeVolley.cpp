// The falling strike and bomb volleys: unseen launchers that take the
// spell-visual mode, wait, and drop their strikes or bombs from above the
// view while the view looks on; the last to fall gives view and mode back.
// Game tick only (registry thread 0); the strikes draw as large-frame cells
// inside the area's draw.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <cmath>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace strikevolley {

// The volley.
constexpr uint8_t kStrikeCountdown = 40;
constexpr uint8_t kBombCountdown = 45;
constexpr int16_t kDropInterval = 15;        // updates between two strikes
constexpr int32_t kOwnEffectsMask = 4;       // effects whose target byte is 2
constexpr uint8_t kStrikeList = CGameObject::LIST_FRONT;
// The diamond of points around the target point, top first, clockwise.
constexpr int32_t kPointX[CSpellVisualStrikeVolley::STRIKE_COUNT] = {0, 120, 240, 120, 0, -120, -240, -120};
// Read together with kPointX at the same index: index 2 is the point (240, 0) from the target
// point.
constexpr int32_t kPointY[CSpellVisualStrikeVolley::STRIKE_COUNT] = {-150, -75, 0, 75, 150, 75, 0, -75};
// The view's top-left corner while it looks on, from the point looked at.
constexpr int32_t kLookOffsetX = 640;
constexpr int32_t kLookOffsetY = 409;
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;

// The strike.
constexpr int16_t kStrikeRadius = 240;
constexpr int16_t kStrikeSpeed = 40;
constexpr uint32_t kLuminance = 0x40;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kSoundRange = 8192;
constexpr int32_t kShakeMagnitude = 10;
constexpr uint8_t kVolume = 100;
constexpr int32_t kReturnSpeed = 8;
constexpr int32_t kChildHeight = 45;

// The bomb.
constexpr int16_t kBombRadius = 80;
constexpr int32_t kBombReturnOffsetX = 320;
constexpr int32_t kBombReturnOffsetY = 249;
constexpr int32_t kBurstDrop = 30;           // the burst shows below the bomb
constexpr int32_t kTintKind = 1;
constexpr int32_t kFizzleDropBase = 30;
constexpr int32_t kFizzleDropRange = 31;
constexpr int32_t kFizzleSideRange = 21;
constexpr int32_t kFizzleSideShift = 10;
constexpr int8_t kAnyAttackValue = -127;
constexpr int32_t kSplashAmount = 1;
constexpr int32_t kSplashKind = int32_t{CGameEffectDamage::KIND_FIRE} | int32_t{CGameEffectDamage::MODE_SUBTRACT};

using sequencesupport::ReverseActiveTint;

using sequencesupport::IsStoredLivingCreature;

// The position of the object, when it can be taken.
bool PositionOf(int32_t id, POINT& at, bool* isCreature = nullptr)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return false;
    // Copied out while the share is held, so nothing of the object is used after the release. When
    // the object cannot be taken, the outputs keep what the caller put in them.
    at = pObject->m_pos;
    if (isCreature != nullptr)
        *isCreature = pObject->GetObjectType() == CGameObject::TYPE_CREATURE;
    g_pObjectRegistry->ReleaseShareFast(id);
    return true;
}

// The objects within the radius of the point that the selector accepts and
// the point can see, each held shared while `hit` runs; the source and the
// dead are passed over.
template <typename Hit>
void ForEachLivingCreatureInRange(CProjectile& projectile, int16_t radius, int32_t sourceId, Hit hit)
{
    if (projectile.m_area == nullptr || g_pObjectRegistry == nullptr)
        return;
    CPtrList ids;
    projectile.m_area->GetAllInRange(projectile.m_pos, projectile.m_includeSelector, radius,
                                     projectile.m_terrainTable, ids, TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        // The list holds ids stored as pointers, not objects, hence the way back through intptr_t.
        // Each id is then taken from the registry, and one that cannot be taken is skipped.
        const auto nObjectId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        if (nObjectId == sourceId)
            continue;
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nObjectId, &pObject) != CGameObjectRegistry::kDone)
            continue;
        if (IsStoredLivingCreature(*pObject))
            hit(nObjectId, *pObject);
        // The share ends here, so `hit` must not keep the reference it was given.
        g_pObjectRegistry->ReleaseShareFast(nObjectId);
    }
}

// Fades the mode's tint back and leaves the mode on behalf of whoever holds
// it: the volley that asked for it is gone by now.
void GiveBackTintAndMode(CGameArea* area)
{
    if (g_pSpellVisualMode == nullptr)
        return;
    ReverseActiveTint();
    g_pSpellVisualMode->SetMode(area, 0, 0, g_pSpellVisualMode->m_ownerId);
}

} // namespace strikevolley

// ---- Strike

CSpellVisualStrike::CSpellVisualStrike(int16_t delay, int32_t cutSceneFlag, const CResourceName& cell, uint8_t red,
                                       uint8_t green, uint8_t blue)
    : CSpellVisualLargeCellGroup(cell, strikevolley::kLuminance, 0)
{
    using namespace strikevolley;
    // The volley constructors overwrite this with LAST_TO_FALL on one strike. The field then
    // serves as that mark, and the volley reads it back at launch.
    m_triggerRadius = 0;
    m_burstRadius = kStrikeRadius;
    // Has to be at least 1, because WaitOrFall counts down before it compares with zero. The
    // volleys pass 15 or more.
    m_countdown = delay;
    m_triggerOnly = 0;
    m_speed = kStrikeSpeed;
    SetDirectionCount(1);
    m_heightMapOffset = 0;
    m_litByArea = 0;
    m_launchFromHeightFlag = 0;
    m_extraFlag = 0;
    m_mirrorFlag = 0;
    // Hidden also means still waiting: WaitOrFall counts down for as long as m_visible is 0.
    SetVisible(0);
    flashColour[0] = red;
    flashColour[1] = green;
    flashColour[2] = blue;
    cutSceneAtStart = cutSceneFlag;
}

bool CSpellVisualStrike::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                              int32_t /*height*/, int16_t /*extra*/)
{
    using namespace strikevolley;
    m_sourceId = sourceId;
    m_targetId = targetId;
    m_area = area;
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        // Without an area or a registry entry the strike deletes itself. The false tells the
        // volley so, and the pointer must not be used again.
        delete this;
        return false;
    }
    m_destination = POINT{x, y};
    const RECT& screen = area->viewport.viewRect;
    // The fall starts two view heights above the landing point: with a view 800 high and y at
    // 1000, it starts at -600.
    const int32_t nStartY = y - 2 * (screen.bottom - screen.top);
    AddToArea(area, POINT{x, nStartY}, 0, kStrikeList);
    m_fixedPosition.x = static_cast<LONG>(int64_t{x} * (1 << FIXED_SHIFT));
    // Widened to 64 bits so that the shift and the factor 4 do not overflow on the way, and
    // multiplied before the division to keep the fraction. A start at 300 becomes 400 in
    // fixed-point units.
    m_fixedPosition.y = static_cast<LONG>(int64_t{nStartY} * (1 << FIXED_SHIFT) * 4 / 3);
    m_facing = 0;
    return true;
}

void CSpellVisualStrike::PlayFallSound()
{
    using namespace strikevolley;
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->PlaySoundAt(CResourceName("ELYFI04"), m_area, m_pos.x, m_pos.y, 0, 0, kSoundChannel,
                                        kSoundRange);
}

bool CSpellVisualStrike::WaitOrFall()
{
    // With a delay of 15, fourteen updates only count, the fifteenth shows the strike and plays
    // its sound, and the fall begins with the one after.
    if (m_visible == 0) {
        --m_countdown;
        if (m_countdown == 0) {
            SetVisible(1);
            PlayFallSound();
        }
        return false;
    }
    if (m_pMainCell != nullptr)
        m_pMainCell->NextFrame();
    // The strike counts as landed once no more than one step of m_speed is left. m_pos is not
    // moved onto the destination here, so the burst and the shake are placed where the strike
    // stopped.
    if (m_destination.y - m_pos.y > m_speed) {
        MoveTowards(m_destination.x, m_destination.y);
        m_sound.SetPosition(m_pos.x, m_pos.y, m_height);
        return false;
    }
    return true;
}

// The view goes back to the caster and follows again, the tint fades and the
// mode is left.
void CSpellVisualStrike::RestoreView()
{
    using namespace strikevolley;
    ReverseActiveTint();
    POINT sourceAt = {0, 0};
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr) {
        // When the caster can no longer be taken the view is not scrolled, but following is still
        // resumed below.
        if (PositionOf(m_sourceId, sourceAt))
            pWorld->ScrollViewTo(sourceAt.x - kLookOffsetX, sourceAt.y - kLookOffsetY, kReturnSpeed);
        // Undoes the SuspendViewFollow(0) of ScrollToward. The volley sets viewFollowTaken at
        // launch, so a view it never took is left alone.
        if (viewFollowTaken != 0)
            pWorld->SuspendViewFollow(1);
    }
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SetMode(m_area, 0, 0, g_pSpellVisualMode->m_ownerId);
}

// Ended by the game before it landed, the last one still gives back what
// the volley took: nobody else would, and the area would stay frozen.
bool CSpellVisualStrike::AbortIfNeeded()
{
    if (!screensequence::MustAbort(cutSceneAtStart))
        return false;
    // A last strike that has landed gave everything back in Update already. Doing it again could
    // end a mode that somebody else has taken since, because RestoreView passes the current
    // owner's id.
    if (IsLast() && m_exploded == 0)
        RestoreView();
    RemoveAndDelete();
    // True means that the object has been given up, so the caller has to return without touching a
    // member.
    return true;
}

void CSpellVisualStrike::Update()
{
    using namespace strikevolley;
    if (AbortIfNeeded())
        return;
    if (m_exploded == 0) {
        if (!WaitOrFall())
            return;
        auto* pBurst = new CSpellVisualCell(CResourceName("S095FHIT"), 1, kLuminance, 0, 0, 1);
        // Placed, it belongs to its area; otherwise it has deleted itself.
        pBurst->PlaceInArea(m_area, m_pos, 0, kStrikeList, CResourceName(), kSoundChannel, 0, 1);
        CGameScreenFlash::Create(flashColour[0], flashColour[1], flashColour[2], kStrikeList, CResourceName(), 0,
                                 kVolume);
        CGameScreenShake::Create(m_area, 0, kShakeMagnitude, m_pos.x, m_pos.y, m_height, CResourceName(), 0, kVolume,
                                 0);
        // Has to happen in the landing update, because AbortIfNeeded no longer restores anything
        // once m_exploded is set.
        if (IsLast())
            RestoreView();
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->PlaySoundAt(CResourceName("ELYFI05"), m_area, m_pos.x, m_pos.y, 0, 0, kSoundChannel,
                                            kSoundRange);
        // The creatures in range are struck in a later update, one that finds m_exploded set; this
        // one ends with the burst.
        OnArrival();
        return;
    }
    // Each creature found gets a child projectile of its own, loaded with the effects the mask
    // selects from this strike. When a child cannot be created, only that creature goes without.
    ForEachLivingCreatureInRange(*this, m_burstRadius, m_sourceId, [this](int32_t nObjectId, CGameObject& object) {
        CProjectile* pChild =
            CProjectile::CreateProjectile(static_cast<uint16_t>(m_childType + 1), nullptr, 1, nullptr);
        if (pChild == nullptr)
            return;
        pChild->AddEffectsByTargetMask(m_effectList, kOwnEffectsMask);
        pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        pChild->SetIncludeSelector(m_includeSelector);
        // The child belongs to its area from here on, or is gone.
        pChild->Fire(m_area, m_sourceId, nObjectId, object.m_pos.x, object.m_pos.y, kChildHeight, 0);
    });
    RemoveAndDelete();
}

// ---- Strike volley

CSpellVisualStrikeVolley::CSpellVisualStrikeVolley(uint8_t countdown)
{
    launchCountdown = countdown;
    started = 0;
    // Read once and handed on to the strikes, so that the volley and its strikes test MustAbort
    // against the same starting state.
    cutSceneAtStart = screensequence::CutSceneFlag();
    m_extraFlag = 0;
    m_mirrorFlag = 0;
}

CSpellVisualStrikeVolley::CSpellVisualStrikeVolley(uint8_t red, uint8_t green, uint8_t blue)
    : CSpellVisualStrikeVolley(strikevolley::kStrikeCountdown)
{
    using namespace strikevolley;
    // k is the turn in which a strike falls, i its point on the diamond. If k starts at 6, point 0
    // gets delay 105, point 1 gets 120 and the mark, and point 2 gets 15, so the strikes come down
    // clockwise from a random point.
    int32_t k = crt::rand() % STRIKE_COUNT;
    for (int i = 0; i < STRIKE_COUNT; ++i) {
        auto* pStrike = new CSpellVisualStrike(static_cast<int16_t>(k * kDropInterval + kDropInterval),
                                               cutSceneAtStart, CResourceName("S095PROJ"), red, green, blue);
        strikes.AddTail(pStrike);
        // k takes each value once, so exactly one strike is marked, and it is the one with the
        // longest delay.
        if (k == STRIKE_COUNT - 1)
            pStrike->SetTriggerRadius(CSpellVisualStrike::LAST_TO_FALL);
        k = (k + 1) % STRIKE_COUNT;
    }
}

// A volley that never launched (its registration failed, or its caster
// dropped it unfired) still owns its strikes.
CSpellVisualStrikeVolley::~CSpellVisualStrikeVolley()
{
    // Update empties the list as it launches, so strikes handed to the area are not deleted here a
    // second time.
    while (!strikes.IsEmpty())
        delete static_cast<CSpellVisualStrike*>(strikes.RemoveHead());
}

bool CSpellVisualStrikeVolley::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                                    int32_t /*height*/, int16_t /*extra*/)
{
    if (area == nullptr || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&m_id, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    AddToArea(area, POINT{x, y}, 0, CGameObject::LIST_BACK);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    m_destination = POINT{x, y};
    // A mode that is already set is left to its holder. The volley signs with m_id, which is
    // filled by the Add above, so registration has to come first.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_modeValue == 0)
        g_pSpellVisualMode->SetMode(area, 1, 0, m_id);
    return true;
}

bool CSpellVisualStrikeVolley::LaunchDue()
{
    // MayRun is asked on each update until it first agrees; from then on started skips the
    // question and only the countdown matters. The agreeing update already counts as the first.
    if (started == 0) {
        if (!screensequence::MayRun(*this))
            return false;
        started = 1;
    }
    --launchCountdown;
    // An abort launches at once instead of dropping the volley. The strikes carry the same
    // cutSceneAtStart and test it in their own updates, where the last one gives back view and
    // mode.
    return launchCountdown == 0 || screensequence::MustAbort(cutSceneAtStart);
}

bool CSpellVisualStrikeVolley::ReadSource(POINT& sourceAt, bool& sourceIsCreature)
{
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) != CGameObjectRegistry::kDone)
        return false;
    sourceIsCreature = pSource->GetObjectType() == CGameObject::TYPE_CREATURE;
    // The launch loops copy this selector into every strike or bomb, so ReadSource has to run
    // before them. When the source cannot be taken, the selector stays as it was.
    m_includeSelector = sourceIsCreature ? pSource->GetAIType().GetEnemySelector() : allZeroSelector;
    sourceAt = pSource->m_pos;
    g_pObjectRegistry->ReleaseShareFast(m_sourceId);
    return true;
}

bool CSpellVisualStrikeVolley::TakesViewFollow(bool sourceIsCreature)
{
    // Asked once before the launch; the answer goes into each strike and also decides whether the
    // volley scrolls, so that both sides agree on who holds the view.
    return sourceIsCreature && screensequence::CutSceneFlag() == 0 && WorldScreen() != nullptr;
}

void CSpellVisualStrikeVolley::ScrollToward(const POINT& sourceAt, const POINT& at)
{
    using namespace strikevolley;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    pWorld->SuspendViewFollow(0);
    const int64_t dcx = at.x / kSearchCellWidth - sourceAt.x / kSearchCellWidth;
    const int64_t dcy = at.y / kSearchCellHeight - sourceAt.y / kSearchCellHeight;
    // The speed is the distance in search cells, so a farther target is approached faster. 480
    // across and 480 down are 30 and 40 cells, which gives speed 50. The 64-bit differences keep
    // the squares from overflowing.
    const auto nSpeed = static_cast<int32_t>(std::sqrt(static_cast<double>(dcx * dcx + dcy * dcy)));
    pWorld->ScrollViewTo(at.x - kLookOffsetX, at.y - kLookOffsetY, nSpeed);
}

void CSpellVisualStrikeVolley::Update()
{
    using namespace strikevolley;
    if (!LaunchDue())
        return;
    POINT sourceAt = {0, 0};
    bool bSourceIsCreature = false;
    const bool bSourceThere = ReadSource(sourceAt, bSourceIsCreature);
    const bool bTakesFollow = bSourceThere && TakesViewFollow(bSourceIsCreature);
    // Only a refused last strike clears this. When another one is refused, the volley merely has
    // one strike fewer.
    bool bLastFired = true;
    for (int i = 0; !strikes.IsEmpty(); ++i) {
        auto* pStrike = static_cast<CSpellVisualStrike*>(strikes.RemoveHead());
        pStrike->AddEffectsByTargetMask(m_effectList, kOwnEffectsMask);
        pStrike->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        pStrike->SetIncludeSelector(m_includeSelector);
        pStrike->viewFollowTaken = bTakesFollow ? 1 : 0;
        // Read before Fire, because a refused strike has deleted itself by the time Fire returns.
        const bool bLast = pStrike->m_triggerRadius == CSpellVisualStrike::LAST_TO_FALL;
        // From here on the strike belongs to its area, or is gone.
        if (!pStrike->Fire(m_area, m_sourceId, -1, m_destination.x + kPointX[i % STRIKE_COUNT],
                           m_destination.y + kPointY[i % STRIKE_COUNT], m_height, kStrikeList) &&
            bLast)
            bLastFired = false;
    }
    // The last strike gives view and mode back when it lands; one the area
    // refused never lands, so the volley gives the mode back itself and
    // leaves the view alone.
    if (!bLastFired)
        GiveBackTintAndMode(m_area);
    else if (bTakesFollow)
        ScrollToward(sourceAt, m_destination);
    RemoveAndDelete();
}


// ---- Bomb

CSpellVisualElyst::CSpellVisualElyst(int16_t delay, int32_t cutSceneFlag, const CResourceName& cell, uint8_t red,
                                     uint8_t green, uint8_t blue)
    : CSpellVisualStrike(delay, cutSceneFlag, cell, red, green, blue)
{
    using namespace strikevolley;
    // Replaces the 240 set by the strike's constructor; the splash search in Update uses it.
    SetBurstRadius(kBombRadius);
    SetFireSound(CResourceName("ELYST04"));
    SetArrivalSound(CResourceName("ELYST05"));
    // OWN_COLOURS stands for no tint: the cell is then drawn without the effect.
    if (PackedColour() != OWN_COLOURS && m_pMainCell != nullptr)
        m_pMainCell->SetEffect(kTintKind, PackedColour(), 1);
}

void CSpellVisualElyst::PlayFallSound()
{
    // Plays the fire sound set in the constructor, so unlike the strike's version it does not
    // depend on the spell-visual mode being there.
    PlaySound(m_fireSound, m_fireSoundLooping, m_fireSoundLooping == 0 ? 1 : 0);
}

void CSpellVisualElyst::RestoreView()
{
    using namespace strikevolley;
    ReverseActiveTint();
    POINT sourceAt = {0, 0};
    // Stays false when the caster cannot be taken. The bomb scrolls back only to a caster that is
    // a creature, and only while no cut scene runs; the strike asks for neither.
    bool bSourceIsCreature = false;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr) {
        if (PositionOf(m_sourceId, sourceAt, &bSourceIsCreature) && bSourceIsCreature &&
            screensequence::CutSceneFlag() == 0)
            pWorld->ScrollViewTo(sourceAt.x - kBombReturnOffsetX, sourceAt.y - kBombReturnOffsetY, kReturnSpeed);
        // Given back whenever the volley took it, also when the caster is
        // gone or a cut scene has begun since.
        if (viewFollowTaken != 0)
            pWorld->SuspendViewFollow(1);
    }
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SetMode(m_area, 0, 0, g_pSpellVisualMode->m_ownerId);
}

void CSpellVisualElyst::Update()
{
    using namespace strikevolley;
    if (AbortIfNeeded())
        return;
    if (m_exploded == 0) {
        if (!WaitOrFall())
            return;
        // The burst is not shown yet, because the roll in the later update decides between burst
        // and fizzle.
        CGameScreenShake::Create(m_area, 0, kShakeMagnitude, m_pos.x, m_pos.y, m_height, CResourceName(), 0, kVolume,
                                 0);
        if (IsLast())
            RestoreView();
        OnArrival();
        return;
    }
    int32_t nCritical = 0;
    // A hit brings burst, flash, the bomb's own effects and the splash; a miss shows the fizzle
    // cell and delivers nothing.
    if (CProjectile::RollToHitById(m_sourceId, m_targetId, &nCritical, 0, kAnyAttackValue) != 0) {
        auto* pBurst = new CSpellVisualCell(CResourceName("S070BOOM"), 1, kLuminance, 0, 0, 1);
        const COLORREF colour = PackedColour();
        if (colour != OWN_COLOURS && pBurst->m_pMainCell != nullptr) {
            pBurst->m_pMainCell->m_imageState.SetTintColor(colour);
            pBurst->m_pMainCell->SetEffect(kTintKind, colour, 1);
        }
        pBurst->PlaceInArea(m_area, POINT{m_pos.x, m_pos.y + kBurstDrop}, 0, kStrikeList, CResourceName(),
                            kSoundChannel, 0, 1);
        CGameScreenFlash::Create(flashColour[0], flashColour[1], flashColour[2], kStrikeList, CResourceName(), 0,
                                 kVolume);
        // The bomb's own effects go out first, then the splash. The search passes over the source
        // but not the target, so a target in range that the selector accepts gets the splash as
        // well.
        DeliverEffects();
        ForEachLivingCreatureInRange(*this, m_burstRadius, m_sourceId,
                                     [this](int32_t nObjectId, CGameObject& object) {
                                         CProjectile* pChild = CProjectile::CreateProjectile(
                                             static_cast<uint16_t>(m_childType + 1), nullptr, 1, nullptr);
                                         if (pChild == nullptr)
                                             return;
                                         // Built anew for each child and the only effect put on it
                                         // here: 1 point of fire damage. The bomb's own effects
                                         // are not copied to the children, as the strike's are.
                                         auto* pSplash = new CGameEffectDamage(
                                             kSplashAmount, kSplashKind, 0, 0, POINT{-1, -1}, -1, 0, 100, 0,
                                             CResourceName(), 0, 0, 0, 0, 0);
                                         pSplash->BoostFromSourceSpell();
                                         pChild->AddEffect(pSplash);
                                         pChild->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
                                         pChild->Fire(m_area, m_sourceId, nObjectId, object.m_pos.x, object.m_pos.y,
                                                      kChildHeight, 0);
                                     });
    } else {
        // The fizzle is scattered below the bomb: dy runs from 30 to 60 and dx from -10 to 10.
        const int32_t dy = crt::rand() % kFizzleDropRange + kFizzleDropBase;
        const int32_t dx = crt::rand() % kFizzleSideRange - kFizzleSideShift;
        auto* pFizzle = new CSpellVisualCell(CResourceName("SE10FIZZ"), 0, kLuminance, 0, 0, 1);
        pFizzle->PlaceInArea(m_area, POINT{m_pos.x + dx, m_pos.y + dy}, 0, kStrikeList, CResourceName("MAGIC01"),
                             kSoundChannel, 0, 1);
    }
    RemoveAndDelete();
}

// ---- Bomb volley

CSpellVisualElystVolley::CSpellVisualElystVolley(int16_t count, uint8_t red, uint8_t green, uint8_t blue)
    : CSpellVisualStrikeVolley(strikevolley::kBombCountdown)
{
    using namespace strikevolley;
    // Without a bomb marked last nobody would give the mode back.
    const int16_t nCount = std::clamp<int16_t>(count, 1, MAX_BOMBS);
    // Three bombs get the delays 15, 30 and 45. They grow with the index, so the bomb marked
    // below, the last in the list, is also the last to fall.
    for (int16_t i = 0; i < nCount; ++i) {
        auto* pBomb = new CSpellVisualElyst(static_cast<int16_t>((i + 1) * kDropInterval), cutSceneAtStart,
                                            CResourceName("S070BOMB"), red, green, blue);
        strikes.AddTail(pBomb);
        if (i == nCount - 1)
            pBomb->SetTriggerRadius(CSpellVisualStrike::LAST_TO_FALL);
    }
}

void CSpellVisualElystVolley::Update()
{
    using namespace strikevolley;
    if (!LaunchDue())
        return;
    POINT sourceAt = {0, 0};
    bool bSourceIsCreature = false;
    const bool bSourceThere = ReadSource(sourceAt, bSourceIsCreature);
    CGameObject* pTarget = nullptr;
    if (g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
        // The bombs aim at where the target stands at launch, not at where the spell was cast. If
        // the target cannot be taken, m_pos remains the volley's own position.
        m_pos = pTarget->m_pos;
        m_height = pTarget->m_height;
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
    }
    const bool bTakesFollow = bSourceThere && TakesViewFollow(bSourceIsCreature);
    bool bLastFired = true;
    // All the bombs get the same landing point and the target's id, where the strikes spread over
    // the diamond without a target. Only their delays keep them apart.
    while (!strikes.IsEmpty()) {
        auto* pBomb = static_cast<CSpellVisualElyst*>(strikes.RemoveHead());
        pBomb->AddEffectsByTargetMask(m_effectList, kOwnEffectsMask);
        pBomb->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        pBomb->SetIncludeSelector(m_includeSelector);
        pBomb->viewFollowTaken = bTakesFollow ? 1 : 0;
        // Has to be read before Fire, which may delete the bomb.
        const bool bLast = pBomb->m_triggerRadius == CSpellVisualStrike::LAST_TO_FALL;
        // From here on the bomb belongs to its area, or is gone.
        if (!pBomb->Fire(m_area, m_sourceId, m_targetId, m_pos.x, m_pos.y, m_height, kStrikeList) && bLast)
            bLastFired = false;
    }
    // As the strike volley's: a last bomb refused leaves the mode to the
    // volley.
    if (!bLastFired)
        GiveBackTintAndMode(m_area);
    else if (bTakesFollow)
        ScrollToward(sourceAt, m_pos);
    RemoveAndDelete();
}
