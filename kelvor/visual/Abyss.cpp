// The abyss: a staged scene that swallows one creature, or throws it back
// out, while the sequence holds the spell-visual mode; and the crevice it
// opens. Game tick only; Render runs inside the area's draw.
#include "visual/SpellVisualSequences.h"

#include <algorithm>
#include <memory>

#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "effect/EffectOpcodes.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptAction.h"
#include "video/DkVidImage.h"
#include "visual/ScreenSequence.h"
#include "visual/SequenceSupport.h"

namespace abyssscene {

constexpr int16_t kSequenceAbyss = 8;
constexpr int16_t kSequenceHit = 4;
constexpr int16_t kSequenceDown = 6;
constexpr uint32_t kStateDead = 0x800;
constexpr uint32_t kStateFollowUp = 0x400000;
// Upper bound on both waits for the light, in RunDarkening and in EndOfPass: the scene moves on
// once its counter passes 75, even if the tint has not finished.
constexpr int32_t kTintPasses = 75;
constexpr int32_t kHideRange = 1000;
constexpr int32_t kOpeningPasses = 16;
constexpr int32_t kSinkStep = 8;
constexpr int32_t kSinkLimit = -30;
constexpr int32_t kRiseLimit = 35;
constexpr int32_t kRiseStep = 4;
constexpr int32_t kBlowDelay = 45;
constexpr int32_t kMostBlow = 5;
constexpr int32_t kWanderPasses = 20;
constexpr int32_t kDeathPasses = 60;
constexpr int16_t kCreviceSpeed = 100;
constexpr uint32_t kCreviceRepeats = 1000;
// Must stay two below kCreviceRepeats: RunOpening compares the crevice's remaining repeats with it
// for equality, so changing one number alone would make the opening miss its cue.
constexpr uint32_t kCreviceTwiceLooped = 998;
constexpr int32_t kScrollX = 640;
constexpr int32_t kScrollY = 420;
constexpr int32_t kScrollSpeed = 128;
constexpr int16_t kFollowUpAction = 113;
constexpr const char* kFollowUpSpell = "SPWI912";
// Trail images get 250 - 20 * i counted from the oldest, so 250, 230, 210 and so on. The result is
// cast to a byte, so a trail of more than 13 images would wrap round.
constexpr uint8_t kTrailOldestLevel = 250;
constexpr uint8_t kTrailLevelStep = 20;
constexpr int32_t kTrailStep = 16;
// Terrain codes 0, 8, 10, 12, 13 and 14 stop the search for onlookers.
constexpr uint8_t kHideTerrain[CProjectile::TERRAIN_TABLE_SIZE] = {255, 5,   5, 5,   5,   5,   5,   5,
                                                                   255, 5, 255, 5, 255, 255, 255, 5};

using sequencesupport::ActiveTint;
using sequencesupport::CutSceneRuns;
using sequencesupport::Luminance;

// Without a game there is no party, so the answer is false. Hide and Show use it to decide on the
// extra list and path handling.
bool IsPartyMember(const CGameSprite& creature)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->GetCharacterSlotOfId(creature.GetId()) >= 0;
}

// A creature hidden for the scene: neither drawn nor updated, and left alone
// by its schedule, while its render flag is clear; a party member also stops
// walking and goes to the back list.
void Hide(CGameSprite& creature)
{
    if (IsPartyMember(creature)) {
        creature.ClearPath();
        creature.CancelPathSearch();
        creature.MoveToBackList();
    }
    creature.m_renderActive = FALSE;
}

// Undoes Hide as far as lists and drawing go. A path that Hide cleared is not brought back, so a
// party member stays where it stood.
void Show(CGameSprite& creature)
{
    if (IsPartyMember(creature))
        creature.MoveToFrontList();
    creature.m_renderActive = TRUE;
}

// The held creature of the id, or null (nothing held) when it cannot be
// shared or is no creature.
CGameSprite* ShareCreature(int32_t id)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return nullptr;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        g_pObjectRegistry->ReleaseShareFast(id);
        return nullptr;
    }
    return static_cast<CGameSprite*>(pObject);
}

// Pairs with a ShareCreature that returned non-null. The registry is not tested here because such
// a share proves that it exists.
void Release(int32_t id)
{
    g_pObjectRegistry->ReleaseShareFast(id);
}

// A one-shot spell visual cell placed in the area; the area owns it then.
void PlaceCell(CGameArea* area, const char* cell, int32_t wallOcclusion, int32_t drawFlags, const POINT& at,
               int32_t height, uint8_t listType, const char* sound, int32_t channel, uint8_t fadeStep = 0)
{
    // The cell is not touched after PlaceInArea, whose result is ignored; whatever must differ
    // from the defaults, such as the fade step, has to be set before that call.
    auto* pCell = new CSpellVisualCell(CResourceName(cell), wallOcclusion, drawFlags, 0, 0, 1);
    pCell->fadeStep = fadeStep;
    pCell->PlaceInArea(area, at, height, listType, CResourceName(sound), channel, 0, 1);
}

void Shake(CGameArea* area, int32_t magnitude, const POINT& at, int32_t height, const char* sound)
{
    CGameScreenShake::Create(area, 0, magnitude, at.x, at.y, height, CResourceName(sound), 0, 100, 0);
}

// x % n for a drawn number; an empty range gives 0 (the number is still
// drawn).
int32_t Within(int32_t drawn, int32_t n)
{
    // The caller draws the number before this test, so an empty range uses up the same random
    // numbers as a full one. A drawn 1000 in a range of 480 gives 40.
    return n > 0 ? drawn % n : 0;
}

} // namespace abyssscene

// ---- The crevice -------------------------------------------------------------------------------

CSpellVisualCrvs::CSpellVisualCrvs()
    : CSpellVisualCellPulse(CResourceName("S077CRVS"), 0, 1, 0, 0, 3, 1, 2, CSpellVisualCellPulse::DEFAULT_LEVEL, 16)
{
    m_targetId = -1;
}

// Stopping here is also a signal: RunSwallowed reads speed 0 as "the crevice has arrived" and
// begins the next pause, so the speed must be cleared on every arrival.
void CSpellVisualCrvs::OnArrival()
{
    SetSpeed(0);
    abyssscene::Shake(GetArea(), 30, m_pos, m_height, "ABYSS07");
}

// ---- The scene ---------------------------------------------------------------------------------

CSpellVisualAbyss::CSpellVisualAbyss()
{
    // Kept so that MustAbort can be given the cut-scene flag as it stood when the scene was made.
    cutSceneAtStart = screensequence::CutSceneFlag();
}

CSpellVisualAbyss::~CSpellVisualAbyss()
{
    hiddenCreatures.clear();
}

// Registers the scene and puts it in the area; the staging itself begins later, in Update. On
// failure the object has deleted itself, so after a false result the caller must not touch it.
bool CSpellVisualAbyss::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    int32_t nId = -1;
    if (g_pObjectRegistry == nullptr || area == nullptr ||
        g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone) {
        delete this;
        return false;
    }
    m_id = nId;
    AddToArea(area, POINT{x, y}, 0, LIST_SORTED);
    m_targetId = targetId;
    m_sourceId = sourceId;
    m_area = area;
    lastDrawPoint = {x, y};
    // The given point, not the target's position, is where the copy is drawn, the crevice opens
    // and the view scrolls to. RunWaiting later sets m_pos from the target, and the two are kept
    // apart from then on.
    m_destination = {x, y};
    viewport = &area->viewport;
    return true;
}

// Gives the crevice if it still exists, else null. The area owns it and it can end by itself, so
// the stored pointer is checked through its id before use. The share is given back at once, so the
// result is meant for the current pass and should be asked for again in the next.
CSpellVisualCrvs* CSpellVisualAbyss::LiveCrevice()
{
    if (crevice == nullptr || g_pObjectRegistry == nullptr)
        return nullptr;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(creviceId, &pObject) != CGameObjectRegistry::kDone) {
        crevice = nullptr;
        return nullptr;
    }
    g_pObjectRegistry->ReleaseShareFast(creviceId);
    // The id may by now name another object, so finding something under it is not enough: it must
    // be the same object.
    if (pObject != crevice) {
        crevice = nullptr;
        return nullptr;
    }
    return crevice;
}

// Runs one pass. It first waits for the spell-visual mode, then for the scene's own tint, and
// after that holds the target for the length of one state step. EndOfPass follows whether or not
// the target was found, so that the scene can still clean up when its creature is gone.
void CSpellVisualAbyss::Update()
{
    using namespace abyssscene;
    if (state == STATE_WAITING) {
        RunWaiting();
        return;
    }
    if (tintStarted == 0) {
        StartTint();
        return;
    }
    // Once the target is lost it is not looked up again; the remaining passes go straight to
    // EndOfPass, which restores the area and finishes.
    if (targetLost == 0) {
        CGameSprite* pTarget = ShareCreature(m_targetId);
        if (pTarget == nullptr) {
            targetLost = 1;
            state = STATE_RESTORE;
            stepCounter = 0;
        } else if (screensequence::MustAbort(cutSceneAtStart)) {
            // An abort can come while the creature is hidden, so it is shown before the state
            // jumps ahead. The comparison keeps a scene that is already finishing from going back
            // and restoring twice.
            if (!pTarget->m_renderActive)
                Show(*pTarget);
            if (state < STATE_RESTORE)
                state = STATE_RESTORE;
            Release(m_targetId);
        } else {
            CGameAnimationType* pCopy = copyAnimation.m_animationType;
            if (copyActive != 0 && pCopy != nullptr) {
                pCopy->NextFrame();
                if (pCopy->IsSequenceEnd())
                    copyAnimation.SetSequence(kSequenceAbyss, m_targetId);
                // The trail grows by one image for a pass in which the copy moved and shrinks by
                // one, down to a single image, for a pass in which it stood still.
                if (trailActive != 0) {
                    if (m_destination.x == lastDrawPoint.x && m_destination.y == lastDrawPoint.y) {
                        if (trailLength > 1)
                            --trailLength;
                    } else if (trailLength < MOST_TRAIL) {
                        ++trailLength;
                    }
                    // Stored before RunState moves the destination, so that Render can take the
                    // difference of the two points as this pass's movement.
                    lastDrawPoint = m_destination;
                }
            }
            RunState(*pTarget);
            Release(m_targetId);
        }
    }
    // Must stay the last statement: it may delete this object.
    EndOfPass();
}

// Takes the stage: once the mode is granted it copies the target's look, hides the real creature
// and turns the view to the scene. From here on the copy stands in for the creature until
// RunFalling shows it again.
void CSpellVisualAbyss::RunWaiting()
{
    using namespace abyssscene;
    if (!screensequence::MayRun(*this))
        return;
    state = STATE_DARKENING;
    CGameSprite* pTarget = ShareCreature(m_targetId);
    if (pTarget == nullptr) {
        // Nothing is taken yet but the mode: give it back before going, or
        // the area would stay frozen.
        screensequence::LeaveModeIfHeld(*this);
        RemoveAndDelete();
        return;
    }

    // The target's height is folded into y, so a creature at y 500 with height 20 gives 520. The
    // fixed-point position has to be set along with it, or the two would disagree.
    m_pos = {pTarget->m_pos.x, pTarget->m_pos.y + pTarget->m_height};
    m_fixedPosition = ToFixedPoint(m_pos);
    const int16_t nFacing = pTarget->m_direction;
    // The field serves here as the store for the target's facing; RunSinking hands it to
    // SetDirection when the copy is thrown back out.
    m_sparkleColour = nFacing;

    CColorSetup setup;
    pTarget->GetColorSetup(setup);
    // The copy's animation is owned here, so an earlier one is freed before the pointer is
    // replaced. If the target has no animation the pointer stays null, and Update and Render then
    // skip the copy.
    delete copyAnimation.m_animationType;
    copyAnimation.m_animationType = nullptr;
    if (CGameAnimationType* pOwn = pTarget->GetAnimation().m_animationType) {
        const uint8_t* pColours = pTarget->m_baseStats + (CGameSprite::OFS_COLORS - CGameSprite::BASE_STATS_OFFSET);
        copyAnimation.m_animationType =
            CGameAnimationType::Create(pOwn->m_animationId, pColours, static_cast<uint16_t>(nFacing), &setup);
    }
    if (copyAnimation.m_animationType != nullptr)
        copyAnimation.SetSequence(kSequenceAbyss, m_targetId);
    pTarget->SetSequence(kSequenceAbyss);

    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->SendSourceTriggers(m_sourceId, m_targetId, 0);

    Hide(*pTarget);
    Release(m_targetId);

    if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
        // View following stays suspended until the end of EndOfPass turns it on again. With a
        // destination of (1000, 900) the view scrolls to (360, 480).
        pWorld->SuspendViewFollow(0);
        pWorld->ScrollViewTo(m_destination.x - kScrollX, m_destination.y - kScrollY, kScrollSpeed);
    }
}

// Starts the scene's own darkening, or makes way for it: a tint that is already active outside a
// cut scene is reversed, and the next pass tries again. Until the new tint exists tintStarted
// stays 0 and no state runs.
void CSpellVisualAbyss::StartTint()
{
    CGameScreenTint* pTint = abyssscene::ActiveTint();
    if (pTint == nullptr || abyssscene::CutSceneRuns()) {
        // The real creature has been hidden since RunWaiting, so the copy must begin to be drawn
        // here.
        copyActive = 1;
        tintStarted = 1;
        const COLORREF light = viewport != nullptr ? viewport->GetGlobalLighting() : CVantorix::NoLight;
        CGameScreenTint::Create(m_area, 0, 1, light, 0, light, -4, -8, -8, CResourceName(), 0, 100, 0, m_targetId,
                                m_targetId, 1, 1);
        if (m_area != nullptr)
            m_area->sequenceFlag = 1;
    } else {
        pTint->Reverse();
    }
}

void CSpellVisualAbyss::RunState(CGameSprite& target)
{
    switch (state) {
    case STATE_DARKENING:
        RunDarkening(target);
        break;
    case STATE_OPENING:
        RunOpening(target);
        break;
    case STATE_SINKING:
        RunSinking(target);
        break;
    case STATE_HURLED:
        // The counter is the upward speed. It starts at 1 and grows by 4 before use, so the copy
        // rises by 5, 9, 13 and so on up to 37, which is 189 pixels in nine passes; the tenth
        // switches to the fall.
        if (stepCounter <= abyssscene::kRiseLimit) {
            stepCounter += abyssscene::kRiseStep;
            m_destination.y -= stepCounter;
        } else {
            state = STATE_FALLING;
            stepCounter = 0;
        }
        break;
    case STATE_FALLING:
        RunFalling(target);
        break;
    case STATE_BLOWS:
        RunBlows(target);
        break;
    case STATE_SWALLOWED:
        RunSwallowed(target);
        break;
    default:
        break;
    }
}

// Waits for the darkness, then opens the crevice and clears the surroundings of onlookers. The
// wait ends when the tint is gone, the lighting override is 0 or the counter passes 75.
void CSpellVisualAbyss::RunDarkening(CGameSprite& target)
{
    using namespace abyssscene;
    ++stepCounter;
    if (ActiveTint() != nullptr && (viewport == nullptr || viewport->lightingOverride != 0) &&
        stepCounter <= kTintPasses)
        return;
    state = STATE_OPENING;
    // Negative values are waiting steps for RunOpening: -2 until the crevice reaches its looping
    // sequence, -1 until it has looped, then a plain count from 0.
    stepCounter = -2;
    if (viewport != nullptr)
        viewport->polygonDrawing = 0;

    auto* pCrevice = new CSpellVisualCrvs;
    pCrevice->maxImages = 10;
    pCrevice->levelBase = 50;
    pCrevice->levelStep = 20;
    pCrevice->spacingShift = 0;
    pCrevice->repeatCount = kCreviceRepeats;
    // The repeats and trail settings are filled in before placing. The pointer is stored only on
    // success, together with the id that LiveCrevice needs to check it.
    if (pCrevice->PlaceInArea(m_area, POINT{m_destination.x, m_destination.y + 10}, m_height, LIST_BACK,
                              CResourceName("ABYSS02"), 3, 0, 1)) {
        pCrevice->lastX = pCrevice->m_pos.x;
        pCrevice->lastY = pCrevice->m_pos.y;
        crevice = pCrevice;
        creviceId = pCrevice->GetId();
    }

    if (m_area == nullptr)
        return;
    CPtrList ids;
    m_area->GetAllInRangeFromNode(GetListPosition(), m_pos, allZeroSelector, kHideRange, kHideTerrain, ids, FALSE,
                                  FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        // The target is hidden already and is shown again by its own path, so it must not enter
        // the list.
        if (nId == target.GetId())
            continue;
        CGameSprite* pCreature = ShareCreature(nId);
        if (pCreature == nullptr)
            continue;
        // A creature that was already hidden for some other reason is left out; otherwise the
        // restore would make it appear.
        if (pCreature->m_scheduleActive && pCreature->m_renderActive) {
            Hide(*pCreature);
            // The id is stored, not the pointer, because the share ends here and the creature may
            // be gone by the time the scene restores it.
            hiddenCreatures.push_back(nId);
        }
        Release(nId);
    }
}

// Follows the crevice's animation through the two waiting steps, then counts 16 more passes; on
// the 17th it measures the creature and starts the sinking.
void CSpellVisualAbyss::RunOpening(CGameSprite& target)
{
    using namespace abyssscene;
    CSpellVisualCrvs* pCrevice = LiveCrevice();
    if (stepCounter == -2) {
        if (pCrevice != nullptr && pCrevice->m_pMainCell != nullptr && pCrevice->m_pMainCell->GetSequence() == 1) {
            PlaySound(CResourceName("ABYSS03"), 0, 1);
            stepCounter = -1;
        }
    } else if (stepCounter == -1) {
        if (pCrevice != nullptr && pCrevice->repeatCount == kCreviceTwiceLooped) {
            PlaceCell(m_area, "S077BARM", 0, 1, m_destination, 0, LIST_FRONT, "ABYSS04", 2);
            stepCounter = 0;
        }
    } else if (++stepCounter > kOpeningPasses) {
        state = STATE_SINKING;
        trailActive = 1;
        RECT frame = {0, 0, 0, 0};
        POINT centre = {0, 0};
        if (target.GetAnimation().m_animationType != nullptr)
            target.GetAnimation().GetCurrentFrameBounds(frame, centre, target.m_height);
        const int32_t nHeight = frame.bottom - frame.top;
        // Seven eighths of the frame's height: 80 rows give 80 - 10 = 70. The counter starts from
        // the same number because Render uses it while sinking as the count of rows still showing.
        sinkDepth = nHeight - (nHeight >> 3);
        stepCounter = sinkDepth;
    }
}

// Lowers the copy out of sight, then makes the saving throw and picks one of two endings: thrown
// out and battered, or swallowed and killed.
void CSpellVisualAbyss::RunSinking(CGameSprite& target)
{
    using namespace abyssscene;
    // The copy goes down 8 pixels while its visible rows shrink by 8, so the cut edge stays at the
    // rim. From a depth of 70 the trail stops on the ninth pass at -2, and the sinking ends after
    // 13 passes at -34; the rows below zero are a pause with nothing drawn.
    if (stepCounter > kSinkLimit) {
        stepCounter -= kSinkStep;
        m_destination.y += kSinkStep;
        if (trailActive != 0 && stepCounter < 1)
            trailActive = 0;
        return;
    }

    uint8_t rolls[6];
    for (int i = 0; i < 5; ++i)
        rolls[i] = static_cast<uint8_t>(crt::rand() % 20 + 1);
    rolls[5] = static_cast<uint8_t>(crt::rand() % 100 + 1);
    {
        // Asked only for the saving throw, then freed.
        std::unique_ptr<CGameEffectDeath> pCheck = std::make_unique<CGameEffectDeath>(
            CGameEffect::OPCODE_DEATH, 0, 8, 4, 0, m_pos, m_sourceId, 0, 100, 9, CResourceName(), 0, 0, 4, 0, 0);
        // A result of 0 from CheckSave counts as a throw made. The five rolls are from 1 to 20,
        // the sixth from 1 to 100.
        savedThrow = pCheck->CheckSave(&target, &rolls[0], &rolls[1], &rolls[2], &rolls[3], &rolls[4], &rolls[5]) == 0
                         ? 1
                         : 0;
    }

    // A target with m_isCharacter set is thrown out even when its saving throw fails, so the
    // swallowing is kept for other creatures.
    if (savedThrow != 0 || target.m_isCharacter) {
        state = STATE_HURLED;
        // The total damage to be dealt out in RunBlows, from 5 to 50.
        hitPool = crt::rand() % 46 + 5;
        // At this depth Render works out exactly 0 visible rows, so the copy comes out of the rim
        // from nothing. The last draw point is moved along with it and the trail cut to one image,
        // or the jump from the bottom would show as a streak.
        m_destination.y = m_pos.y + sinkDepth;
        lastDrawPoint = m_destination;
        trailActive = 1;
        trailLength = 1;
        stepCounter = 1;
        if (copyAnimation.m_animationType != nullptr) {
            copyAnimation.SetSequence(kSequenceAbyss, m_targetId);
            copyAnimation.SetDirection(m_sparkleColour);
        }
        if (CSpellVisualCrvs* pCrevice = LiveCrevice()) {
            pCrevice->repeatCount = 0;
            CSoundObject sound(CResourceName("ABYSS05"), 0, 15, FALSE, 99);
            sound.SetVolume(100);
            sound.SetFrequency(0);
            sound.SetChannel(15, m_area);
            sound.SetFireAndForget(TRUE);
            sound.SetPriority(99);
            sound.SetRange(5000);
            sound.PlayAt(pCrevice->m_pos.x, pCrevice->m_pos.y, m_height, FALSE);
        }
    } else {
        state = STATE_SWALLOWED;
        // In this ending the pool holds no damage: it is the number of random places, 3 or 4, that
        // the crevice visits in RunSwallowed.
        hitPool = 3 + crt::rand() % 2;
        copyActive = 0;
        stepCounter = 0;
        m_destination.y = m_pos.y + sinkDepth + 10;
        m_updateMask = 0;
    }
}

// The mirror of the rise: the speed grows by 4 a pass, so the copy drops by 4, 8, 12 and so on
// until it reaches or passes the ground line. The following pass swaps it for the real creature.
void CSpellVisualAbyss::RunFalling(CGameSprite& target)
{
    using namespace abyssscene;
    if (m_destination.y < m_pos.y) {
        stepCounter += kRiseStep;
        m_destination.y += stepCounter;
        return;
    }
    state = STATE_BLOWS;
    stepCounter = 0;
    Show(target);
    m_destination = target.m_pos;
    // The copy is switched off in the same pass that shows the creature, so the two are not seen
    // together.
    copyActive = 0;
    Shake(m_area, 30, m_destination, m_height, "ABYSS07");
}

void CSpellVisualAbyss::RunBlows(CGameSprite& target)
{
    using namespace abyssscene;
    // The counter is not reset after it runs out, so this pause comes once, before the first blow,
    // and not between blows.
    if (stepCounter <= kBlowDelay) {
        ++stepCounter;
        return;
    }
    if (hitPool < 1 || (target.GetDerivedStats().m_stateFlags & kStateDead) != 0) {
        state = STATE_RESTORE;
        return;
    }
    // The next blow waits until the target has left its hit animation, which spaces the blows out.
    if (target.m_sequence == kSequenceHit)
        return;
    // A blow is at least 1 and at most 5, and cannot exceed what is left. With 30 left and a draw
    // of 11, the 12 is cut to 5 and 25 remain; with 3 left it is 1 to 3. The pool is therefore
    // used up exactly unless the target dies first.
    const int32_t nBlow = std::min(crt::rand() % hitPool + 1, kMostBlow);
    hitPool -= nBlow;
    auto* pDamage = new CGameEffectDamage(nBlow, CGameEffectDamage::KIND_MAGIC, 1, 0, m_pos, m_sourceId, 2, 100, 9,
                                          CResourceName(), 0, 0, 0, 0, 0);
    pDamage->BoostFromSourceSpell();
    target.AddEffect(pDamage, 1, 1);
    Shake(m_area, 5, m_destination, m_height, "");
    PlaceCell(m_area, "S077SCRT", 0, 0x40, target.m_pos, target.m_height, LIST_FRONT, "ABYSS06", 3);
    target.SetDirection(static_cast<int16_t>(crt::rand() % 16));
}

// Sends the crevice wandering with the creature inside, brings it back, and kills the creature
// there. The pool counts the trips: 3 gives three random places and then, as it falls to -1, the
// way back.
void CSpellVisualAbyss::RunSwallowed(CGameSprite& target)
{
    using namespace abyssscene;
    CSpellVisualCrvs* pCrevice = LiveCrevice();
    if (hitPool >= 0) {
        if (pCrevice == nullptr || pCrevice->GetSpeed() != 0)
            return;
        // The first pass of a pause picks one of two sequences for the hidden creature; the pause
        // then lasts until the counter passes 20.
        if (stepCounter == 0) {
            target.SetSequence(crt::rand() % 2 != 0 ? kSequenceHit : kSequenceDown);
            stepCounter = 1;
            return;
        }
        if (++stepCounter <= kWanderPasses)
            return;
        --hitPool;
        stepCounter = 0;
        if (hitPool >= 0) {
            const RECT view = viewport != nullptr ? viewport->GetWorldViewRect() : RECT{0, 0, 0, 0};
            const int32_t y = view.top + Within(crt::rand(), view.bottom - view.top);
            const int32_t x = view.left + Within(crt::rand(), view.right - view.left);
            pCrevice->m_destination = {x, y};
        } else {
            pCrevice->m_destination = m_destination;
        }
        // The speed is set after the new destination. It also holds up the next pause until
        // OnArrival clears it.
        pCrevice->SetSpeed(kCreviceSpeed);
        return;
    }

    // Reached once the pool is below 0. The counter was reset when the crevice was sent back, and
    // the death follows on the 61st pass from there.
    if (++stepCounter <= kDeathPasses)
        return;
    state = STATE_RESTORE;
    const POINT creviceAt = pCrevice != nullptr ? pCrevice->m_pos : m_destination;
    const int32_t creviceHeight = pCrevice != nullptr ? pCrevice->m_height : m_height;
    m_destination = creviceAt;
    {
        // Applied here and nowhere kept: freed after use.
        std::unique_ptr<CGameEffectDeath> pDeath = std::make_unique<CGameEffectDeath>(
            CGameEffect::OPCODE_DEATH, 0, 4, 4, 0, m_pos, m_sourceId, 0, 100, 9, CResourceName(), 0, 0, 0, 0, 0);
        // The creature is moved to the crevice before the death effect is applied, so that it dies
        // where the crevice stands and not where it was taken.
        target.JumpToPoint(m_destination.x, m_destination.y, TRUE);
        pDeath->ApplyEffect(&target);
    }
    if (pCrevice != nullptr)
        pCrevice->repeatCount = 0;
    PlaceCell(m_area, "S077SPT2", 1, 1, creviceAt, creviceHeight, LIST_BACK, "ABYSS05", 3, 1);
    // The strength of this shake is the victim's maximum hit points, so a tougher creature shakes
    // the screen harder.
    Shake(m_area, target.GetDerivedStats().m_maxHitPoints, m_destination, m_height, "");
}

// Restores the area and ends the scene; in the other states it does nothing. True means that the
// object has been deleted.
bool CSpellVisualAbyss::EndOfPass()
{
    using namespace abyssscene;
    if (state == STATE_RESTORE) {
        // Advancing the state first makes the restore run once; the finishing part below begins in
        // the same pass.
        state = STATE_FINISH;
        stepCounter = 0;
        if (viewport != nullptr)
            viewport->polygonDrawing = 1;
        sequencesupport::ReverseActiveTint();
        for (const int32_t nId : hiddenCreatures) {
            if (CGameSprite* pCreature = ShareCreature(nId)) {
                Show(*pCreature);
                Release(nId);
            }
        }
    }
    if (state != STATE_FINISH)
        return false;

    ++stepCounter;
    CGameScreenTint* pTint = ActiveTint();
    // Holds the end back while the light is still darker than it was when the tint began. A
    // missing tint or viewport, or more than 75 passes, ends the wait.
    if (pTint != nullptr && viewport != nullptr &&
        Luminance(viewport->lightingOverride) < Luminance(pTint->initialLight) && stepCounter <= kTintPasses)
        return false;

    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->SuspendViewFollow(1);
    if (m_area != nullptr)
        m_area->sequenceFlag = 0;
    // The follow-up spell needs the stored ids and the mode must be given back through this
    // object, so both come before the removal. No member may be touched after it.
    CastFollowUp();
    screensequence::LeaveModeIfHeld(*this);
    RemoveAndDelete();
    return true;
}

// Gives the caster a further spell action aimed at the target, provided that its state flag is set
// in both the derived and the base stats. If either creature cannot be held, nothing is cast.
void CSpellVisualAbyss::CastFollowUp()
{
    using namespace abyssscene;
    CGameSprite* pSource = ShareCreature(m_sourceId);
    if (pSource == nullptr)
        return;
    // The base stats are raw bytes that begin at BASE_STATS_OFFSET, so that offset is subtracted
    // from the field's own before the little-endian read.
    const uint32_t nBaseState = platform::ReadLE32(
        pSource->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    if ((pSource->GetDerivedStats().m_stateFlags & kStateFollowUp) != 0 && (nBaseState & kStateFollowUp) != 0) {
        CGameObject* pTarget = nullptr;
        if (g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
            CSpell spell{CResourceName(kFollowUpSpell)};
            const int32_t nLevel = pSource->GetCasterLevel(&spell);
            CScriptAction action(kFollowUpAction, CString(kFollowUpSpell), pTarget->m_pos.x, pTarget->m_pos.y, nLevel);
            action.m_selector2 = pTarget->GetAIType();
            pSource->SetCurrentAction(action);
            Release(m_targetId);
        }
    }
    Release(m_sourceId);
}

// Draws the copy, cut off at the crevice's rim, with its trail when it has one. It changes no
// state: the positions and counters come from the last Update.
void CSpellVisualAbyss::Render(CGameArea* area, CDisplayMode* mode, int32_t surface)
{
    using namespace abyssscene;
    CGameAnimationType* pCopy = copyAnimation.m_animationType;
    if (copyActive == 0 || pCopy == nullptr || area == nullptr)
        return;
    CVantorix& view = area->viewport;
    const RECT clip = view.GetWorldViewRect();
    RECT frame = {0, 0, 0, 0};
    POINT centre = {0, 0};
    pCopy->GetCurrentFrameBounds(frame, centre, m_height);
    const int32_t nRaise = area->GetHeightOffset(m_destination, m_listType);

    // The frame of a copy whose destination y is `y`, cut at the crevice's
    // rim; false when nothing of it shows.
    auto clipped = [&](int32_t y, RECT& out) {
        out = frame;
        if (state == STATE_SINKING) {
            if (stepCounter < 0)
                return false;
            out.bottom = std::min<LONG>(out.bottom, stepCounter);
        } else if (state == STATE_HURLED) {
            const int32_t nShown = m_pos.y - y + sinkDepth;
            if (nShown < 0)
                return false;
            out.bottom = std::min<LONG>(out.bottom, nShown);
        }
        return true;
    };
    auto draw = [&](const POINT& at, const RECT& part, uint8_t level) {
        const POINT ptDraw = {at.x, at.y + nRaise};
        RECT screen = {0, 0, 0, 0};
        pCopy->CalculateFrameRect(screen, ptDraw, centre, m_height, part.right - part.left, part.bottom - part.top);
        RECT meet = {0, 0, 0, 0};
        if (!IntersectRect(&meet, &screen, &clip))
            return;
        pCopy->Render(&view, mode, surface, part, ptDraw, centre, 0, 0, screen, 0, FALSE, m_height, level);
    };

    RECT part = {0, 0, 0, 0};
    if (trailActive == 0 || trailLength <= 1) {
        if (clipped(m_destination.y, part))
            draw(m_destination, part, 0);
        return;
    }
    // The spacing is this pass's movement held to 16 pixels either way, so a fast rise of 37
    // pixels still gives images 16 apart.
    const POINT step = {std::clamp<LONG>(m_destination.x - lastDrawPoint.x, -kTrailStep, kTrailStep),
                        std::clamp<LONG>(m_destination.y - lastDrawPoint.y, -kTrailStep, kTrailStep)};
    // The oldest image comes first and the newest lands on the destination, so newer ones cover
    // older ones. Four images 16 apart start 48 pixels behind.
    POINT at = {m_destination.x - step.x * (trailLength - 1), m_destination.y - step.y * (trailLength - 1)};
    for (int32_t i = 0; i < trailLength; ++i) {
        if (!clipped(at.y, part))
            break;
        draw(at, part, static_cast<uint8_t>(kTrailOldestLevel - i * kTrailLevelStep));
        at.x += step.x;
        at.y += step.y;
    }
}
