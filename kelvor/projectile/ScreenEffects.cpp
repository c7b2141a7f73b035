// The viewport's effect objects: the shake, the colour objects (the tint and
// the brightness and gamma pulses) and the flash. Each is built through its
// Create, which answers null (and has deleted the object) when it could not
// start; once started the area drives it and it deletes itself.
#include "projectile/NewSpellEffects.h"

#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "creature/ObjCreature.h"
#include "crt/Crt.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/SoundObject.h"
#include "ui/DkUI.h"
#include "video/DkVideo.h"

#include <cstdlib>

namespace screenobjects {

// Where a colour object stands: the middle of a 640 x 409 view.
constexpr int32_t kCentreX = 320;
// Half of 409, rounded down.
constexpr int32_t kCentreY = 204;
constexpr int32_t kFlashSoundRange = 8192;

// The creature actions during which a tint's owner counts as casting.
constexpr int16_t kCastingActions[] = {31, 95, 113, 114, 160, 181, 191, 192};

// Channel 0 is red, 1 green and 2 blue, as a COLORREF stores them from the low byte up: 0x00102030
// gives 0x30, 0x20 and 0x10.
uint8_t Channel(COLORREF colour, int nChannel)
{
    return static_cast<uint8_t>((colour >> (8 * nChannel)) & 0xFF);
}

// A weighted brightness used only for comparing colours. The weights add up to 256 and the sum is
// not divided back, so white gives 65280 and black 0.
uint32_t Luminance(COLORREF colour)
{
    return Channel(colour, 0) * 77u + Channel(colour, 1) * 154u + Channel(colour, 2) * 25u;
}

// The inverse of Channel. Values are masked, not clamped, so the caller must bring them into
// 0..255 first, as the tint does with its limits.
COLORREF Pack(int32_t r, int32_t g, int32_t b)
{
    return (static_cast<COLORREF>(r) & 0xFF) | ((static_cast<COLORREF>(g) & 0xFF) << 8) |
           ((static_cast<COLORREF>(b) & 0xFF) << 16);
}

// Registers the object; false when the registry refuses it.
bool Register(CGameObject* pObject)
{
    if (g_pObjectRegistry == nullptr)
        return false;
    int32_t nId = -1;
    if (g_pObjectRegistry->Add(&nId, pObject, INFINITE) != CGameObjectRegistry::kDone)
        return false;
    // UnregisterAndDelete finds the object by this id later, so it must be stored on success.
    pObject->m_id = nId;
    return true;
}

// After the object has left its area: out of the registry, then gone. A
// registry that refuses keeps it alive.
void UnregisterAndDelete(CGameObject* pObject)
{
    // The caller must treat the object as gone after this call, since it is deleted whenever the
    // registry lets go of it.
    CGameObject* pRemoved = nullptr;
    if (g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->Delete(pObject->m_id, CGameObjectRegistry::kGameThread, &pRemoved, INFINITE) ==
            CGameObjectRegistry::kDone)
        delete pObject;
}

// Readies a sound to be played once: resource, fire-and-forget, frequency
// and volume. False for an empty name.
bool PrepareSound(CSoundObject& sound, const CResourceName& name, uint8_t frequency, uint8_t volume)
{
    if (name.IsEmpty())
        return false;
    // A sound object may have been in use, so it is stopped before its resource changes. The
    // callers start the playback themselves, at a position or without one, and skip it on false.
    sound.Stop();
    sound.SetResRef(name);
    sound.SetFireAndForget(TRUE);
    sound.SetFrequency(frequency);
    sound.SetVolume(volume);
    return true;
}

// Stops the visible area's view from scrolling on toward a destination.
void StopViewScroll()
{
    CGameArea* pVisible = VisibleArea();
    if (pVisible == nullptr)
        return;
    // Target and speed are reset together, so no earlier scroll request competes with the effect
    // for the view position.
    pVisible->viewport.autoScrollTarget = POINT{-1, -1};
    pVisible->viewport.autoScrollSpeed = 0;
}

// The object behind an id if it is a creature, held through the fast read
// access; the caller releases it.
CGameSprite* ShareCreature(int32_t nId)
{
    if (g_pObjectRegistry == nullptr)
        return nullptr;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return nullptr;
    // The share is given back here because a null result must mean that nothing is held. Callers
    // release only when they get a creature, using the same id.
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        g_pObjectRegistry->ReleaseShareFast(nId);
        return nullptr;
    }
    return static_cast<CGameSprite*>(pObject);
}

// Compares against the fixed list above; an action that is not listed counts as not casting.
bool IsCasting(int16_t nAction)
{
    for (int16_t nCasting : kCastingActions)
        if (nAction == nCasting)
            return true;
    return false;
}

int32_t Magnitude(int32_t nStep)
{
    return nStep < 0 ? -nStep : nStep;
}

} // namespace screenobjects

// ---- Shake --------------------------------------------------------------------------

uint8_t CGameScreenShake::shakeToggle = 1;

// Takes over the view: notes its rest position, detaches it from the followed creature and stops
// scrolling, then registers and enters the area. A constructor cannot answer failure, so m_started
// tells Create whether this went through.
CGameScreenShake::CGameScreenShake(CGameArea* area, int32_t nStored, int32_t nMagnitude, int32_t x, int32_t y,
                                   int32_t height, const CResourceName& soundName, uint8_t frequency,
                                   uint8_t volume, uint32_t nEndTime)
    : viewport(area->GetViewport()), storedValue(nStored), magnitude(nMagnitude), endTime(nEndTime)
{
    using namespace screenobjects;
    // Render puts the view back to this position on every second draw, so it must be read before
    // the first shake.
    viewport->GetViewPosition(restX, restY);
    if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
        // The previous id is kept for RemoveFromArea. Clearing the followed id keeps the view from
        // being pulled back to a creature during the shake.
        savedFollowId = pWorld->m_followId;
        pWorld->m_followId = -1;
    }
    StopViewScroll();
    if (!Register(this)) {
        // The view follows its creature again; nothing else was taken.
        if (CZvVtxScreenWorld* pWorld = WorldScreen(); pWorld != nullptr && savedFollowId != -1)
            pWorld->m_followId = savedFollowId;
        // Marks the follow id as already given back, so it is not restored twice.
        savedFollowId = -1;
        return;
    }
    AddToArea(area, POINT{x, y}, height, LIST_BACK);
    if (PrepareSound(sound, soundName, frequency, volume)) {
        sound.SetPosition(x, y, height);
        sound.PlayAt(x, y, height, FALSE);
    }
    m_started = true;
}

// Returns a running shake, which ends itself, or null. The caller must not delete what it gets.
CGameScreenShake* CGameScreenShake::Create(CGameArea* area, int32_t nStored, int32_t nMagnitude, int32_t x,
                                           int32_t y, int32_t height, const CResourceName& soundName,
                                           uint8_t frequency, uint8_t volume, uint32_t nEndTime)
{
    if (area == nullptr)
        return nullptr;
    auto* pShake = new CGameScreenShake(area, nStored, nMagnitude, x, y, height, soundName, frequency, volume,
                                        nEndTime);
    if (!pShake->m_started) {
        // A shake that did not start never entered the area and is not registered, so it is
        // deleted directly and not through RemoveFromArea.
        delete pShake;
        return nullptr;
    }
    return pShake;
}

// The draw step may not unregister the object it holds: the removal waits
// for the tick.
void CGameScreenShake::Update()
{
    if (finished != 0)
        RemoveFromArea();
}

void CGameScreenShake::RemoveFromArea()
{
    // The followed creature is restored first, because the object may be deleted by the last call
    // here. Nothing of it may be touched after that.
    if (savedFollowId != -1) {
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            pWorld->m_followId = savedFollowId;
        savedFollowId = -1;
    }
    CGameObject::RemoveFromArea();
    screenobjects::UnregisterAndDelete(this);
}

// A magnitude that was never positive counts as run down, so that it cannot
// shake on for ever with growing offsets.
void CGameScreenShake::Render(CGameArea* /*area*/, CDisplayMode* /*mode*/, int32_t /*surface*/)
{
    if (finished != 0)
        return;
    // There are two ways to end. With an end time the clock decides and the magnitude stays
    // constant; without one the magnitude drops by one per draw, so 3 gives draws at 3, 2 and 1
    // and the fourth finishes.
    if (endTime == 0 ? magnitude <= 0 : GameTime() >= endTime) {
        finished = 1;
        return;
    }
    // Draws alternate between the rest position and a random offset. The toggle is static, so
    // shakes running together share it.
    if (shakeToggle == 0) {
        viewport->SetViewPosition(restX, restY, FALSE);
    } else {
        int32_t vx = 0;
        int32_t vy = 0;
        viewport->GetViewPosition(vx, vy);
        // The range covers both directions and zero: magnitude 3 gives 7 values, and the offset
        // runs from -3 to 3. It is computed in 64 bits so that doubling a large magnitude cannot
        // overflow.
        const int64_t range = 2 * static_cast<int64_t>(magnitude) + 1;
        vx = static_cast<int32_t>(vx - magnitude + crt::rand() % range);
        vy = static_cast<int32_t>(vy - magnitude + crt::rand() % range);
        viewport->SetViewPosition(vx, vy, FALSE);
    }
    if (endTime == 0)
        --magnitude;
    shakeToggle = static_cast<uint8_t>(1 - shakeToggle);
}

// ---- Colour objects -----------------------------------------------------------------

CGameScreenColour::CGameScreenColour(CGameArea* area, uint8_t nMode, int32_t nCount, uint32_t nEndTime)
    : viewport(area->GetViewport()), displayMode(CurrentDisplayMode()), mode(nMode), count(nCount),
      endTime(nEndTime)
{
    m_updateMask = 0;
}

// The shared last step of the colour objects' constructors: register, enter the area, play the
// sound. On false the object is neither registered nor in the area, so the Create functions may
// delete it directly.
bool CGameScreenColour::Start(CGameArea* area, const CResourceName& soundName, uint8_t frequency, uint8_t volume)
{
    using namespace screenobjects;
    if (!Register(this))
        return false;
    int32_t vx = 0;
    int32_t vy = 0;
    viewport->GetViewPosition(vx, vy);
    // A view at (100, 50) puts the object at (420, 254).
    AddToArea(area, POINT{vx + kCentreX, vy + kCentreY}, 0, LIST_BACK);
    if (PrepareSound(sound, soundName, frequency, volume))
        sound.Play(FALSE);
    return true;
}

// Usually deletes the object, so the Update methods call it as their last action and touch no
// member afterwards.
void CGameScreenColour::RemoveFromArea()
{
    CGameObject::RemoveFromArea();
    screenobjects::UnregisterAndDelete(this);
}

// ---- Tint ---------------------------------------------------------------------------

CGameScreenTint::CGameScreenTint(CGameArea* area, uint8_t nMode, int32_t nCount, COLORREF startColour,
                                 COLORREF low, COLORREF high, int32_t nStepR, int32_t nStepG, int32_t nStepB,
                                 const CResourceName& soundName, uint8_t frequency, uint8_t volume,
                                 uint32_t nEndTime, int32_t nOwnerId, int32_t nSecondId, uint8_t nExemptKind,
                                 int32_t nKeepUntilEnd)
    : CGameScreenColour(area, nMode, nCount, nEndTime)
{
    using namespace screenobjects;
    // Only one tint may be active at a time. Returning early leaves m_started unset, so Create
    // deletes this tint, and the destructor leaves the other tint's claim alone because it
    // compares the pointer with itself.
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint != nullptr)
        return;
    // The light found now is what the tint returns to: Reverse steers toward it, and Update ends
    // the tint once it is reached.
    initialLight = viewport->GetGlobalLighting();
    // Never brighter than the light found, except toward black.
    if (low != 0 && Luminance(low) > Luminance(initialLight))
        return;
    SetLow(low);
    SetHigh(high);
    stepR = nStepR;
    stepG = nStepG;
    stepB = nStepB;
    exemptKind = nExemptKind;
    ownerId = nOwnerId;
    keepUntilEnd = nKeepUntilEnd;
    // The channels are kept as separate integers so that a step can overshoot a limit and be
    // clamped, which packed bytes could not show.
    currentR = Channel(startColour, 0);
    currentG = Channel(startColour, 1);
    currentB = Channel(startColour, 2);
    state = 0;

    // Chooses the creatures left out of the tint: 1 the owner, 2 the owner and a second creature,
    // 3 the party, 4 the creatures in the area's sorted list, 5 the same without the party. Other
    // values exempt nobody.
    switch (exemptKind) {
    case 1:
        ExemptCreature(ownerId);
        break;
    case 2:
        ExemptCreature(ownerId);
        ExemptCreature(nSecondId);
        break;
    case 3:
        if (CVtxGame* pGame = Game())
            for (int16_t i = 0; i < pGame->m_partyCount; ++i)
                ExemptCreature(pGame->GetCharacterId(i));
        break;
    case 4:
    case 5: {
        CVtxGame* pGame = Game();
        for (POSITION pos = area->objectsSorted.GetHeadPosition(); pos != nullptr;) {
            // The list stores object ids in its pointer-sized entries, so the entry is converted
            // back to an id and never dereferenced.
            const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(area->objectsSorted.GetNext(pos)));
            // An index other than -1 marks a party member, which kind 5 leaves under the tint.
            if (exemptKind == 5 && pGame != nullptr && pGame->GetCharacterIndex(nId) != -1)
                continue;
            ExemptCreature(nId);
        }
        break;
    }
    default:
        break;
    }

    // Claimed before Start. If Start fails, Create deletes the tint and the destructor gives the
    // claim back.
    if (g_pSpellVisualMode != nullptr)
        g_pSpellVisualMode->activeTint = this;
    m_started = Start(area, soundName, frequency, volume);
    if (!m_started)
        state = NOT_STARTED;   // nothing was written to the view; the destructor gives the light back
}

// Returns a running tint or null: without an area, while another tint is active, when the low
// colour is brighter than the present light, or when registration fails. Deleting the failed tint
// also makes its exempted creatures lit again.
CGameScreenTint* CGameScreenTint::Create(CGameArea* area, uint8_t nMode, int32_t nCount, COLORREF startColour,
                                         COLORREF low, COLORREF high, int32_t nStepR, int32_t nStepG,
                                         int32_t nStepB, const CResourceName& soundName, uint8_t frequency,
                                         uint8_t volume, uint32_t nEndTime, int32_t nOwnerId, int32_t nSecondId,
                                         uint8_t nExemptKind, int32_t nKeepUntilEnd)
{
    if (area == nullptr)
        return nullptr;
    auto* pTint = new CGameScreenTint(area, nMode, nCount, startColour, low, high, nStepR, nStepG, nStepB,
                                      soundName, frequency, volume, nEndTime, nOwnerId, nSecondId, nExemptKind,
                                      nKeepUntilEnd);
    if (!pTint->m_started) {
        delete pTint;
        return nullptr;
    }
    return pTint;
}

// The id entries are the tint's own and are freed whatever the game's state;
// the spell-visual mode forgets the tint whenever it points at it.
CGameScreenTint::~CGameScreenTint()
{
    using namespace screenobjects;
    CVtxGame* pGame = Game();
    // View and light are restored only for a tint that ran while a game is still in progress;
    // otherwise the world they belong to may already be going away.
    const bool bRestore = state != NOT_STARTED && pGame != nullptr && pGame->m_gameInProgress.load() != 0;
    while (!exemptIds.IsEmpty()) {
        int32_t* pId = exemptIds.RemoveHead();
        // A tint that did not start also relights its creatures, since the constructor may have
        // exempted them before Start failed.
        if (bRestore || m_started == false) {
            if (CGameSprite* pCreature = ShareCreature(*pId)) {
                pCreature->m_lit = TRUE;
                g_pObjectRegistry->ReleaseShareFast(*pId);
            }
        }
        delete pId;
    }
    // Mode 0 is left out, so a mode 0 tint removed before it has returned leaves the light as it
    // last set it.
    if (bRestore && mode != 0 && currentColour != initialLight) {
        viewport->lightingOverride = initialLight;
        if (displayMode != nullptr)
            displayMode->m_tintColor = initialLight;
    }
    if (g_pSpellVisualMode != nullptr && g_pSpellVisualMode->activeTint == this)
        g_pSpellVisualMode->activeTint = nullptr;
}

// Keeps the packed colour and its channels in step: Update clamps with the channels and compares
// luminance with the packed colour.
void CGameScreenTint::SetLow(COLORREF colour)
{
    colourLow = colour;
    lowR = screenobjects::Channel(colour, 0);
    lowG = screenobjects::Channel(colour, 1);
    lowB = screenobjects::Channel(colour, 2);
}

void CGameScreenTint::SetHigh(COLORREF colour)
{
    colourHigh = colour;
    highR = screenobjects::Channel(colour, 0);
    highG = screenobjects::Channel(colour, 1);
    highB = screenobjects::Channel(colour, 2);
}

// Ids that lead to no creature are skipped, so callers may pass any object's id. The id is noted,
// not the pointer, because the creature may be gone when the destructor looks it up again.
void CGameScreenTint::ExemptCreature(int32_t nId)
{
    CGameSprite* pCreature = screenobjects::ShareCreature(nId);
    if (pCreature == nullptr)
        return;
    pCreature->m_lit = FALSE;
    exemptIds.AddTail(new int32_t(nId));
    g_pObjectRegistry->ReleaseShareFast(nId);
}

// An owner that cannot be reached or is no creature holds the tint.
bool CGameScreenTint::OwnerStoppedCasting()
{
    CGameSprite* pOwner = screenobjects::ShareCreature(ownerId);
    if (pOwner == nullptr)
        return false;
    // The answer is taken while the share is held; the creature must not be read after the
    // release.
    const bool bStopped = !screenobjects::IsCasting(pOwner->m_curAction.m_id);
    g_pObjectRegistry->ReleaseShareFast(ownerId);
    return bStopped;
}

void CGameScreenTint::Update()
{
    using namespace screenobjects;
    // A count of zero means the tint is holding its colour. In mode 0 it then waits for its owner
    // to stop casting, unless keepUntilEnd is set or no owner was given, and turns back toward the
    // light found.
    if (count == 0) {
        if (ownerId >= 0 && mode == 0 && currentColour != initialLight && keepUntilEnd == 0 &&
            OwnerStoppedCasting()) {
            Reverse();
            return;
        }
    } else {
        // Steps one channel and clamps it to its own limits: 250 with step 10 and a high limit of
        // 255 gives 255, not 260. Channels can therefore arrive at different times.
        auto stepChannel = [](int32_t& current, int32_t step, uint8_t low, uint8_t high) {
            current += step;
            if (current < low)
                current = low;
            else if (current > high)
                current = high;
        };
        stepChannel(currentR, stepR, lowR, highR);
        stepChannel(currentG, stepG, lowG, highG);
        stepChannel(currentB, stepB, lowB, highB);
        currentColour = Pack(currentR, currentG, currentB);
        // Assumes the low limit was reached. If the current colour is brighter than the low one,
        // the high limit is tested instead, so between the two limits the result is false and the
        // count stays.
        bool bAtLimit = true;
        COLORREF reached = colourLow;
        COLORREF other = colourHigh;
        if (Luminance(colourLow) < Luminance(currentColour)) {
            bAtLimit = Luminance(colourHigh) <= Luminance(currentColour);
            reached = colourHigh;
            other = colourLow;
        }
        if (bAtLimit) {
            // One leg is done. Mode 1 jumps to the opposite colour, mode 0 rests at the limit
            // reached, and other modes turn the steps round and travel back.
            --count;
            if (mode == 1) {
                currentColour = other;
            } else {
                currentColour = reached;
                if (mode != 0) {
                    stepR = -stepR;
                    stepG = -stepG;
                    stepB = -stepB;
                }
            }
        }
        // The view and the display mode are given the same colour; the destructor resets the same
        // two.
        viewport->lightingOverride = currentColour;
        if (displayMode != nullptr)
            displayMode->m_tintColor = currentColour;
    }
    // Reverse clears endTime, so this fires once. It also sets count to 1, which keeps the removal
    // test below from passing in the same tick.
    if (endTime != 0 && GameTime() >= endTime)
        Reverse();
    // Ends a tint that has finished its legs and is back at the light found. Mode 2 does not end
    // here; it needs an end time, after which Reverse puts it in mode 0.
    if (endTime == 0 && count == 0 && mode != 2 && currentColour == initialLight) {
        state = 1;
        RemoveFromArea();
    }
}

// Turns the tint into one last mode 0 leg from the present colour to the light found. Update then
// carries it out, and removes the tint on arrival.
void CGameScreenTint::Reverse()
{
    using namespace screenobjects;
    const COLORREF light = initialLight;
    const COLORREF current = currentColour;
    // The darker of the two becomes the low limit, because Update tells the limits apart by
    // luminance.
    if (Luminance(light) < Luminance(current)) {
        SetLow(light);
        SetHigh(current);
    } else {
        SetLow(current);
        SetHigh(light);
    }
    // Keeps the size of the step and sets its sign per channel. Going from 100 to 40 with step 7
    // uses -7 and reaches 44, and the next step to 37 is clamped to 40.
    auto toward = [](int32_t step, uint8_t from, uint8_t to) { return from < to ? Magnitude(step) : -Magnitude(step); };
    stepR = toward(stepR, Channel(current, 0), Channel(light, 0));
    stepG = toward(stepG, Channel(current, 1), Channel(light, 1));
    stepB = toward(stepB, Channel(current, 2), Channel(light, 2));
    mode = 0;
    endTime = 0;
    count = 1;
    m_updateMask = 0;
}

// ---- Brightness and gamma pulses ----------------------------------------------------

CGameScreenValuePulse::CGameScreenValuePulse(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue,
                                             uint8_t low, uint8_t high, int8_t nStep, uint32_t nEndTime,
                                             int32_t nStored)
    : CGameScreenColour(area, nMode, nCount, nEndTime), lowLimit(low), highLimit(high), step(nStep),
      value(startValue), storedValue(nStored)
{
}

// Moves the value by one step and writes it to the field that Driven names. Each limit passed uses
// up one count, and the pulse ends when none are left.
void CGameScreenValuePulse::Update()
{
    using namespace screenobjects;
    if (count != 0) {
        value += step;
        // Passing a limit, not merely reaching it, ends a leg. In mode 1 the value jumps to the
        // other limit; in other modes it stops at this one and turns round.
        if (value < lowLimit) {
            --count;
            if (mode == 1) {
                value = highLimit;
            } else {
                value = lowLimit;
                step = static_cast<int8_t>(-step);
            }
        }
        // With limits 10 and 20 and step 4, a value of 18 goes to 22: mode 1 continues from 10,
        // other modes from 20 with step -4.
        if (value > highLimit) {
            --count;
            if (mode == 1) {
                value = lowLimit;
            } else {
                value = highLimit;
                step = static_cast<int8_t>(-step);
            }
        }
        if (displayMode != nullptr)
            Driven(*displayMode) = static_cast<BYTE>(value & 0xFF);
        // The tile marks and the interface are invalidated after each new value, since both were
        // prepared under the previous one.
        if (viewport->vramPool != nullptr)
            viewport->vramPool->ClearTileMarks();
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            if (CUIManager* pManager = pWorld->GetUIManager())
                pManager->InvalidateAll();
    }
    // When the time is up the pulse is only sent back. The else keeps it from being removed in the
    // same tick, so the return leg runs first.
    if (endTime != 0 && GameTime() >= endTime) {
        Reverse();
    } else if (endTime == 0 && count == 0) {
        // A mode 2 pulse that stopped at a limit other than the value found gets one more leg, and
        // is asked again after it.
        if (mode == 2 && value != foundValue)
            count = 1;
        else
            RemoveFromArea();
    }
}

// Sets up one mode 0 leg from the present value to the one found. The two become the limits and
// the step gets the matching sign: from 30 back to 10 with step 4 it runs at -4 until it passes
// 10, and is then set to exactly 10.
void CGameScreenValuePulse::Reverse()
{
    const auto magnitude = static_cast<int8_t>(step < 0 ? -step : step);
    if (foundValue < value) {
        lowLimit = foundValue;
        highLimit = static_cast<uint8_t>(value);
        step = static_cast<int8_t>(-magnitude);
    } else {
        lowLimit = static_cast<uint8_t>(value);
        highLimit = foundValue;
        step = magnitude;
    }
    mode = 0;
    endTime = 0;
    count = 1;
    m_updateMask = 0;
}

CGameScreenBrightnessPulse::CGameScreenBrightnessPulse(CGameArea* area, uint8_t nMode, int32_t nCount,
                                                       uint8_t startValue, uint8_t low, uint8_t high, int8_t nStep,
                                                       const CResourceName& soundName, uint8_t frequency,
                                                       uint8_t volume, uint32_t nEndTime, int32_t nStored)
    : CGameScreenValuePulse(area, nMode, nCount, startValue, low, high, nStep, nEndTime, nStored)
{
    // Read here and not in the base constructor, because a virtual call made there would not reach
    // this class's Driven. It must also come before the first Update overwrites the field. Without
    // a display mode it is 0.
    foundValue = displayMode != nullptr ? Driven(*displayMode) : 0;
    m_started = Start(area, soundName, frequency, volume);
}

// Returns a running pulse, which removes itself, or null without an area or when registration
// fails.
CGameScreenBrightnessPulse* CGameScreenBrightnessPulse::Create(CGameArea* area, uint8_t nMode, int32_t nCount,
                                                               uint8_t startValue, uint8_t low, uint8_t high,
                                                               int8_t nStep, const CResourceName& soundName,
                                                               uint8_t frequency, uint8_t volume, uint32_t nEndTime,
                                                               int32_t nStored)
{
    if (area == nullptr)
        return nullptr;
    auto* pPulse = new CGameScreenBrightnessPulse(area, nMode, nCount, startValue, low, high, nStep, soundName,
                                                  frequency, volume, nEndTime, nStored);
    if (!pPulse->m_started) {
        delete pPulse;
        return nullptr;
    }
    return pPulse;
}

// Names the display field this pulse works on. It is a reference, so the constructor can read the
// found value through it and the base Update can write the new one.
BYTE& CGameScreenBrightnessPulse::Driven(CDisplayMode& displayMode)
{
    return displayMode.m_brightnessCorrection;
}

CGameScreenPulse::CGameScreenPulse(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue, uint8_t low,
                                   uint8_t high, int8_t nStep, const CResourceName& soundName, uint8_t frequency,
                                   uint8_t volume, uint32_t nEndTime, int32_t nStored)
    : CGameScreenValuePulse(area, nMode, nCount, startValue, low, high, nStep, nEndTime, nStored)
{
    // The found gamma value is the target of Reverse, so it is taken before the pulse can change
    // it.
    foundValue = displayMode != nullptr ? Driven(*displayMode) : 0;
    m_started = Start(area, soundName, frequency, volume);
}

// Same contract as the brightness pulse: null on failure, otherwise an object that the caller must
// not delete.
CGameScreenPulse* CGameScreenPulse::Create(CGameArea* area, uint8_t nMode, int32_t nCount, uint8_t startValue,
                                           uint8_t low, uint8_t high, int8_t nStep, const CResourceName& soundName,
                                           uint8_t frequency, uint8_t volume, uint32_t nEndTime, int32_t nStored)
{
    if (area == nullptr)
        return nullptr;
    auto* pPulse = new CGameScreenPulse(area, nMode, nCount, startValue, low, high, nStep, soundName, frequency,
                                        volume, nEndTime, nStored);
    if (!pPulse->m_started) {
        delete pPulse;
        return nullptr;
    }
    return pPulse;
}

// This field is what sets the pulse apart from the brightness one; the stepping is shared in the
// base class.
BYTE& CGameScreenPulse::Driven(CDisplayMode& displayMode)
{
    return displayMode.m_gammaCorrection;
}

// ---- Flash --------------------------------------------------------------------------

CGameScreenFlash::CGameScreenFlash(uint8_t red, uint8_t green, uint8_t blue, uint8_t listType,
                                   const CResourceName& soundName, uint8_t frequency, uint8_t volume)
{
    using namespace screenobjects;
    m_updateMask = 0;
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    // Points into the visible area's viewport and is not a copy, so the fill follows later changes
    // of the rectangle, and the area must outlive the flash.
    viewRect = &pArea->viewport.viewRect;
    // Builds the colour in the display's pixel format: each channel drops the bits the format
    // lacks, then moves to its place. With a loss of 3 and a position of 11, red 255 becomes 31
    // and then 0xF800. Without a display mode the default stays.
    if (const CDisplayMode* pMode = CurrentDisplayMode())
        fillColour = ((static_cast<DWORD>(red) >> pMode->m_redLoss) << pMode->m_redPosition) |
                                  ((static_cast<DWORD>(green) >> pMode->m_greenLoss) << pMode->m_greenPosition) |
                                  ((static_cast<DWORD>(blue) >> pMode->m_blueLoss) << pMode->m_bluePosition);
    if (PrepareSound(sound, soundName, frequency, volume)) {
        sound.SetRange(kFlashSoundRange);
        sound.Play(FALSE);
    }
    // If registration fails, m_started stays unset and Create deletes the flash, which has not
    // entered the area.
    if (!Register(this))
        return;
    int32_t vx = 0;
    int32_t vy = 0;
    pArea->viewport.GetViewPosition(vx, vy);
    AddToArea(pArea, POINT{vx, vy}, 0, listType);
    m_started = true;
}

// Works on the area now visible, so it takes none; without a visible area the answer is null.
CGameScreenFlash* CGameScreenFlash::Create(uint8_t red, uint8_t green, uint8_t blue, uint8_t listType,
                                           const CResourceName& soundName, uint8_t frequency, uint8_t volume)
{
    auto* pFlash = new CGameScreenFlash(red, green, blue, listType, soundName, frequency, volume);
    if (!pFlash->m_started) {
        delete pFlash;
        return nullptr;
    }
    return pFlash;
}

void CGameScreenFlash::Update()
{
    // Waits until Render has had its turn, so the flash lasts for one draw, however many ticks
    // pass before it. Removal happens here and not in Render, which runs inside the area's draw.
    if (drawn == 0)
        return;
    CGameObject::RemoveFromArea();
    screenobjects::UnregisterAndDelete(this);
}

// The fill is repeated while the display mode finds its surfaces lost and
// restores them, a bounded number of times.
void CGameScreenFlash::Render(CGameArea* /*area*/, CDisplayMode* mode, int32_t surface)
{
    // The early return leaves drawn unset, so a flash that lacks its display mode or view
    // rectangle stays and tries again at the next draw.
    if (drawn != 0 || mode == nullptr || viewRect == nullptr || g_pDravek == nullptr)
        return;
    LPDIRECTDRAWSURFACE pSurface = mode->GetSurface(surface);
    if (pSurface != nullptr) {
        DDBLTFX fillEffects = {};
        // DirectDraw requires the structure's size to be filled in before the call.
        fillEffects.dwSize = sizeof(fillEffects);
        fillEffects.dwFillColor = fillColour;
        CSoftwareBlitter& blitter = g_pDravek->m_display.m_softwareBlitter;
        for (int32_t i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
            const HRESULT hr =
                blitter.Blt(pSurface, viewRect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fillEffects);
            if (mode->CheckSurfaceLost(hr))
                break;
        }
    }
    // Set even when there was no surface or the repeats ran out, so the next Update removes the
    // flash in any case.
    drawn = 1;
}
