// The three-form missile: a sling stone or an arrow that waits beside its
// launcher and then speeds into its target, or a blade thrower that stays
// and throws at each pick. Game tick only (registry thread 0); drawn as a
// spell visual.
#include "visual/SpellVisualSequences.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "crt/Crt.h"
#include "projectile/ZvGlobals.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"

namespace threeformmissile {

constexpr int32_t kRoom = 100;               // free pixels a side needs to be a direction
// The start lies 200 to 400 pixels from the destination before it is pulled back into the view.
constexpr int32_t kLeastDistance = 200;
constexpr int32_t kDistanceRange = 201;
constexpr int32_t kMarginSides = 60;
constexpr int32_t kMarginTop = 70;
constexpr int32_t kMarginBottom = 30;

constexpr uint8_t kFrontList = CGameObject::LIST_FRONT;
constexpr int32_t kSoundChannel = 3;
constexpr int32_t kPlayOnce = 1;
constexpr int32_t kRepeat = 2;

constexpr uint32_t kStateFlagLongThrower = 0x400000;
constexpr uint32_t kThrowerTicks = 375;
constexpr uint32_t kLongThrowerTicks = 675;
constexpr uint8_t kPickTargetCursor = 20;   // the interaction sub-mode of target picking
constexpr int16_t kPickObjectMode = 2;

constexpr int16_t kSmallAcceleration = 4;
// Compared for equality with the falling startDelay, so the shake starts once. The delay set in
// Fire is at least 29 and therefore begins above this.
constexpr uint32_t kShakeAt = 12;
constexpr int32_t kShakeMagnitude = 30;
constexpr int16_t kThrowFrame = 2;
constexpr int16_t kBladeSpeed = 60;
constexpr int32_t kBladeHeight = 45;
constexpr int32_t kOwnEffectsMask = 4;

using sequencesupport::ReverseActiveTint;

// The type test guards the cast; an object that is no creature simply has no flag.
bool HasStateFlag(CGameObject* pObject, uint32_t flag)
{
    return pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
           (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & flag) != 0;
}

// A one-shot cell of draw flags 0x40, hidden behind nothing.
CSpellVisualCell* OnceCell(const char* cell)
{
    // The caller sets delay, directions and visibility on the new cell first and then hands it
    // over with PlaceInArea.
    return new CSpellVisualCell(CResourceName(cell), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, kPlayOnce);
}

// Gives the length of the sequence now selected, or 0 without an image, so the delays worked out
// from it stay usable when a cell did not load.
int32_t FrameCount(CSpellVisualCell& cell)
{
    CCellImage* pImage = cell.m_pMainCell;
    return pImage != nullptr ? pImage->GetSequenceLength(pImage->GetSequence()) : 0;
}

void Fizzle(CGameObject& at)
{
    OnceCell("SE10FIZZ")->PlaceInArea(at.m_pArea, at.m_pos, at.m_height, kFrontList, CResourceName("MAGIC01"),
                                      kSoundChannel, 0, 1);
}

// The player picks the next target.
void StartTargetPicking(CVtxGame* pGame)
{
    if (pGame == nullptr)
        return;
    // The mode is set together with targetKind, which the thrower's Update reads to tell whether
    // the player is still picking.
    pGame->SetInteractionMode(kPickObjectMode);
    pGame->targetKind = kPickTargetCursor;
    pGame->m_inputResource = CResourceName();
}

} // namespace threeformmissile

CSpellVisualSlbl::CSpellVisualSlbl(int16_t nLevel)
    : CSpellVisualCell(CResourceName("S113SLBL"), 1, CSpellVisualCell::DRAW_LUMINANCE, 0, 128, 2)
{
    m_litByArea = 0;
    m_heightMapOffset = 0;
    m_groundGlow = 0;
    m_secondCellFlag = 0;
    m_parentId = -1;
    m_launchFromHeightFlag = 0;
    followTarget = 0;
    m_speed = 0;
    m_visible = 0;
    m_updateMask = 2;
    wallOcclusion = 0;
    // The level selects the form: up to LARGEST_SMALL_FORM the sling stone, up to
    // LARGEST_MIDDLE_FORM the arrow, above that the blade thrower.
    level = nLevel;
}

// Picks a start point around the destination, places the smoke and a launcher or appearing cell
// there, and sets startDelay so that the missile or thrower takes over from them. The source stays
// held throughout, so each way out has to release it.
bool CSpellVisualSlbl::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                            int32_t /*height*/, int16_t /*extra*/)
{
    using namespace threeformmissile;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    // One thrower at a time.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->m_entryRedirectFlag != 0 &&
        level > LARGEST_MIDDLE_FORM) {
        // m_entryRedirectFlag marks a thrower already at work. The second one is refused in either
        // case, but a source with the state flag gets no fizzle.
        if (!HasStateFlag(pSource, kStateFlagLongThrower))
            Fizzle(*pSource);
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        delete this;
        return false;
    }
    if (!CSpellVisualCell::Fire(area, sourceId, targetId, x, y, 0, kFrontList)) {
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        return false;
    }
    m_drift = {0, 0};
    m_launchHeight = 0;

    // The sides of the destination with room in the view, as angles.
    const RECT view = m_pArea->viewport.GetWorldViewRect();
    // Room is measured from the destination to each edge of the view; y grows downwards, so up is
    // the distance to the top.
    const int32_t up = y - view.top;
    const int32_t down = view.bottom - y;
    const int32_t left = x - view.left;
    const int32_t right = view.right - x;
    int32_t candidates[8] = {};
    int32_t count = 0;
    if (right >= kRoom)
        candidates[count++] = 0;
    // Because y grows downwards, 315 degrees points up and to the right, and 45 degrees down and
    // to the right.
    if (right >= kRoom && up >= kRoom)
        candidates[count++] = 315;
    if (left >= kRoom && up >= kRoom)
        candidates[count++] = 225;
    if (left >= kRoom)
        candidates[count++] = 180;
    if (left >= kRoom && down >= kRoom)
        candidates[count++] = 135;
    if (right >= kRoom && down >= kRoom)
        candidates[count++] = 45;
    // Straight up and straight down are open to the thrower only. The missiles have six directions
    // at most, the thrower eight, which is what the array holds.
    if (level > LARGEST_MIDDLE_FORM) {
        if (up >= kRoom)
            candidates[count++] = 270;
        if (down >= kRoom)
            candidates[count++] = 90;
    }
    // This must come before the draw below, which would divide by zero with no candidates, and
    // before the tables of g_pSpellVisualMode are read.
    if (count == 0 || g_pSpellVisualMode == nullptr) {
        // A view too small to come from anywhere.
        Fizzle(*pSource);
        g_pObjectRegistry->ReleaseShareFast(sourceId);
        // The base version is called by name. This class's own would play the thrower's vanishing
        // and reset the picking for a thrower that never appeared.
        CSpellVisualCell::RemoveAndDelete();
        return false;
    }
    const int32_t angle = candidates[crt::rand() % count];
    const int32_t distance = crt::rand() % kDistanceRange + kLeastDistance;

    POINT start = {x + static_cast<int32_t>(distance * g_pSpellVisualMode->m_cosineTable[angle]),
                   y + static_cast<int32_t>(distance * g_pSpellVisualMode->m_sineTable[angle])};
    // A direction needs only 100 free pixels while the distance is at least 200, so the start
    // often has to be pulled in. With 150 pixels on the left and a distance of 300, it would lie
    // 150 outside the view and is moved to 60 inside it. The world limits come last and so win
    // over the margins.
    start.x = std::max<LONG>(start.x, view.left + kMarginSides);
    start.x = std::min<LONG>(start.x, view.right - kMarginSides);
    start.y = std::max<LONG>(start.y, view.top + kMarginTop);
    start.y = std::min<LONG>(start.y, view.bottom - kMarginBottom);
    start.x = std::max<LONG>(start.x, 0);
    start.x = std::min<LONG>(start.x, m_pArea->viewport.worldWidth - 1);
    start.y = std::max<LONG>(start.y, 0);
    start.y = std::min<LONG>(start.y, m_pArea->viewport.worldHeight - 1);
    m_pos = start;
    m_fixedPosition = ToFixedPoint(start);

    CVtxGame* pGame = Game();
    sourceIsPartyMember = sequencesupport::IsPartyMember(sourceId) ? 1 : 0;

    CSpellVisualCell* pSmoke = OnceCell("S113SMOK");
    pSmoke->SetDirectionCount(1);
    pSmoke->SetMirrorFarDirections(0);
    // Delay and visibility are set before PlaceInArea; afterwards the cell may no longer exist, so
    // nothing here touches it again.
    pSmoke->startDelay = 15;
    pSmoke->SetVisible(0);
    pSmoke->PlaceInArea(m_pArea, m_pos, 0, kFrontList, CResourceName("MOP902"), kSoundChannel, 0, 1);

    if (level > LARGEST_MIDDLE_FORM) {
        SetCellResource(CResourceName("S113BLFR"));
        m_speed = 0;
        SetDirectionCount(8);
        SetMirrorFarDirections(1);
        m_facing = GetDirection(x, y);
        playMode = 0;
        // The cell stands still until Update finds the thrower facing its pick and sets this.
        animating = 0;
        // A pick is stored as the id plus one, so id 7 becomes 8. That leaves 0 to mean no pick
        // and, after a throw, -1 to mean a pick already used.
        if (sourceIsPartyMember != 0 && pSource->GetObjectType() == CGameObject::TYPE_CREATURE)
            static_cast<CGameSprite*>(pSource)->m_pickedTarget = targetId + 1;
        CSpellVisualCell* pAppear = OnceCell("S113BLAP");
        pAppear->SetDirectionCount(8);
        pAppear->SetMirrorFarDirections(1);
        pAppear->startDelay = 30;
        pAppear->SetVisible(0);
        // The frames are counted before placing, because a cell that could not be placed must not
        // be read. Once it is placed and turned they are counted again, as the facing can select
        // another sequence.
        int32_t frames = FrameCount(*pAppear);
        if (pAppear->PlaceInArea(m_pArea, m_pos, 0, kFrontList, CResourceName(), kSoundChannel, 0, 1)) {
            pAppear->SetFacing(m_facing);
            frames = FrameCount(*pAppear);
        }
        // The appearing cell waits 30 and then plays, so the thrower takes over one short of that
        // sum: 20 frames give a delay of 49.
        startDelay = static_cast<uint32_t>(frames + 29);
        m_visible = 0;
        endTime = GameTime() + (HasStateFlag(pSource, kStateFlagLongThrower) ? kLongThrowerTicks : kThrowerTicks);
        if (sourceIsPartyMember != 0)
            StartTargetPicking(pGame);
        // Set only after the last exit that can fail, so an abandoned launch does not block later
        // throwers.
        g_pSpellVisualMode->m_entryRedirectFlag = 1;
    } else {
        const bool bSmall = level <= LARGEST_SMALL_FORM;
        CSpellVisualCell* pLauncher = OnceCell(bSmall ? "S113SLNG" : "S113BOWF");
        if (bSmall)
            pLauncher->m_updateMask = 0;
        pLauncher->SetDirectionCount(8);
        pLauncher->SetMirrorFarDirections(1);
        pLauncher->startDelay = bSmall ? 60 : 30;
        pLauncher->SetVisible(0);
        int32_t frames = FrameCount(*pLauncher);
        const bool bPlaced = pLauncher->PlaceInArea(m_pArea, m_pos, 0, kFrontList,
                                                    CResourceName(bSmall ? "MOP103" : "MOP503"), kSoundChannel, 0, 1);
        if (bPlaced)
            frames = FrameCount(*pLauncher);
        if (bSmall) {
            m_speed = 1;
            // The stone leaves during the sling's swing: 40 frames give 14 + 30 = 44. Without any
            // frames the shift gives -6 and the delay is 24, so the conversion to unsigned never
            // sees a negative number.
            startDelay = static_cast<uint32_t>(((frames - 12) >> 1) + 30);
            SetDirectionCount(1);
            SetMirrorFarDirections(0);
        } else {
            SetCellResource(CResourceName("S113BWAR"));
            m_speed = 20;
            // The bow waits 30 and then plays, so the arrow leaves 7 before that sum is reached:
            // 10 frames give 33.
            startDelay = static_cast<uint32_t>(frames + 23);
            SetDirectionCount(16);
            SetMirrorFarDirections(1);
            SetFireSound(CResourceName("MOP504"));
        }
        m_driftingFlag = 1;
        m_facing = GetDirection(x, y);
        // A launcher that was not placed must not be used any more, hence the test.
        if (bPlaced)
            pLauncher->SetFacing(m_facing);
        SetArrivalSound(CResourceName(bSmall ? "MOP105" : "MOP505"));
    }
    g_pObjectRegistry->ReleaseShareFast(sourceId);
    return true;
}

// The missile forms only gain speed here and leave the rest to the base class. The thrower counts
// down its delay, then turns to the current pick one step per update and throws when its animation
// reaches the right frame.
void CSpellVisualSlbl::Update()
{
    using namespace threeformmissile;
    if (level <= LARGEST_MIDDLE_FORM) {
        // Speed is added only once the delay has run out, and before the base update. The stone
        // goes from 1 to 5, 9 and 13, the arrow from 20 to 24 and 28, until they arrive.
        if (startDelay == 0)
            m_speed = static_cast<int16_t>(m_speed + kSmallAcceleration);
        CSpellVisualCell::Update();
        return;
    }

    if (startDelay != 0) {
        if (startDelay == kShakeAt)
            CGameScreenShake::Create(m_pArea, 0, kShakeMagnitude, m_pos.x, m_pos.y, m_height, CResourceName("MOP903"),
                                     0, 100, 0);
    } else {
        CVtxGame* pGame = Game();
        // Only a party member's thrower depends on the player's picking; one launched by others is
        // not ended here.
        if (sourceIsPartyMember != 0 && pGame != nullptr && pGame->targetKind != kPickTargetCursor) {
            // The player has stopped picking.
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->m_entryRedirectFlag = 0;
            // The object is gone after this call, so the function has to return without reaching
            // the base update.
            RemoveAndDelete();
            return;
        }
        CGameObject* pSource = nullptr;
        if (g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) == CGameObjectRegistry::kDone) {
            auto* pCreature = pSource->GetObjectType() == CGameObject::TYPE_CREATURE
                                  ? static_cast<CGameSprite*>(pSource)
                                  : nullptr;
            // A source that is no creature has no pick of its own, so the stored target is put
            // into the same plus-one form and decoded below like the others.
            const int32_t pick = pCreature != nullptr ? pCreature->m_pickedTarget : m_targetId + 1;
            // Without a pick, or after one has been used, the thrower just stands and keeps its
            // last facing.
            if (pick != 0 && pick != -1) {
                m_targetId = pick - 1;
                CGameObject* pTarget = nullptr;
                if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
                    const int16_t direction = GetDirection(pTarget->m_pos.x, pTarget->m_pos.y);
                    if (m_facing == direction) {
                        // The cell holds its last frame after a throw: a
                        // new pick plays it again from the start.
                        if (animating == 0 && m_pMainCell != nullptr)
                            m_pMainCell->SetFrame(0);
                        animating = 1;
                        // The blade leaves on this one frame of the animation. Marking the pick as
                        // used right after the throw keeps a frame that lasts several updates from
                        // throwing again.
                        if (m_pMainCell != nullptr && m_pMainCell->GetFrame() == kThrowFrame) {
                            ThrowBlade(m_sourceId, m_targetId, m_destination.x, m_destination.y);
                            if (pCreature != nullptr)
                                pCreature->m_pickedTarget = -1;
                            // Picking is started again so that the player can choose the next
                            // target. It also puts targetKind back to the value the test above
                            // requires, or the thrower would be removed at its next update.
                            if (sourceIsPartyMember != 0)
                                StartTargetPicking(pGame);
                        }
                    } else {
                        // Takes the shorter way round the 16 directions. From 14 to 2 the first
                        // guess is -1, but the difference of -12 reverses it and the facing goes
                        // to 15, 0, 1, 2. An exact half turn goes upwards from either side.
                        int16_t step = m_facing < direction ? 1 : -1;
                        const int32_t difference = direction - m_facing;
                        if (difference > 8 || difference <= -8)
                            step = static_cast<int16_t>(-step);
                        // Adding 16 before the remainder keeps the result from going negative:
                        // from 0 a step of -1 gives 15.
                        m_facing = static_cast<int16_t>((m_facing + step + 16) % 16);
                    }
                    g_pObjectRegistry->ReleaseShareFast(m_targetId);
                }
            }
            g_pObjectRegistry->ReleaseShareFast(m_sourceId);
        }
    }
    CSpellVisualCell::Update();
}

// Fires a blade that carries the thrower's effects and starts from the thrower's own position.
// Called from Update while source and target are both held.
void CSpellVisualSlbl::ThrowBlade(int32_t sourceId, int32_t targetId, int32_t x, int32_t y)
{
    using namespace threeformmissile;
    auto* pBlade = new CSpellVisualCell(CResourceName("S113BLAR"), 0, CSpellVisualCell::DRAW_LUMINANCE, 0, 0, kRepeat);
    pBlade->SetVisible(0);
    pBlade->SetDirectionCount(16);
    pBlade->SetMirrorFarDirections(1);
    // The blade is kept still and unseen through Fire, because its position is only set to the
    // thrower's afterwards. Speed and visibility come last for that reason.
    pBlade->SetSpeed(0);
    pBlade->SetFireSound(CResourceName("MOP904"));
    pBlade->SetArrivalSound(CResourceName("MOP905"));
    // A blade that did not launch is not touched again.
    if (!pBlade->Fire(m_area, sourceId, targetId, x, y, kBladeHeight, kFrontList))
        return;
    pBlade->SetDrift(POINT{1, 0}, 1);
    // The effects come from the thrower's list, which is kept, so later blades can be given them
    // as well.
    pBlade->AddEffectsByTargetMask(m_effectList, kOwnEffectsMask);
    pBlade->m_pos = m_pos;
    pBlade->m_fixedPosition = m_fixedPosition;
    pBlade->SetFacing(m_facing);
    pBlade->SetSpeed(kBladeSpeed);
    pBlade->SetVisible(1);
}

void CSpellVisualSlbl::OnArrival()
{
    // The missiles reverse the tint when they hit. The thrower does it when it is removed instead,
    // since its blades arrive as separate visuals.
    if (level <= LARGEST_MIDDLE_FORM)
        threeformmissile::ReverseActiveTint();
    CProjectile::OnArrival();
}

// The thrower's farewell: it undoes the tint, plays the vanishing cell and gives back the
// interaction mode, the marker and the source's pick. The two missile forms go straight to the
// base class.
void CSpellVisualSlbl::RemoveAndDelete()
{
    using namespace threeformmissile;
    if (level > LARGEST_MIDDLE_FORM) {
        ReverseActiveTint();
        CSpellVisualCell* pDrop = OnceCell("S113BLDP");
        pDrop->SetDirectionCount(8);
        pDrop->SetMirrorFarDirections(1);
        if (pDrop->PlaceInArea(m_pArea, m_pos, 0, kFrontList, CResourceName("MOP902"), kSoundChannel, 0, 1))
            pDrop->SetFacing(m_facing);
        if (CVtxGame* pGame = Game())
            pGame->SetInteractionMode(0);
        // Clearing the marker lets the next thrower launch; Fire refuses one for as long as it is
        // set.
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->m_entryRedirectFlag = 0;
        // Later clicks are no picks of this thrower's.
        CGameObject* pSource = nullptr;
        // The source may already be gone, and then there is no pick left to clear.
        if (g_pObjectRegistry != nullptr &&
            g_pObjectRegistry->GetShareFast(m_sourceId, &pSource) == CGameObjectRegistry::kDone) {
            if (pSource->GetObjectType() == CGameObject::TYPE_CREATURE)
                static_cast<CGameSprite*>(pSource)->m_pickedTarget = 0;
            g_pObjectRegistry->ReleaseShareFast(m_sourceId);
        }
    }
    // This has to stay last, as the steps before it still read the position, facing and source id
    // of this object.
    CSpellVisualCell::RemoveAndDelete();
}
