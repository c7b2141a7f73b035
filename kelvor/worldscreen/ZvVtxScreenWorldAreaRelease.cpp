// Area release: a vacant area is written into the working save folder and
// freed; in a network session the host first asks the other machines.
#include "worldscreen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "ui/VtxCursor.h"
#include "frame/DkAssert.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "menuscreens/VtxScreenChapter.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"
#include "crt/Crt.h"
#include "resource/DkDimm.h"
#include "ui/DkUI.h"
#include "ui/controls/TextEntry.h"


namespace worldrelease {

constexpr uint16_t kAreaType = 1010;
// The area's flag word in its header; bit 0: never written.
constexpr uint32_t kAreaFlagsOffset = 20 - 8;
constexpr uint8_t kDoNotSave = 0x01;
// An area written by the network steps less than this long ago is not
// written again.
constexpr uint32_t kRewriteTicks = 45;
constexpr int32_t kSlotCount = CVtxGame::kAreaSlotCount;

enum class Written { Yes, Skipped, Failed };

bool InSession()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

bool IsSessionClient()
{
    return InSession() && !g_pKelvorDravek->m_network.IsHost();
}

CGameMessageLayer* Layer()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->GetMessageLayer() : nullptr;
}

// The area's image into the working save folder, unless a rule says it
// need not be written (a session client, the area's own flag, a fresh
// write) or there is nothing to write.
Written WriteAreaImage(CVtxGame& game, CGameArea& area)
{
    if (IsSessionClient() || (area.header[kAreaFlagsOffset] & kDoNotSave) != 0)
        return Written::Skipped;
    if (area.imageStored != 0 && game.m_clock.m_gameTime < area.imageStoredTime + kRewriteTicks)
        return Written::Skipped;
    uint8_t* pImage = nullptr;
    uint32_t nSize = 0;
    area.Marshal(&pImage, &nSize, 0);
    if (pImage == nullptr || nSize == 0) {
        delete[] pImage;
        return Written::Skipped;
    }
    Written result = Written::Yes;
    if (CResource* pResource = g_pDravek->m_dimm.GetResourceObject(area.resourceName, kAreaType)) {
        pResource->Request();
        if (!pResource->WriteToFolder(game.m_temporaryFolder, pImage, nSize))
            result = Written::Failed;
        g_pDravek->m_dimm.ReleaseResourceObject(pResource);
    }
    delete[] pImage;
    return result;
}

// Each area's failure is logged once, until it is written.
void NoteWriteFailure(std::vector<CResourceName>& failures, const CResourceName& cName)
{
    for (const CResourceName& cFailed : failures)
        if (cFailed == cName)
            return;
    failures.push_back(cName);
    WriteToLogFileFormat(GetErrorFile(), "Area %s could not be written to the save folder; it stays loaded\n",
                         static_cast<LPCSTR>(cName.GetString()));
}

void ForgetWriteFailure(std::vector<CResourceName>& failures, const CResourceName& cName)
{
    for (auto it = failures.begin(); it != failures.end(); ++it)
        if (*it == cName) {
            failures.erase(it);
            return;
        }
}

// Nobody of the party is in it and it is not the protagonist's recorded area.
bool IsVacant(CVtxGame& game, CGameArea* pArea)
{
    return pArea != nullptr && pArea->partyCount == 0 && pArea != game.m_masterArea;
}

} // namespace worldrelease

// The drawing takes m_lock too: it never sees the area while it is written
// or leaves its slot. An area whose image cannot be written stays loaded in
// its slot, so that nothing of it is lost; the next release tries again.
void CZvVtxScreenWorld::ReleaseArea(CGameArea* pArea)
{
    using namespace worldrelease;
    DK_ASSERT(pArea != nullptr);
    CVtxGame* pGame = Game();
    if (pArea == nullptr || pGame == nullptr)
        return;
    BOOL bFound = FALSE;
    {
        CSingleLock lock(&m_lock, TRUE);
        pArea->RefreshObjectLists();
        if (WriteAreaImage(*pGame, *pArea) == Written::Failed) {
            NoteWriteFailure(m_unwrittenAreas, pArea->resourceName);
            return;
        }
        ForgetWriteFailure(m_unwrittenAreas, pArea->resourceName);
        for (CGameArea*& pSlot : pGame->m_areaSlots)
            if (pSlot == pArea) {
                pSlot = nullptr;
                bFound = TRUE;
            }
    }
    if (bFound)
        delete pArea;
}

// The host of a session asks the other machines about one vacant area at a
// time and releases it when every one of them can let it go.
void CZvVtxScreenWorld::QueryVacantAreas()
{
    using namespace worldrelease;
    CVtxGame* pGame = Game();
    CGameMessageLayer* pLayer = Layer();
    if (pGame == nullptr || pLayer == nullptr)
        return;
    if (pLayer->m_bAreaQueryActive == 0) {
        // Eleven slots from a random one on: the one before it waits for
        // another tick.
        const int32_t nStart = crt::rand() % kSlotCount;
        for (int32_t n = 0; n < kSlotCount - 1; ++n) {
            CGameArea* pArea = pGame->m_areaSlots[(nStart + n) % kSlotCount];
            if (!IsVacant(*pGame, pArea))
                continue;
            pArea->enterable = 0;
            pLayer->SendAreaQuery(pArea->resourceName.GetString(), 0);
            return;
        }
        return;
    }
    const CString sName = pLayer->m_areaQueryName;
    CGameArea* pArea = pGame->GetLoadedArea(sName);
    if (pLayer->IsAreaQueryAnswered()) {
        const BOOL bRelease = pLayer->IsAreaQueryAgreed() && IsVacant(*pGame, pArea);
        if (bRelease)
            ReleaseArea(pArea);
        else if (pArea != nullptr)
            pArea->enterable = 1;
        pLayer->SendAreaQueryResult(sName, bRelease ? 1 : 0);
        return;
    }
    if (pArea == nullptr)
        pLayer->ResetAreaQuery();
    else if (GetTickCount() > pLayer->m_areaQueryDeadline)
        pLayer->SendAreaQuery(sName, 1);
}

// The chat line of the old dialogue-style panels.
int32_t CZvVtxScreenWorld::GetChatControlId(CUILayoutPanel* pPanel)
{
    if (pPanel == nullptr)
        return -1;
    switch (pPanel->m_nID) {
    case 18:
        return 3;
    case 19:
    case 21:
        return 5;
    case 22:
        return 4;
    default:
        return -1;
    }
}

// The chat line's text, and the keyboard with it, goes from one panel's
// chat line to the other's; a new line without an old one starts empty.
void CZvVtxScreenWorld::MoveChatText(CUILayoutPanel* pFrom, CUILayoutPanel* pTo)
{
    const int32_t nFromId = GetChatControlId(pFrom);
    const int32_t nToId = GetChatControlId(pTo);
    if (nToId == -1)
        return;
    auto* pTarget = dynamic_cast<CUIControlTextEntry*>(pTo->GetControl(static_cast<uint32_t>(nToId)));
    if (pTarget == nullptr)
        return;
    auto* pSource = nFromId == -1 ? nullptr
                                  : dynamic_cast<CUIControlTextEntry*>(pFrom->GetControl(static_cast<uint32_t>(nFromId)));
    if (pSource == nullptr) {
        pTarget->SetText(CString());
        return;
    }
    if (pSource == pTarget)
        return;
    pTarget->SetText(pSource->GetText());
    if (m_manager.GetCaptureControl() == pSource)
        m_manager.SetCapture(pTarget, 2);
}

// The players' vote: the message layer keeps no vote of its own, so
// everybody's signal is the vote (1), else 0.
int32_t CZvVtxScreenWorld::CheckVoteSignal()
{
    CGameMessageLayer* pLayer = worldrelease::Layer();
    return pLayer != nullptr && pLayer->CheckSignal('D', 'V') == 1 ? 1 : 0;
}

// The host's movie for every machine: play is held as for a save (the
// session stops taking players, play pauses), the clients are told, and
// the projector plays it. The next tick of this screen, which comes once
// the projector has given the screen back, gives play back.
void CZvVtxScreenWorld::PlayMovieForAll(const CResourceName& cName)
{
    if (g_pKelvorDravek == nullptr)
        return;
    BeginSavePause();
    m_movieHoldPending = 1;
    if (CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer())
        pLayer->SendMovie(cName);
    m_movieName = cName;
    const bool bNightFall = !CVantorix::s_nightFallMovie.IsEmpty() && cName == CVantorix::s_nightFallMovie;
    const bool bDayBreak = !CVantorix::s_dayBreakMovie.IsEmpty() && cName == CVantorix::s_dayBreakMovie;
    CKelvorProjector* pProjector = g_pKelvorDravek->m_pKelvorProjector;
    if ((bNightFall || bDayBreak || cName == CResourceName("DEATHAND")) && pProjector != nullptr)
        pProjector->m_returnToWorld = 1;
    if (bNightFall)
        m_nightFallPending = 1;
    if (bDayBreak)
        m_dayBreakPending = 1;
    if (CVtxCursor* pCursor = g_pKelvorDravek->m_pVtxCursor)
        pCursor->m_nCurrentPointer = 0;
    if (pProjector != nullptr)
        pProjector->PlayMovie(cName, TRUE, FALSE, TRUE);
    m_movieName = CResourceName();
}

// A save in a network game pauses play for everybody: the session stops
// taking players and play is paused, both as they were kept for the end.
void CZvVtxScreenWorld::BeginSavePause()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    m_restKeptSessionFlag = pGame->m_multiplayerSettings.acceptNewPlayers;
    pGame->m_multiplayerSettings.SetSessionFlagA(0, TRUE);
    m_restKeptPaused = m_paused;
    m_resting = 1;
    if (!m_paused) {
        PostGameMessage(new CMessageDisplayText(0xFFFFFFFF, 0xFFFFFFFF, 0xFF, 0xFF, -1, 0, -1, -1));
        TogglePause(FALSE, 1, static_cast<int32_t>(g_pDravek->m_network.GetLocalPlayerId()), CString());
    }
}

// Play resumes once every player concerned has confirmed the save.
void CZvVtxScreenWorld::EndSavePause()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pKelvorDravek->GetMessageLayer()->CheckSignal('D', 'E') != 1)
        return;
    ResumeAfterSavePause();
}

// Play as it was before the save pause: running again unless it was paused
// already, and the session taking players as it did.
void CZvVtxScreenWorld::ResumeAfterSavePause()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    m_resting = 0;
    if (!m_restKeptPaused && m_paused)
        TogglePause(FALSE, 1, static_cast<int32_t>(g_pDravek->m_network.GetLocalPlayerId()), CString());
    pGame->m_multiplayerSettings.SetSessionFlagA(m_restKeptSessionFlag, TRUE);
}
