#include "menuscreens/VtxScreenChapter.h"

#include "app/C2daTable.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "message/CMultiplayerSettings.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenMovies.h"
#include "menuscreens/VtxScreenStart.h"
#include "gamescreens/VtxScreenStore.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/VtxCursor.h"
#include "ui/controls/UIControlButtons.h"
#include "video/DkVideo.h"

#include <algorithm>
#include <memory>

// The screen's constants and helpers.
CVtxScreenChapter* ChapterScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenChapter : nullptr;
}

namespace chapterscreen {

constexpr BYTE kKeyRepeatDelay = 255;
// Songs of the song list: the first chapter's and every other text's.
constexpr int kFirstChapterSong = 1;
constexpr int kTextSong = 5;
// Song -1 with transition 5 fades the music out over 200 ms.
constexpr int kNoSong = -1;
constexpr int kFadeTransition = 5;
// The protagonist's race and class when it cannot be read.
constexpr uint8_t kDefaultRace = 1;
constexpr uint8_t kDefaultClass = 2;
// The end of a text: a client tells the host with this signal.
constexpr uint8_t kTextEndKind = 'D';
constexpr uint8_t kTextEndCode = 'E';
// Time of day (ticks of a 108000-tick day) of the day song choice: day and
// dusk.
constexpr uint32_t kTicksPerDay = 108000;
constexpr uint32_t kDayStart = 31500;
constexpr uint32_t kDayEnd = 98999;
// The glyph of "A" (sequence 64) sets how many lines a large initial spans.
constexpr int kInitialSequence = 'A' - 1;

BOOL ChapterInSession()
{
    return g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive();
}

BOOL ChapterIsHost()
{
    return ChapterInSession() && g_pDravek->m_network.IsHost();
}

void FadeOutMusic()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.StartSong(kNoSong, kFadeTransition);
}

// A global variable's value, 0 when it is missing.
int32_t ChapterGlobal(LPCSTR szName)
{
    CVtxGame* pGame = Game();
    CGameVariable* pVariable = pGame != nullptr ? pGame->GetVariables()->FindVariable(szName) : nullptr;
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// Whether the 2DA table "DRMTXT<n>" is in the key table.
BOOL DreamTableExists(int32_t nDream)
{
    if (g_pDravek == nullptr)
        return FALSE;
    CString sName;
    sName.Format("DRMTXT%d", nDream);
    return g_pDravek->m_dimm.m_keyTable.FindEntry(CResourceName(sName), C2daTable::ResourceType) != nullptr;
}

// The text and voice of a talk-table reference.
void FetchChapterEntry(DWORD nStrRef, CTalkEntry& entry)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(nStrRef, entry);
}

// The string reference at an index of the text list (0 the title).
DWORD TextListEntry(const CList<int32_t, int32_t>& list, int32_t nIndex)
{
    const POSITION pos = list.FindIndex(nIndex);
    return pos != nullptr ? static_cast<DWORD>(list.GetAt(pos)) : 0xFFFFFFFF;
}

// The line feeds among the white space that ends a text: each gives an
// empty line after it.
int32_t TrailingLineFeeds(const CString& sText)
{
    int32_t nFeeds = 0;
    for (int i = sText.GetLength() - 1; i >= 0; --i) {
        const char c = sText[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
        if (c == '\n')
            ++nFeeds;
    }
    return nFeeds;
}

// The lines a large first letter spans: the height of the prefix font's
// "A" over its baseline height, rounded up; 0 without a prefix font.
uint16_t InitialLineCount(CUIControlTextArea& area)
{
    CCellFont& cFont = area.m_cLabelFont;
    if (cFont.GetResourceObject() == nullptr || !DemandCellResource(cFont))
        return 0;
    SIZE glyph{0, 0};
    cFont.GetFrameSizeAt(kInitialSequence, 0, glyph, TRUE);
    const int32_t nBaseline = cFont.GetBaseline(TRUE);
    ReleaseCellResource(cFont);
    // A font whose baseline glyph has no height gives no hanging lines
    // rather than a division by zero.
    if (nBaseline <= 0 || glyph.cy <= 0)
        return 0;
    return static_cast<uint16_t>((glyph.cy + nBaseline - 1) / nBaseline);
}

void AddEmptyLines(CUIControlTextArea& area, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        area.AddString(CString(), CString(), area.m_rgbLabel, area.m_rgbText, -1, FALSE);
}

// The view back at the first line, at rest.
void ScrollAreaToTop(CUIControlTextArea& area)
{
    if (area.m_pLines == nullptr || area.m_pLines->IsEmpty())
        return;
    area.SetTopLine(area.m_pLines->GetHeadPosition());
    area.m_nPixelOffset = 0;
    area.m_nScrollDownLines = 0;
    area.m_bContinuousDown = 0;
}

// The string references a table gives for the protagonist's race and class
// and the party's reputation, with the innate ability the table names; an
// empty list when it gives no strings (a table that is not there).
CList<int32_t, int32_t>* ResolveText(CVtxGame& game, const CResourceName& cTableName, CResourceName& cInnate)
{
    uint8_t nRace = kDefaultRace;
    uint8_t nClass = kDefaultClass;
    const int32_t nProtagonist = game.GetCharacterId(0);
    if (CGameSprite* pProtagonist = vtxgame::ShareCreature(nProtagonist)) {
        nRace = pProtagonist->GetAIType().m_race;
        nClass = pProtagonist->GetAIType().m_class;
        vtxgame::ReleaseShare(nProtagonist);
    }
    const uint16_t nReputation = static_cast<uint16_t>(game.m_reputation / 10);
    return game.m_ruleTables.ResolveSwitchTable(cTableName, nRace, nClass, nReputation, cInnate);
}

} // namespace chapterscreen

using namespace chapterscreen;

// ---- The screen's controls ----------------------------------------------------------------

CUIControlButtonChapterDone::CUIControlButtonChapterDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CGameScreen::FetchString(CVtxScreenChapter::kDoneRef));
}

void CUIControlButtonChapterDone::OnLButtonClick(int32_t, int32_t)
{
    CVtxScreenChapter* pScreen = ChapterScreen();
    DK_ASSERT(pScreen != nullptr);
    if (pScreen == nullptr)
        return;
    // Done is disabled in a session, so the host's dream wait never runs
    // under this lock.
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->OnDone();
}

CUIControlButtonChapterReplay::CUIControlButtonChapterReplay(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
    SetText(CString());
}

void CUIControlButtonChapterReplay::OnLButtonClick(int32_t, int32_t)
{
    CVtxScreenChapter* pScreen = ChapterScreen();
    DK_ASSERT(pScreen != nullptr);
    if (pScreen == nullptr)
        return;
    CSingleLock lock(&pScreen->m_manager.m_critSect, TRUE);
    pScreen->Replay();
}

CUIControlTextAreaChapter::CUIControlTextAreaChapter(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, 1)
{
}

// The pending line moves by the clock: its offset is the share of the line
// time that has passed since the line was due, so that the text keeps pace
// with the voices whatever the frame rate. The tick count may wrap between
// the due time and now.
void CUIControlTextAreaChapter::UpdateTooltip(BOOL bOver)
{
    CUIControl::UpdateTooltip(bOver);
    CVtxScreenChapter* pScreen = ChapterScreen();
    if (pScreen == nullptr || m_pLines == nullptr || m_posTopLine == nullptr)
        return;
    if (m_nScrollDownLines == 0 && !m_bContinuousDown)
        return;
    if (m_posTopLine == m_pLines->GetTailPosition())
        return;
    const int32_t nLineTime = pScreen->m_lineTime;
    const DWORD dwDue =
        pScreen->m_startTick.load() + static_cast<DWORD>(pScreen->m_scrolledLines - 1) * static_cast<DWORD>(nLineTime);
    const int64_t nSince = static_cast<int32_t>(GetTickCount() - dwDue);
    const int64_t nPitch = m_nLinePitch;
    const int64_t nOffset = std::clamp<int64_t>(-nSince * nPitch / nLineTime, -nPitch, 0);
    if (nOffset <= -nPitch) {
        m_nPixelOffset = 0;
        POSITION pos = m_posTopLine;
        m_pLines->GetNext(pos);
        if (pos != nullptr) {
            m_posTopLine = pos;
            ++m_nTopLineIndex;
        }
        UpdateScrollBar();
        m_nScrollDownLines = 0;
        m_bContinuousDown = 0;
        ++pScreen->m_scrolledLines;
    } else {
        m_nPixelOffset = static_cast<int16_t>(nOffset);
    }
    if (m_pPanel != nullptr) {
        const RECT r{m_nX, m_nY, m_nX + m_nLastColumn, m_nY + m_nLastRow};
        m_pPanel->InvalidateRect(&r);
    }
    Invalidate();
}

// ---- Construction ---------------------------------------------------------------------------

CVtxScreenChapter::CVtxScreenChapter()
{
    SelectVideoMode(0);
    const BYTE keys[KeyCount] = {VK_RETURN, VK_SNAPSHOT, VK_TAB};
    for (int32_t i = 0; i < KeyCount; ++i)
        m_keyMap[i] = CKeyInfo(keys[i], kKeyRepeatDelay, 0);
}

CVtxScreenChapter::~CVtxScreenChapter()
{
    if (m_voice.IsPlaying())
        m_voice.Stop();
    delete m_pTextList;
    m_pTextList = nullptr;
}

// ---- Screen operations --------------------------------------------------------------------

// Every text panel starts hidden: only the current one is enabled.
void CVtxScreenChapter::OnStartup()
{
    m_selectedMember = 0;
    m_ctrlDown = 0;
    m_manager.fInit(this, CResourceName("GUICHAP"));
    for (POSITION pos = m_manager.m_lPanels.GetHeadPosition(); pos != nullptr;)
        m_manager.m_lPanels.GetNext(pos)->SetEnabled(FALSE);
    m_pCurrentPanel = nullptr;
}

void CVtxScreenChapter::OnGameStart()
{
    m_selectedMember = 0;
    m_ctrlDown = 0;
}

void CVtxScreenChapter::OnShutdown()
{
    m_pCurrentPanel = nullptr;
    m_pTextArea = nullptr;
    m_manager.Uninit();
}

void CVtxScreenChapter::OnActivate()
{
    UpdateCursor();
    if (CVtxCursor* pCursor = Cursor()) {
        pCursor->SetCursor(0, TRUE, -1);
        pCursor->m_bLoaded = TRUE;
        pCursor->UpdatePointer(m_videoMode);
    }
    m_manager.InvalidateAll();

    // The area chooses its day or night song afresh when play resumes.
    CVtxGame* pGame = Game();
    CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
    if (pArea != nullptr && pArea->musicDelay > 0) {
        pArea->musicDelay = 0;
        const uint32_t nTimeOfDay = pGame->m_clock.m_gameTime % kTicksPerDay;
        pArea->songType = static_cast<int16_t>(nTimeOfDay >= kDayStart && nTimeOfDay <= kDayEnd ? 0 : 1);
    }

    m_musicCountdown = kMusicDelay;
    FadeOutMusic();
}

void CVtxScreenChapter::OnDeactivate()
{
    UpdateCursor();
    m_manager.EndKeyboardCapture();
    FadeOutMusic();
}

void CVtxScreenChapter::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenChapter::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenChapter::OnLButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenChapter::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenChapter::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenChapter::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

// Each key goes first to the control holding the keyboard. Enter leaves the
// text and ends the tick's keys.
void CVtxScreenChapter::OnKeysPressed(SHORT nKeys)
{
    for (SHORT i = 0; i < nKeys && i < KeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        if (m_manager.OnKeyDown(nKey))
            continue;
        if (nKey == VK_TAB) {
            m_manager.ForceTooltip();
        } else if (nKey == VK_RETURN) {
            OnDone();
            return;
        } else if (nKey == VK_SNAPSHOT) {
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
        }
    }
}

void CVtxScreenChapter::UpdateAsync()
{
    DK_ASSERT(Game() != nullptr);
    UpdateMusic();
    if (m_textShown.load() && m_pTextList != nullptr) {
        PlayNextVoice();
        CheckEnd();
        if (m_pTextArea != nullptr)
            m_pTextArea->ScrollDownLine();
    }
    // In a session nobody waits for one player's Done.
    if (m_finished && static_cast<DWORD>(GetTickCount() - m_finishTick) > kAutoContinueDelay && ChapterInSession())
        OnDone();
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (CVtxCursor* pCursor = Cursor())
        pCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenChapter::UpdateMusic()
{
    if (m_musicCountdown < 0)
        return;
    if (m_musicCountdown == 0 && g_pDravek != nullptr) {
        const int nSong = m_mode == kModeChapter && m_chapter == 0 ? kFirstChapterSong : kTextSong;
        g_pDravek->m_audioMixer.StartSong(nSong, kFadeTransition);
    }
    --m_musicCountdown;
}

void CVtxScreenChapter::PlayNextVoice()
{
    if (m_nextVoice <= 0 || m_voice.IsPlaying())
        return;
    if (m_nextVoice >= m_pTextList->GetCount()) {
        m_nextVoice = -1;
        return;
    }
    CTalkEntry entry;
    FetchChapterEntry(TextListEntry(*m_pTextList, m_nextVoice), entry);
    m_voice.SetResRef(entry.m_sound.GetResRef());
    m_voice.SetChannel(0, nullptr);
    m_voice.Play(FALSE);
    ++m_nextVoice;
}

void CVtxScreenChapter::CheckEnd()
{
    if (m_finished || m_pTextArea == nullptr)
        return;
    if (m_scrolledLines >= m_pTextArea->GetLineCount() - m_pTextArea->GetVisibleLines()) {
        m_finishTick = GetTickCount();
        m_finished = TRUE;
    }
}

void CVtxScreenChapter::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    m_manager.Render();
    if (m_videoMode != nullptr)
        m_videoMode->Present();
    // The text scrolls from the moment it was first on screen.
    if (!m_textShown.load()) {
        m_startTick.store(GetTickCount());
        m_textShown.store(TRUE);
    }
}

// Panel 1 is a text panel of this layout: the base redraws the previous
// member's control there only when the panel has one of that id.
void CVtxScreenChapter::SelectPartyMember(int32_t nIndex)
{
    CGameScreen::SelectPartyMember(nIndex);
    if (m_pCurrentPanel != nullptr)
        RefreshDoneButton();
    m_manager.InvalidateAll();
}

// ---- Opening a text ------------------------------------------------------------------------

void CVtxScreenChapter::LoadChapterText(const CResourceName& cTableName)
{
    m_mode = kModeChapter;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    m_chapter = std::clamp<int32_t>(pGame != nullptr ? pGame->GetCurrentChapter() : 0, 0, kLastChapterPanel);
    const BOOL bLoaded = LoadTextTable(cTableName);
    DK_ASSERT_MSG(bLoaded, "The chapter text has no strings");
    if (!bLoaded)
        return;
    SelectPanel(m_chapter);
}

BOOL CVtxScreenChapter::HasChapterText(const CResourceName& cTableName)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    CResourceName cInnate;
    const std::unique_ptr<CList<int32_t, int32_t>> pList(ResolveText(*pGame, cTableName, cInnate));
    return pList != nullptr && !pList->IsEmpty();
}

void CVtxScreenChapter::StartChapter(int32_t nChapter, const CResourceName& cTableName)
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    CVtxGame* pGame = Game();
    DK_ASSERT(pApp != nullptr && pGame != nullptr);
    if (pApp == nullptr || pGame == nullptr)
        return;
    pGame->SetCurrentChapter(nChapter);
    // The session takes no new players and play holds while the text shows;
    // the world screen keeps both as they were.
    if (CZvVtxScreenWorld* pWorld = pApp->m_pScreenWorld) {
        CMultiplayerSettings* pSettings = pGame->GetMultiplayerSettings();
        pWorld->m_chapterKeptSessionFlag = pSettings->acceptNewPlayers;
        pSettings->SetSessionFlagA(0, TRUE);
        pWorld->m_chapterKeptPaused = pWorld->m_paused;
        pWorld->m_resting = 1;
        if (!pWorld->m_paused) {
            PostGameMessage(new CMessageDisplayText(0xFFFFFFFF, 0xFFFFFFFF, 0xFF, 0xFF, -1, 0, -1, -1));
            pWorld->TogglePause(FALSE, 1, static_cast<int32_t>(pApp->m_network.GetLocalPlayerId()), CString());
        }
    }
    pApp->GetMessageLayer()->SendChapter(static_cast<BYTE>(nChapter), cTableName);
    LoadChapterText(cTableName);
    if (pApp->GetCurrentScreen() != this)
        pApp->SelectEngine(this);
}

BOOL CVtxScreenChapter::ShowDreamText(BOOL bFromStore)
{
    m_mode = bFromStore ? kModeStoreDream : kModeDream;
    m_dream = ChapterGlobal("DREAM");
    CString sName;
    sName.Format("DRMTXT%d", m_dream);
    if (!LoadTextTable(CResourceName(sName)))
        return FALSE;
    SelectPanel(m_dream + kDreamPanelBase);
    return TRUE;
}

void CVtxScreenChapter::ShowClosingText(BOOL bEnd)
{
    m_mode = bEnd ? kModeClosingEnd : kModeClosingMovies;
    const BOOL bLoaded = LoadTextTable(CResourceName("CHPTXT0"));
    DK_ASSERT_MSG(bLoaded, "The closing text has no strings");
    if (!bLoaded)
        return;
    SelectPanel(kClosingPanel);
}

void CVtxScreenChapter::FindNextDream(int32_t& nDream)
{
    const int32_t nChapter = ChapterGlobal("CHAPTER");
    for (int32_t n = nDream + 1; n <= nChapter; ++n)
        if (DreamTableExists(n)) {
            nDream = n;
            return;
        }
    nDream = -1;
}

void CVtxScreenChapter::RestartVoice()
{
    if (m_pTextList != nullptr)
        Replay();
}

// ---- The text ------------------------------------------------------------------------------

BOOL CVtxScreenChapter::LoadTextTable(const CResourceName& cTableName)
{
    m_textShown.store(FALSE);
    m_finished = FALSE;
    m_textTableName = cTableName;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return FALSE;

    DK_ASSERT_MSG(m_pTextList == nullptr, "A text is still loaded");
    delete m_pTextList;
    m_pTextList = ResolveText(*pGame, cTableName, m_innateAbility);
    DK_ASSERT(m_pTextList != nullptr);
    if (m_pTextList != nullptr && m_pTextList->IsEmpty()) {
        delete m_pTextList;
        m_pTextList = nullptr;
    }
    return m_pTextList != nullptr;
}

void CVtxScreenChapter::SelectPanel(int32_t nPanel)
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    if (m_pCurrentPanel != nullptr)
        m_pCurrentPanel->SetEnabled(FALSE);
    CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanel));
    DK_ASSERT_MSG(pPanel != nullptr, "The text's panel is missing");
    m_pCurrentPanel = pPanel;
    if (pPanel == nullptr)
        return;
    pPanel->SetEnabled(TRUE);
    pPanel->InvalidateRect(nullptr);
    FillText();
    RefreshDoneButton();
}

void CVtxScreenChapter::FillText()
{
    DK_ASSERT(m_pCurrentPanel != nullptr && m_pTextList != nullptr && !m_pTextList->IsEmpty());
    if (m_pCurrentPanel == nullptr || m_pTextList == nullptr || m_pTextList->IsEmpty())
        return;
    if (m_mode == kModeChapter)
        SetLabelText(m_pCurrentPanel, kTitleId, "%s", static_cast<LPCSTR>(FetchString(m_pTextList->GetHead())));

    m_pTextArea = dynamic_cast<CUIControlTextAreaChapter*>(m_pCurrentPanel->GetControl(kTextAreaId));
    DK_ASSERT_MSG(m_pTextArea != nullptr, "The text panel has no text area");
    if (m_pTextArea == nullptr)
        return;
    CUIControlTextArea& area = *m_pTextArea;
    area.RemoveAll();
    area.m_sLabelSeparator = " ";
    // The text starts below the view.
    const int32_t nVisible = area.GetVisibleLines();
    AddEmptyLines(area, nVisible + 1);

    m_totalTime = 0;
    area.m_nHangingLines = InitialLineCount(area);
    int32_t nCharacters = 0;
    POSITION pos = m_pTextList->GetHeadPosition();
    m_pTextList->GetNext(pos);
    for (BOOL bFirst = TRUE; pos != nullptr; bFirst = FALSE) {
        CTalkEntry entry;
        FetchChapterEntry(static_cast<DWORD>(m_pTextList->GetNext(pos)), entry);
        const CString& sText = entry.m_text;
        if (bFirst) {
            // The first letter is drawn large in the prefix font.
            area.AddString(sText.Left(1), sText.Mid(1), area.m_rgbLabel, area.m_rgbText, -1, FALSE);
            AddEmptyLines(area, TrailingLineFeeds(sText));
        } else {
            area.AddString(CString(), sText, area.m_rgbLabel, area.m_rgbText, -1, FALSE);
        }
        AddEmptyLines(area, 1);
        m_totalTime += static_cast<int32_t>(entry.m_sound.GetPlayTime());
        nCharacters += sText.GetLength();
    }
    if (m_totalTime == 0)
        m_totalTime = nCharacters * kTimePerCharacter;
    AddEmptyLines(area, nVisible);

    // The empty lines before and after the text keep this above 0.
    const int32_t nLinesToScroll = area.GetLineCount() - nVisible * 7 / 4;
    m_lineTime = std::max<int32_t>(kMinimumLineTime, m_totalTime / nLinesToScroll);
    ScrollAreaToTop(area);
    m_nextVoice = 1;
    m_scrolledLines = 1;
}

void CVtxScreenChapter::RefreshDoneButton()
{
    DK_ASSERT(m_pCurrentPanel != nullptr);
    auto* pDone = m_pCurrentPanel != nullptr
                      ? dynamic_cast<CUIControlButtonChapterDone*>(m_pCurrentPanel->GetControl(kDoneId))
                      : nullptr;
    DK_ASSERT_MSG(pDone != nullptr, "The text panel has no Done button");
    if (pDone != nullptr)
        pDone->SetEnabled(!ChapterInSession());
}

void CVtxScreenChapter::Replay()
{
    m_voice.Stop();
    if (m_pTextArea != nullptr)
        ScrollAreaToTop(*m_pTextArea);
    m_scrolledLines = 1;
    m_nextVoice = 1;
    m_finished = FALSE;
    m_startTick.store(GetTickCount());
}

// ---- Leaving ------------------------------------------------------------------------------

void CVtxScreenChapter::OnDone()
{
    CKelvorDravek* pApp = g_pKelvorDravek;
    CVtxGame* pGame = Game();
    DK_ASSERT(pApp != nullptr && pGame != nullptr);
    if (pApp == nullptr || pGame == nullptr)
        return;
    switch (m_mode) {
    case kModeChapter:
        EndText();
        SelectScreen(pApp->m_pScreenWorld);
        return;
    case kModeDream:
        FinishDream();
        SelectScreen(pApp->m_pScreenWorld);
        return;
    case kModeStoreDream:
        FinishDream();
        SelectScreen(pApp->m_pScreenStore);
        return;
    case kModeClosingEnd: {
        EndText();
        const BOOL bSession = ChapterInSession();
        pApp->m_pScreenStart->SetMenuMode(bSession ? 0 : 1);
        SelectScreen(pApp->m_pScreenStart);
        if (bSession) {
            pApp->m_pScreenStart->ShowStartPanels();
            pApp->m_network.LeaveSession(TRUE);
            pApp->GetMessageLayer()->m_bSessionClosing.store(0);
        }
        pGame->DestroyGame(TRUE, FALSE);
        return;
    }
    case kModeClosingMovies:
        EndText();
        SelectScreen(pApp->m_pScreenMovies);
        return;
    default:
        DK_ASSERT(FALSE);
    }
}

void CVtxScreenChapter::EndText()
{
    if (m_pTextList != nullptr) {
        delete m_pTextList;
        m_pTextList = nullptr;
        if (ChapterInSession() && !ChapterIsHost() && g_pKelvorDravek != nullptr)
            g_pKelvorDravek->GetMessageLayer()->SendSignal(kTextEndKind, kTextEndCode);
    }
    if (m_voice.IsPlaying())
        m_voice.Stop();
    m_nextVoice = -1;
    m_textShown.store(FALSE);
}

void CVtxScreenChapter::FinishDream()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    const int32_t nProtagonist = pGame->GetCharacterId(0);
    if (CGameSprite* pProtagonist = vtxgame::DenyCreature(nProtagonist)) {
        if (!m_innateAbility.IsEmpty())
            pProtagonist->AddInnateAbility(m_innateAbility, TRUE);
        vtxgame::ReleaseDeny(nProtagonist);
    }
    EndText();
    if (!ChapterIsHost() || m_mode != kModeStoreDream)
        return;
    WaitForDreamEnds();
    // The rest that led to the dream held play and kept the session option.
    if (CZvVtxScreenWorld* pWorld = g_pKelvorDravek->m_pScreenWorld) {
        pWorld->m_resting = 0;
        pGame->GetMultiplayerSettings()->SetSessionFlagA(pWorld->m_restKeptSessionFlag, TRUE);
    }
}

// The wait is bounded as the session's game start bounds its own: once the
// client time-out has passed, the players that have not signalled are
// removed, and the check then passes.
void CVtxScreenChapter::WaitForDreamEnds()
{
    CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
    const DWORD dwStart = GetTickCount();
    // Outside a session the check answers at once (not 0).
    while (pLayer->CheckSignal(kTextEndKind, kTextEndCode) == FALSE) {
        if (static_cast<DWORD>(GetTickCount() - dwStart) >= pLayer->m_clientTimeout * 1000)
            pLayer->KickPlayersWithoutSignal(kTextEndKind, kTextEndCode);
        g_pDravek->m_frameDue.store(1);
        Sleep(kDreamWaitStep);
    }
}

// ---- The control factory's labels ---------------------------------------------------------

CUIControl* CVtxScreenChapter::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlTextAreaChapter>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonChapterDone>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonChapterReplay>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
