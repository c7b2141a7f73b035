#include "projectile/ZvGlobals.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/SoundObject.h"
#include "ui/VtxCursor.h"
#include "script/CAIObjectType.h"

#include "Music.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

CSpellVisualMode* g_pSpellVisualMode = nullptr;

// The mode publishes itself and starts off. The tables hold whole degrees;
// the scaled ones give the vertical part of a circle on the playfield,
// whose vertical distances count 3/4 of horizontal ones.
CSpellVisualMode::CSpellVisualMode()
{
    // The degree factor is kept in this form, not as pi / 180.
    constexpr double kRadiansPerDegree = 0.017453292519444445;
    for (int d = 0; d < TABLE_SIZE; ++d) {
        const double r = d * kRadiansPerDegree;
        m_sineTable[d] = std::sin(r);
        m_scaledSineTable[d] = std::sin(r) * 3.0 / 4.0;
        m_cosineTable[d] = std::cos(r);
        m_scaledCosineTable[d] = std::cos(r) * 3.0 / 4.0;
    }
    g_pSpellVisualMode = this;
    Reset();
}

void CSpellVisualMode::Reset()
{
    m_modeValue = 0;
    m_ownerId = -1;
    m_activeFlag = 0;
    m_entryRedirectFlag = 0;
    activeTint = nullptr;
    // A pause the mode still holds is given back, or the music would stay
    // silent into the next game.
    if (m_musicPaused > 0)
        MusResume();
    m_musicPaused = 0;
    DeleteSavedActions();
}

CSpellVisualMode::~CSpellVisualMode()
{
    DeleteSavedActions();
    if (g_pSpellVisualMode == this)
        g_pSpellVisualMode = nullptr;
}

// The mode owns its records: a reset at game start drops them with their
// objects unrestored, but must not leak them.
void CSpellVisualMode::DeleteSavedActions()
{
    while (!m_savedActions.IsEmpty())
        delete m_savedActions.RemoveHead();
}

namespace spellvisualmode {

// Actions that keep running under the mode: the casts and two more that
// must not be cut off halfway.
bool KeepsRunning(int16_t id)
{
    switch (id) {
    case 31: case 95: case 113: case 114: case 160: case 181: case 191: case 192:
        return true;
    default:
        return false;
    }
}

constexpr int16_t kWaitAction = 63;
constexpr int32_t kWaitForever = 0x7FFFFFFF;
constexpr int16_t kResumeAction = 133;
constexpr int16_t kSequenceFrozen = 8;
constexpr uint32_t kFrozenBit = 0x80000000u;

bool IsLivingCreature(CGameObject* pObject)
{
    return pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
           (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0;
}

// Freezes one object that runs actions; the record keeps what it gives back.
void Freeze(CGameAIBase* pObject, CSavedActionRecord* pRecord, bool bLiving)
{
    const CScriptAction wait(kWaitAction, kWaitForever);
    if (KeepsRunning(pObject->m_curAction.m_id)) {
        pObject->GetNextAction(pRecord->m_action);
        pObject->AddAction(wait);
        pObject->AddAction(CScriptAction(kResumeAction, POINT{-1, -1}, 0, -1));
        return;
    }
    pRecord->m_action = pObject->m_curAction;
    pObject->ClearQueuedActions();
    pObject->SetCurrentAction(wait);
    if (bLiving) {
        auto* pCreature = static_cast<CGameSprite*>(pObject);
        pCreature->SetSequence(kSequenceFrozen);
        pCreature->m_destination = {-1, -1};
    }
}

// Blanks one surface under the view, again while it was lost or still busy.
void FillBlack(CDisplayMode* pMode, int nSurface, const RECT& rect)
{
    LPDIRECTDRAWSURFACE pSurface = pMode->GetSurface(nSurface);
    if (pSurface == nullptr || g_pDravek == nullptr)
        return;
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    CSoftwareBlitter& blitter = g_pDravek->m_display.m_softwareBlitter;
    // Bounded, so that a surface that never comes back cannot hang the tick.
    for (int32_t i = 0; i < CDisplayMode::MaxSurfaceRepeats; ++i) {
        const HRESULT hr = blitter.Blt(pSurface, &rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        pMode->CheckSurfaceLost(hr);
        if (hr != DDERR_SURFACELOST && hr != DDERR_WASSTILLDRAWING)
            break;
    }
}

} // namespace spellvisualmode

void CSpellVisualMode::SetMode(CGameArea* area, int32_t value, int32_t pauseMusic, int32_t ownerId)
{
    using namespace spellvisualmode;
    CVtxGame* pGame = Game();
    if (value != 0)
        Enter(pGame, area, value, pauseMusic, ownerId);
    else
        Leave(pGame, area, ownerId);
}

void CSpellVisualMode::Enter(CVtxGame* pGame, CGameArea* area, int32_t value, int32_t pauseMusic, int32_t ownerId)
{
    using namespace spellvisualmode;
    if (pGame != nullptr && (pGame->cutSceneMode != 0 || pGame->m_gameMode == CVtxGame::kGameModeCutScene)) {
        m_ownerId = -1;
        return;
    }
    if (m_activeFlag != 0 || m_modeValue != 0 || m_ownerId >= 0 || area == nullptr)
        return;
    if (m_entryRedirectFlag != 0) {
        if (pGame != nullptr) {
            pGame->SetInteractionMode(2);
            pGame->targetKind = 20;
            pGame->m_inputResource = CResourceName();
        }
        return;
    }
    // The mode holds at most one of the music manager's counted pauses, so
    // that a leave without the pause option (a death) cannot pile them up.
    if (pauseMusic != 0 && m_musicPaused == 0) {
        m_musicPaused = 1;
        MusPause();
    }
    m_modeValue = value;
    m_activeFlag = 1;
    m_ownerId = ownerId;
    if (pGame != nullptr) {
        pGame->m_gameMode = 0;
        pGame->areaPointer = 4;
    }
    area->edgeScrollState = 0;
    area->cursorFlags &= ~1u;
    if (CVtxCursor* pCursor = Cursor())
        pCursor->SetCursor(0, 0, -1);
    if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
        pWorld->ClosePopupPanel();
        pWorld->EnableMainPanels(FALSE);
    }

    CPtrList ids;
    area->GetAllObjectIds(ids);
    if (g_pObjectRegistry == nullptr)
        return;
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        const bool bLiving = IsLivingCreature(pObject);
        if (!bLiving && (pObject->GetObjectType() & 1) == 0) {
            g_pObjectRegistry->ReleaseShareFast(id);
            continue;
        }
        auto* pRecord = new CSavedActionRecord;
        pRecord->m_objectId = id;
        auto* pActor = static_cast<CGameAIBase*>(pObject);
        if (bLiving) {
            auto* pCreature = static_cast<CGameSprite*>(pObject);
            pRecord->m_savedFlags = static_cast<int32_t>(pActor->m_flags);
            pRecord->m_hasFlags = 1;
            pCreature->ClearPath();
            pCreature->CancelPathSearch();
            pActor->m_flags |= kFrozenBit;
        }
        Freeze(pActor, pRecord, bLiving);
        m_savedActions.AddTail(pRecord);
        g_pObjectRegistry->ReleaseShareFast(id);
    }
}

void CSpellVisualMode::Leave(CVtxGame* pGame, CGameArea* area, int32_t ownerId)
{
    using namespace spellvisualmode;
    if (m_activeFlag == 0 || m_modeValue == 0)
        return;
    if (m_ownerId != -1 && m_ownerId != ownerId)
        return;
    // The pause the mode holds is given back by every leave that ends it,
    // with the pause option or not: a death leaves without it, and the music
    // would otherwise stay silent until a new or loaded game.
    if (m_musicPaused > 0) {
        m_musicPaused = 0;
        MusResume();
    }
    m_modeValue = 0;
    m_activeFlag = 0;
    m_ownerId = -1;
    if (pGame != nullptr)
        pGame->m_gameMode = -1;
    if (area != nullptr) {
        area->edgeScrollState = 0;
        area->cursorFlags &= ~1u;
    }
    if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
        pWorld->EnableMainPanels(TRUE);
        // Portraits and menu buttons exist only once the screen's layout
        // has been loaded.
        CUIManager* pManager = pWorld->GetUIManager();
        if (pManager != nullptr && pManager->GetPanel(0) != nullptr && pManager->GetPanel(1) != nullptr &&
            pManager->GetPanel(2) != nullptr) {
            pWorld->RefreshPortraits(1, 0);
            pWorld->RefreshMenuButtons();
        }
        if (pManager != nullptr)
            pManager->InvalidateAll();
    }
    while (!m_savedActions.IsEmpty()) {
        CSavedActionRecord* pRecord = m_savedActions.RemoveHead();
        CGameObject* pObject = nullptr;
        const int32_t id = pRecord->m_objectId;
        if (g_pObjectRegistry != nullptr && g_pObjectRegistry->GetShareFast(id, &pObject) == CGameObjectRegistry::kDone) {
            auto* pActor = static_cast<CGameAIBase*>(pObject);
            const bool bCreature = pObject->GetObjectType() == CGameObject::TYPE_CREATURE;
            if (bCreature && pRecord->m_hasFlags != 0)
                pActor->m_flags = static_cast<uint32_t>(pRecord->m_savedFlags);
            if (bCreature ? IsLivingCreature(pObject) : (pObject->GetObjectType() & 1) != 0) {
                pActor->ClearQueuedActions();
                pActor->SetCurrentAction(pRecord->m_action);
            }
            g_pObjectRegistry->ReleaseShareFast(id);
        }
        delete pRecord;
    }
}

void CSpellVisualMode::PlaySoundAt(const CResourceName& name, CGameArea* area, int32_t x, int32_t y, int32_t z,
                                   int32_t looping, int32_t channel, int32_t range)
{
    CSoundObject sound(name, range, channel, looping, 0x7FFFFFFF);
    if (looping == 0)
        sound.SetFireAndForget(TRUE);
    sound.SetChannel(channel, area);
    sound.SetArea(area);
    if (x != 0 && y != 0 && z != 0)
        sound.PlayAt(x, y, z, FALSE);
    else
        sound.Play(FALSE);
}

void CSpellVisualMode::ClearViewport(CVantorix* viewport)
{
    using namespace spellvisualmode;
    if (viewport == nullptr)
        return;
    viewport->SetViewRect(RECT{0, 0, 640, 480});
    CDisplayMode* pMode = CurrentDisplayMode();
    if (pMode != nullptr) {
        const RECT rect = viewport->viewRect;
        FillBlack(pMode, 0, rect);
        if (pMode->GetSurfaceCount() > 1)
            FillBlack(pMode, 1, rect);
    }
    viewport->SetViewRect(RECT{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
}

int32_t CSpellVisualMode::DrawLightning(CDisplayMode* mode, CVantorix* viewport, int32_t surface, const RECT& clip,
                                        int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t widthStart,
                                        int32_t widthEnd, int32_t widthStep, const DWORD* colours,
                                        int32_t colourCount, int32_t repeat)
{
    DK_ASSERT(widthStart >= widthEnd);
    DK_ASSERT(widthStep >= 0);
    DK_ASSERT(colours != nullptr);
    POINT* pPoints = nullptr;
    const int32_t nPoints = viewport->MakeJaggedLine(&pPoints, x1, y1, x2, y2);
    int32_t index = 0;
    int32_t drawn = 0;
    for (int32_t width = widthStart; width >= widthEnd; width -= widthStep) {
        DK_ASSERT(index < colourCount);
        mode->DrawPolyline(surface, clip, pPoints, nPoints, colours[index], width);
        if (repeat > 0 && ++drawn % repeat == 0)
            ++index;
        // A zero step draws the one width once rather than for ever.
        if (widthStep == 0)
            break;
    }
    delete[] pPoints;
    return 1;
}

int32_t CSpellVisualMode::DrawLightningRamp(CDisplayMode* mode, CVantorix* viewport, int32_t surface,
                                            const RECT& clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                            int32_t widthStart, int32_t widthEnd, int32_t widthStep,
                                            DWORD startColour, DWORD maximum, DWORD increment, int32_t /*repeat*/)
{
    DK_ASSERT(widthStart >= widthEnd);
    DK_ASSERT(widthStep >= 0);
    POINT* pPoints = nullptr;
    const int32_t nPoints = viewport->MakeJaggedLine(&pPoints, x1, y1, x2, y2);
    DWORD colour = startColour;
    for (int32_t width = widthStart; width >= widthEnd; width -= widthStep) {
        mode->DrawPolyline(surface, clip, pPoints, nPoints, colour, width);
        if (maximum >= increment && colour <= maximum - increment)
            colour += increment;
        if (widthStep == 0)
            break;
    }
    delete[] pPoints;
    return 1;
}

int32_t GetCompanionIndex(const CString& name)
{
    for (int32_t i = 0; i < 8; ++i)
        if (name.CompareNoCase(COMPANION_SCRIPT_NAMES[i]) == 0)
            return i;
    return -1;
}

namespace zvglobals {

// The companion index of the script name of an object held with a deny
// hold for the game tick; -1 when it cannot be taken.
int32_t CompanionIndexOfHeld(int32_t id)
{
    if (g_pObjectRegistry == nullptr || id == -1)
        return -1;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return -1;
    const int32_t nIndex =
        pObject->GetObjectType() & 1 ? GetCompanionIndex(CString(static_cast<CGameAIBase*>(pObject)->GetScriptName()))
                                     : -1;
    g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    return nIndex;
}

// A creature not marked dead.
bool IsAlive(CGameObject* pObject)
{
    return pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
           (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags & CComputedStats::STATE_DEAD) == 0;
}

// The living character of the id fits the selector (taken on the fast
// path; false when it cannot be).
bool IsLivingMatch(int32_t id, const CAIObjectType& selector)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return false;
    const bool bMatch = pObject->GetAIType().MatchSelector(selector, FALSE, FALSE) && IsAlive(pObject);
    g_pObjectRegistry->ReleaseShareFast(id);
    return bMatch;
}

// Whether the object's area is one of the names; false for a null object
// or one in no area.
bool StandsInOneOf(CGameObject* pObject, std::initializer_list<const char*> areas)
{
    if (pObject == nullptr || pObject->GetArea() == nullptr)
        return false;
    const CResourceName& area = pObject->GetArea()->resourceName;
    for (const char* szArea : areas)
        if (area == szArea)
            return true;
    return false;
}

// Stands in the group and is not spared: anything but a creature is never
// spared; a creature is when it carries the group's item.
BOOL IsInGroupUnspared(CGameObject* pObject, std::initializer_list<const char*> areas, const char* ward)
{
    if (!StandsInOneOf(pObject, areas))
        return FALSE;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE)
        return TRUE;
    return static_cast<CGameSprite*>(pObject)->FindItemSlot(CResourceName(ward), 0) < 0 ? TRUE : FALSE;
}

} // namespace zvglobals

int32_t GetCompanionIndexById(int32_t id)
{
    return zvglobals::CompanionIndexOfHeld(id);
}

// Empty slots and slots past the party count are skipped.
BOOL IsCompanionInParty(int32_t index)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    for (int16_t slot = 0; slot < 6; ++slot) {
        const int32_t id = slot < pGame->m_partyCount ? pGame->m_partyIds[slot] : -1;
        if (id != -1 && zvglobals::CompanionIndexOfHeld(id) == index)
            return TRUE;
    }
    return FALSE;
}

// A selector naming a party member answers for that member alone; one
// naming anybody else is looked for among the waiting characters only.
BOOL IsLivingPartyMember(const CAIObjectType& selector)
{
    using namespace zvglobals;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return FALSE;
    const int32_t nNamed = selector.m_instanceId;
    if (nNamed != -1 && pGame->GetCharacterIndex(nNamed) != -1) {
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(nNamed, &pObject) != CGameObjectRegistry::kDone)
            return FALSE;
        const bool bAlive = IsAlive(pObject);
        g_pObjectRegistry->ReleaseShareFast(nNamed);
        return bAlive ? TRUE : FALSE;
    }
    if (nNamed == -1) {
        for (int16_t i = 0; i < pGame->m_partyCount; ++i)
            if (IsLivingMatch(pGame->m_partyIds[i], selector))
                return TRUE;
    }
    for (INT_PTR i = 0; i < pGame->waitingList.GetSize(); ++i)
        if (IsLivingMatch(static_cast<int32_t>(pGame->waitingList[i]), selector))
            return TRUE;
    return FALSE;
}

BOOL IsAreaGroupAr0201(CResourceName areaName)
{
    for (const char* szArea : {"AR0201", "AR0202", "AR0203"})
        if (areaName == szArea)
            return TRUE;
    return FALSE;
}

BOOL IsAreaGroupAr0900(CGameObject* pObject)
{
    return zvglobals::IsInGroupUnspared(pObject, {"AR0900", "AR0901", "AR0902", "AR0904", "AR3015", "AR3016"},
                                        story::kAr0900Ward);
}

BOOL IsAreaGroupAr1000(CGameObject* pObject)
{
    return zvglobals::IsInGroupUnspared(pObject, {"AR1000", "AR1001"}, story::kAr1000Ward);
}

BOOL IsAreaGroupAr1200(CGameObject* pObject)
{
    return zvglobals::IsInGroupUnspared(pObject, {"AR1200", "AR1201", "AR1202", "AR1203", "AR1204"},
                                        story::kAr1200Ward);
}

// The hit triggers go out from the source: "hit by" (32) and "attacked
// by" (2), each carrying the source's selector. Nothing in a cut scene, and
// nothing when the source cannot be taken.
void CSpellVisualMode::SendSourceTriggers(int32_t sourceId, int32_t targetId, int32_t /*unused*/)
{
    constexpr int16_t kTriggerHitBy = 32;
    constexpr int16_t kTriggerAttackedBy = 2;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr || pGame->cutSceneMode != 0 ||
        pGame->m_gameMode == CVtxGame::kGameModeCutScene)
        return;
    CGameObject* pSource = nullptr;
    if (g_pObjectRegistry->GetShareFast(sourceId, &pSource) != CGameObjectRegistry::kDone)
        return;
    for (int16_t nTrigger : {kTriggerHitBy, kTriggerAttackedBy})
        PostGameMessage(new CMessageAddTrigger(CScriptTrigger(nTrigger, pSource->GetAIType(), 0), sourceId, targetId));
    g_pObjectRegistry->ReleaseShareFast(sourceId);
}

// The flash goes to the front of the visible area; null when it did not
// start.
CGameScreenFlash* CSpellVisualMode::MakeScreenFlash(int32_t /*unused*/, uint8_t r, uint8_t g, uint8_t b)
{
    return CGameScreenFlash::Create(r, g, b, CGameObject::LIST_FRONT, CResourceName(), 0, 100);
}

// Two decimal numbers separated by a full stop or a comma, optionally in
// square brackets; the trimmed text is at least five characters long.
POINT CSpellVisualMode::ParsePoint(const char* text)
{
    const POINT none = {-1, -1};
    if (text == nullptr)
        return none;
    CString sText(text);
    sText.TrimLeft();
    sText.TrimRight();
    if (sText.GetLength() <= 4)
        return none;
    if (sText[0] == '[')
        sText = sText.Mid(1);
    if (!sText.IsEmpty() && sText[sText.GetLength() - 1] == ']')
        sText = sText.Left(sText.GetLength() - 1);
    int nSeparator = -1;
    for (int i = 0; i < sText.GetLength(); ++i)
        if (sText[i] == '.' || sText[i] == ',') {
            nSeparator = i;
            break;
        }
    if (nSeparator <= 0 || nSeparator >= sText.GetLength() - 1)
        return none;
    // The leading number, 0 when there is none; clamped rather than
    // overflowing on a long run of digits.
    const auto leading = [](const CString& sNumber) -> LONG {
        const long long value = std::strtoll(static_cast<const char*>(sNumber), nullptr, 10);
        return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    };
    return POINT{leading(sText.Left(nSeparator)), leading(sText.Mid(nSeparator + 1))};
}
