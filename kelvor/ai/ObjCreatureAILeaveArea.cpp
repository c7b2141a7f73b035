// The leave-area action: one party character goes to a named area and point
// on its own, without the party's formation, story cases or auto-save. The
// world screen's respawn sends the first character with a plain action and
// every other character with the follower mark; a follower waits until the
// first one has arrived and then moves without a loading screen.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "game/LoadingScreen.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSelectionGroup.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cctype>
#include <cstdlib>

namespace leavearea {

constexpr int16_t kRunning = 0;
constexpr int16_t kDone = -1;
constexpr int16_t kFailed = -2;

// The follower mark of the respawn's second action (int3).
constexpr int32_t kFollowerMark = 1234567;

// Replies of the message layer's area-transition request.
constexpr uint8_t kReplyRefused = 0;
constexpr uint8_t kReplyMoved = 1;
constexpr uint8_t kReplyAsking = 2;
constexpr uint8_t kReplyPopupOpen = 4;

// The loading screen's work: the area load and the save of the area left
// behind, or that save alone.
constexpr DWORD kLoadAndSaveWork = 28000000;
constexpr DWORD kSaveOnlyWork = 3000000;
constexpr DWORD kLoadingScreenKind = 6;
constexpr DWORD kOpeningWaitMs = 25;
constexpr DWORD kClosingWaitMs = 50;

// The picture of a named loading screen, and the number of random ones.
constexpr BYTE kNamedPicture = 5;
constexpr int kRandomPictures = 5;

constexpr uint16_t kAreaResourceType = 1010;
// The area's flags word in its header (file offset 20); bit 0: never saved.
constexpr uint32_t kAreaFlagsOffset = 20 - 8;
constexpr uint8_t kAreaNeverSaved = 0x01;

// A designator names a block of 640 x 480 pixels by column letter and row
// digit; the point is the block's centre.
constexpr int32_t kBlockWidth = 640;
constexpr int32_t kBlockHeight = 480;

// The light of an area that shows no fade.
constexpr COLORREF kNoFade = 0xFFFFFF;

BOOL InSession()
{
    return IsLayerSessionOpen();
}

BOOL MayWriteAreas()
{
    return !InSession() || LayerNetwork().IsHost();
}

// The own hold of the tick thread on the creature.
void GiveUpHold(int32_t nId)
{
    g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
}

BOOL RetakeHold(CGameSprite& self)
{
    CGameObject* pObject = nullptr;
    const BYTE nResult = g_pObjectRegistry->GetDenyWait(self.GetId(), CGameObjectRegistry::kGameThread, &pObject,
                                                         INFINITE);
    return nResult == CGameObjectRegistry::kDone && pObject == &self;
}

// The tick thread waits while the drawing side has a frame due or in hand;
// without a running engine nobody draws, and nothing is waited for.
void WaitForDrawing(DWORD nSleepMs)
{
    loadingscreen::WaitForFrame(nSleepMs, FALSE);
}

void OpenLoadingScreen(DWORD nTotal)
{
    loadingscreen::Open(kLoadingScreenKind, static_cast<DWORD>(-1), nTotal);
}

// The bar is shown full on one more frame before the screen closes.
void FillAndCloseLoadingScreen()
{
    loadingscreen::FillAndClose(kClosingWaitMs, FALSE);
}

// The sound of the old area stops for the move, and the visible area's
// sound takes over afterwards.
void SilenceAreaSounds()
{
    g_pDravek->m_audioMixer.SetCurrentArea(CAudioMixer::NoAreaMarker());
    g_pDravek->m_audioMixer.UpdatePlayingSounds();
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_weather.RefreshSounds(TRUE);
    g_pDravek->RestartSound();
}

void ResumeAreaSounds(CGameArea* pArea)
{
    g_pDravek->m_audioMixer.SetCurrentArea(pArea);
    g_pDravek->m_audioMixer.UpdatePlayingSounds();
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_weather.RefreshSounds(FALSE);
}

// On a session's client the area map gives way to the world screen.
void LeaveAreaMapScreen()
{
    CEngineScreen* pCurrent = g_pDravek->GetCurrentScreen();
    if (pCurrent != nullptr && pCurrent == reinterpret_cast<CEngineScreen*>(g_pKelvorDravek->m_pScreenMap) &&
        WorldScreen() != nullptr)
        pCurrent->SelectScreen(WorldScreen());
}

BOOL IsAreaSaveable(const CGameArea& area)
{
    return (area.header[kAreaFlagsOffset] & kAreaNeverSaved) == 0 && area.imageStored == 0;
}

// Writes the area's saved-game image into the temporary save folder;
// the resource object it took is the caller's to release.
void WriteAreaLeftBehind(CVtxGame& game, CGameArea& area, CResource*& pResource)
{
    uint8_t* pImage = nullptr;
    uint32_t nSize = 0;
    area.Marshal(&pImage, &nSize, 1);
    if (pImage == nullptr)
        return;
    pResource = g_pDravek->m_dimm.GetResourceObject(area.resourceName, kAreaResourceType);
    if (pResource != nullptr) {
        pResource->Request();
        pResource->WriteToFolder(game.m_temporaryFolder, pImage, nSize);
    }
    area.imageStored = 1;
    area.imageStoredTime = game.m_clock.m_gameTime;
    delete[] pImage;
}

void ReleaseAreaResource(CResource* pResource)
{
    if (pResource == nullptr)
        return;
    pResource->CancelRequest();
    g_pDravek->m_dimm.ReleaseResourceObject(pResource);
}

// The point of a designator text: a column letter and a row digit name the
// centre of a 640 x 480 block (kept inside the area); two letters name a
// side or the middle, the first letter vertically (U, M, L) and the second
// horizontally (L, M, R); anything else gives the top-left corner.
POINT DesignatedPoint(const CString& sDesignator, int32_t nWidth, int32_t nHeight)
{
    if (sDesignator.GetLength() < 2)
        return {0, 0};
    CString s = sDesignator;
    s.MakeUpper();
    const unsigned char c0 = static_cast<unsigned char>(s[0]);
    const unsigned char c1 = static_cast<unsigned char>(s[1]);
    POINT pt = {0, 0};
    if (std::isalpha(c0) && std::isdigit(c1)) {
        pt.x = (c0 - 'A') * kBlockWidth + kBlockWidth / 2;
        pt.y = (c1 - '0') * kBlockHeight + kBlockHeight / 2;
        if (pt.x > nWidth)
            pt.x = nWidth - 1;
        if (pt.y > nHeight)
            pt.y = nHeight - 1;
        return pt;
    }
    pt.y = c0 == 'L' ? nHeight - 1 : c0 == 'M' ? nHeight / 2 : 0;
    pt.x = c1 == 'M' ? nWidth / 2 : c1 == 'R' ? nWidth - 1 : 0;
    return pt;
}

// Where the creature is put down: a point beyond the area's size becomes
// its last pixel, a negative one comes from the designator.
POINT ArrivalPoint(POINT pt, const CString& sDesignator, int32_t nWidth, int32_t nHeight)
{
    if (pt.x >= nWidth || pt.y >= nHeight)
        return {nWidth - 1, nHeight - 1};
    if (pt.x < 0 || pt.y < 0)
        return DesignatedPoint(sDesignator, nWidth, nHeight);
    return pt;
}

// An area that is shown elsewhere hands its view rectangle to the world
// screen, and the creature's new area takes over the view around it.
void FollowIntoArea(CVtxGame& game, CGameArea& area, POINT at)
{
    CGameArea* pVisible = game.GetVisibleArea();
    if (pVisible == nullptr || pVisible == &area)
        return;
    const RECT& shown = pVisible->viewport.viewRect;
    const RECT& other = area.viewport.viewRect;
    if (shown.left != other.left || shown.top != other.top || shown.right != other.right ||
        shown.bottom != other.bottom) {
        if (CZvVtxScreenWorld* pWorld = WorldScreen()) {
            pWorld->m_wantedViewRect = shown;
            pWorld->m_viewRectTicks = 2;
        }
    }
    const int32_t nWidth = shown.right - shown.left;
    const int32_t nHeight = shown.bottom - shown.top;
    area.viewport.SetViewPosition(at.x - nWidth / 2, at.y - nHeight / 2, TRUE);
    game.UnselectAll();
}

// The creature keeps the selection when it changes area; one that stood in
// no area before counts as changing area.
BOOL ChangedArea(const CGameArea* pOld, const CGameArea& newArea)
{
    return pOld == nullptr || pOld->resourceName.GetString().CompareNoCase(newArea.resourceName.GetString()) != 0;
}

} // namespace leavearea

int16_t CGameSprite::LeaveArea()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return leavearea::kFailed;

    // The action is read once: the move below may clear the queue.
    const POINT requested = m_curAction.m_point;
    CString sTarget = m_curAction.m_string1;
    sTarget.MakeUpper();
    const CString sDesignator = m_curAction.m_string2;
    const int16_t nFacing = static_cast<int16_t>(m_curAction.m_int1);
    const BOOL bSessionAsk = m_curAction.m_int2 == 0;
    const BOOL bFollower = m_curAction.m_int3 == leavearea::kFollowerMark;

    if (bFollower && pGame->m_respawnPending)
        return leavearea::kRunning;
    const CResourceName picture(sDesignator);
    if (m_pArea != nullptr)
        m_pArea->SaveMusicPosition();
    if (!IsPartyCreature())
        return leavearea::kFailed;

    const int32_t nId = GetId();
    leavearea::GiveUpHold(nId);
    CGameMessageLayer& messageLayer = *g_pKelvorDravek->GetMessageLayer();
    if (leavearea::InSession() && bSessionAsk && pGame->GetLoadedArea(sTarget) == nullptr) {
        const uint8_t nReply =
            messageLayer.RequestAreaTransition(nId, requested.x, requested.y, nFacing, sTarget, picture.GetString());
        leavearea::RetakeHold(*this);
        if (nReply == leavearea::kReplyAsking || nReply == leavearea::kReplyPopupOpen)
            return leavearea::kRunning;
        if (nReply == leavearea::kReplyRefused)
            return leavearea::kFailed;
        if (nReply == leavearea::kReplyMoved)
            return leavearea::kDone;
        leavearea::GiveUpHold(nId);
    }
    CGameArea* pLoaded = pGame->GetLoadedArea(sTarget);
    if (pLoaded != nullptr && pLoaded->loaded == 0) {
        leavearea::RetakeHold(*this);
        return leavearea::kRunning;
    }

    messageLayer.ClearAreaTransitionRequest();
    if (leavearea::InSession())
        leavearea::LeaveAreaMapScreen();
    leavearea::SilenceAreaSounds();

    // A follower takes the area as loaded: the first character brought it.
    const BOOL bLoadNeeded = pLoaded == nullptr && !bFollower;
    if (!picture.IsEmpty()) {
        pGame->m_travelNumber = leavearea::kNamedPicture;
        pGame->m_travelArea = picture;
    } else {
        pGame->m_travelNumber = static_cast<uint8_t>(rand() % leavearea::kRandomPictures);
    }
    BOOL bScreenOpen = FALSE;
    if (bLoadNeeded) {
        leavearea::WaitForDrawing(leavearea::kOpeningWaitMs);
        leavearea::OpenLoadingScreen(leavearea::kLoadAndSaveWork);
        bScreenOpen = TRUE;
    }
    CGameArea* pNewArea = pGame->LoadArea(sTarget, leavearea::kNamedPicture, 0, static_cast<BYTE>(bLoadNeeded));

    const BOOL bHeld = leavearea::RetakeHold(*this);
    DK_ASSERT_MSG(bHeld, "traveller lost during the area load");
    if (!bHeld || pNewArea == nullptr) {
        if (bScreenOpen)
            loadingscreen::Close();
        return leavearea::kFailed;
    }

    const int32_t nWidth = pNewArea->viewport.worldWidth;
    const int32_t nHeight = pNewArea->viewport.worldHeight;
    const POINT arrival = leavearea::ArrivalPoint(requested, sDesignator, nWidth, nHeight);
    const POINT targetCell = {arrival.x / CSelectionGroup::CellWidth, arrival.y / CSelectionGroup::CellHeight};

    m_clearActionsOnRemove = FALSE;
    BOOL bSaved = FALSE;
    CResource* pAreaResource = nullptr;
    if (m_pArea != nullptr && leavearea::MayWriteAreas() && leavearea::IsAreaSaveable(*m_pArea)) {
        if (!bLoadNeeded && !bFollower) {
            leavearea::GiveUpHold(nId);
            leavearea::WaitForDrawing(leavearea::kOpeningWaitMs);
            leavearea::RetakeHold(*this);
            leavearea::OpenLoadingScreen(leavearea::kSaveOnlyWork);
            bScreenOpen = TRUE;
        }
        leavearea::WriteAreaLeftBehind(*pGame, *m_pArea, pAreaResource);
        bSaved = TRUE;
    }

    CGameArea* pOldArea = m_pArea;
    pGame->m_movingFlag = 1;
    if (m_pArea != nullptr)
        RemoveFromArea();
    // The queued actions survived the removal; later removals clear them
    // again.
    m_clearActionsOnRemove = TRUE;

    const POINT open = pNewArea->searchMap.GetNearestOpenSquare(targetCell.x, targetCell.y, GetTerrainTable(),
                                                                GetAnimation().GetPersonalSpace(), nFacing);
    const POINT at = {open.x * CSelectionGroup::CellWidth + CSelectionGroup::CellWidth / 2,
                      open.y * CSelectionGroup::CellHeight + CSelectionGroup::CellHeight / 2};
    m_insideTrigger = -1;
    AddToArea(pNewArea, at, 0, CGameArea::LIST_SORTED);
    pGame->m_movingFlag = 0;
    SetDirection(nFacing);

    leavearea::FollowIntoArea(*pGame, *pNewArea, at);
    if (leavearea::ChangedArea(pOldArea, *pNewArea))
        pGame->SelectCharacter(nId, 0);
    pGame->UpdateActionBarForSelection();
    if (m_pArea != nullptr || m_pos.x != -1 || m_pos.y != -1)
        g_pKelvorDravek->m_cMessageQueue.AddMessage(new CMessageUpdateCreature(this, nId, nId), 0);

    if (!bFollower && bSaved && bLoadNeeded) {
        leavearea::FillAndCloseLoadingScreen();
        bScreenOpen = FALSE;
    }
    if (pGame->m_respawnPending) {
        pGame->m_respawnPending = 0;
        pNewArea->viewport.lightingOverride = leavearea::kNoFade;
    }
    leavearea::ResumeAreaSounds(pGame->GetVisibleArea());
    if (bScreenOpen)
        loadingscreen::Close();
    leavearea::ReleaseAreaResource(pAreaResource);
    return leavearea::kDone;
}
