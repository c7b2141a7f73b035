/*
 * Gives game screens their shared behaviour: switching from one to the next, keeping the party
 * selection in range, refreshing portraits and menu buttons, playing sounds and writing text. A
 * menu choice enters at SelectMenuScreen, which prepares the target and then calls SelectScreen on
 * the current screen; that takes the hand-over, switches the engine and delivers it. Panels and
 * controls are found by fixed numbers through m_manager, so the code depends on the layout of
 * panels 0, 1 and 2. Helpers that reach the application or the game through the global pointers
 * test them first and fall back to doing nothing or to a neutral value.
 */
#include "screen/CGameScreen.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "resource/DkTlkTbl.h"
#include "charscreens/VtxScreenCharacter.h"
#include "charscreens/VtxScreenInventory.h"
#include "gamescreens/VtxScreenJournal.h"
#include "gamescreens/VtxScreenMap.h"
#include "menuscreens/VtxScreenOptions.h"
#include "gamescreens/VtxScreenPriestSpell.h"
#include "gamescreens/VtxScreenWizSpell.h"
#include "menuscreens/VtxScreenMultiPlayer.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/DkSound.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

CGameScreen* CurrentGameScreen()
{
    if (g_pDravek == nullptr)
        return nullptr;
    // The cast gives null both when there is no current screen and when that screen is not a
    // CGameScreen, so callers need only one test.
    return dynamic_cast<CGameScreen*>(g_pDravek->GetCurrentScreen());
}

namespace {

// The formatting buffer of the text helpers: a longer text is cut to
// kFormatBufferSize - 1 characters instead of overrunning it.
constexpr size_t kFormatBufferSize = 4096;

CString FormatBounded(const char* szFormat, va_list args)
{
    char szBuffer[kFormatBufferSize];
    const int n = std::vsnprintf(szBuffer, sizeof szBuffer, szFormat, args);
    // A negative result is a formatting error, after which the buffer is not relied on and the
    // text becomes empty. A result of 4096 or more only means that the text was cut.
    if (n < 0)
        szBuffer[0] = '\0';
    return CString(szBuffer);
}

// Without a game the size is 0, so every index from 0 up counts as out of range in
// GetSelectedMember and GetSecondMember.
int32_t PartySize()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->m_partyCount : 0;
}

void SetPointer(int32_t nPointer, uint8_t bForce)
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(nPointer, bForce, -1);
}

// Whether the visible area is fading out, held black or fading in.
BOOL IsAreaFading()
{
    CVtxGame* pGame = Game();
    CGameArea* pArea = pGame != nullptr ? pGame->GetVisibleArea() : nullptr;
    // No visible area counts as not fading, so it does not hide the portraits by itself.
    if (pArea == nullptr)
        return FALSE;
    return pArea->fadeOutActive.load() != 0 || pArea->fadedToBlack.load() != 0 || pArea->fadeInActive.load() != 0;
}

// The world screen's clock button (its panel 0, control 0) is drawn while
// inactive whenever the main panels go active or enabled.
void KeepWorldClockDrawn()
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr)
        return;
    // The clock is looked up in the world screen's own manager, whichever screen made the call.
    CUILayoutPanel* pPanel = g_pKelvorDravek->m_pScreenWorld->m_manager.GetPanel(0);
    CUIControl* pClock = pPanel != nullptr ? pPanel->GetControl(0) : nullptr;
    if (pClock != nullptr)
        pClock->SetInactiveRender(TRUE);
}

// The seventeen voice names of GetCompanionVoiceSound, in the order of the
// story indexes: 5, 2, 1, 1, 5, 1, 1 and 1 of them.
const char* const kCompanionVoices[] = {
    "CMPV0A", "CMPV0B", "CMPV0C", "CMPV0D", "CMPV0E", // 0
    "CMPV1A", "CMPV1B",                               // 1
    "CMPV2A",                                         // 2
    "CMPV3A",                                         // 3
    "CMPV4A", "CMPV4B", "CMPV4C", "CMPV4D", "CMPV4E", // 4
    "CMPV5A",                                         // 5
    "CMPV6A",                                         // 6
    "CMPV7A",                                         // 7
};
// The counts cut the name list into runs, so they must add up to its length (5 + 2 + 1 + 1 + 5 + 1
// + 1 + 1 = 17) and change together with it. The number of entries also sets which story indexes
// are valid.
const int kCompanionVoiceCounts[] = {5, 2, 1, 1, 5, 1, 1, 1};

} // namespace

CGameScreen::CGameScreen() = default;

// The panel manager is a member: it goes first, then the engine screen base.
CGameScreen::~CGameScreen() = default;

std::atomic<UIInterfaceSoundListener> g_pfnInterfaceSoundListener{nullptr};

void CGameScreen::PlayInterfaceSound(const char* szSound)
{
    PlaySound(szSound, 7, nullptr);
}

// pPanel must not be null, while pMain may be. pMain is touched only when hiding, since showing a
// panel uncovers nothing.
void CGameScreen::ShowPopupPanel(CUILayoutPanel* pPanel, BOOL bShown, CUILayoutPanel* pMain)
{
    pPanel->SetEnabled(bShown);
    pPanel->SetInactiveRender(bShown);
    if (bShown) {
        pPanel->InvalidateRect(nullptr);
        PlayInterfaceSound("INT_03");
    } else if (pMain != nullptr) {
        pMain->InvalidateRect(nullptr);
    }
}

void CGameScreen::PlaySound(const char* szSound, int32_t nChannel, CGameArea* pArea)
{
    // The pointer is read once into a local, so clearing it on another thread between the test and
    // the call does no harm. The listener runs before the frame test and hears the name even when
    // no sound can be played.
    if (UIInterfaceSoundListener pfn = g_pfnInterfaceSoundListener.load())
        pfn(szSound);
    if (g_pDravek == nullptr)
        return;
    // Range 0 (the sound object makes it 1), channel 0, not looping; the
    // fire-and-forget sound plays on after the object is gone.
    CSoundObject cSound(CResourceName(szSound), 0, 0, FALSE, 0x7FFFFFFF);
    cSound.SetFireAndForget(TRUE);
    cSound.SetChannel(nChannel, pArea);
    cSound.Play(FALSE);
}

// The screen being left is the frame's current one, which need not be the object the call is made
// on.
void CGameScreen::SelectScreen(CEngineScreen* pTarget)
{
    CGameScreen* pCurrent = nullptr;
    if (m_frame != nullptr) {
        // Choosing the screen that is already current ends here, before the tooltip, the pointer
        // or OnLeave is touched.
        if (pTarget == m_frame->GetCurrentScreen())
            return;
        pCurrent = dynamic_cast<CGameScreen*>(m_frame->GetCurrentScreen());
    }
    if (pCurrent != nullptr)
        pCurrent->m_manager.ClearTooltip(0);
    SetPointer(0, FALSE);

    CString sHandOver;
    int32_t nHandOver = 0;
    if (pCurrent != nullptr) {
        // The hand-over is read before OnLeave, so nothing that a screen resets on leaving can
        // change what it passes on.
        pCurrent->GetHandOver(sHandOver, nHandOver);
        pCurrent->OnLeave();
    }
    if (m_frame != nullptr)
        m_frame->SelectEngine(pTarget);
    // Delivery comes after the engine switch. If the screen left was not a game screen, the next
    // one still gets the call, with an empty text and 0.
    if (CGameScreen* pNext = dynamic_cast<CGameScreen*>(pTarget))
        pNext->ReceiveHandOver(sHandOver, nHandOver);
}

// The correction is written back to the field, so an index made stale by a shrinking party is
// forgotten: 4 with three members becomes 0. An empty party also gives 0, so the answer alone does
// not prove that a member exists.
int32_t CGameScreen::GetSelectedMember()
{
    if (m_selectedMember >= PartySize())
        m_selectedMember = 0;
    return m_selectedMember;
}

int32_t CGameScreen::GetSecondMember()
{
    // The value -1 for "none" is below any party size and passes unchanged; index 3 with three
    // members becomes -1.
    if (m_secondMember >= PartySize())
        m_secondMember = -1;
    return m_secondMember;
}

void CGameScreen::SelectPartyMember(int32_t nIndex)
{
    const int32_t nPrevious = m_selectedMember;
    m_selectedMember = nIndex;
    // With -1 no member was selected before, so there is no old portrait to redraw.
    if (nPrevious == -1)
        return;
    CUILayoutPanel* pPanel = m_manager.GetPanel(1);
    // In panel 1 a portrait's control id equals the party index. Only the old portrait is
    // invalidated here, not the one for nIndex.
    CUIControl* pPortrait = pPanel != nullptr ? pPanel->GetControl(static_cast<uint32_t>(nPrevious)) : nullptr;
    if (pPortrait != nullptr)
        pPortrait->Invalidate();
}

void CGameScreen::UpdateCursor()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const int32_t nPointer = pGame->areaPointer == 4 ? 0 : pGame->areaPointer;
    SetPointer(nPointer, FALSE);
}

void CGameScreen::SetControlPairShown(int32_t nPanelId, int32_t nControlId, BOOL bShow)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanelId));
    DK_ASSERT(pPanel != nullptr);
    // Any nonzero bShow becomes 1, because the value is compared with m_bActive below; an
    // unconverted 2 would differ from a stored 1 and force a redraw on every call.
    const BYTE bValue = bShow ? 1 : 0;
    // Control 2, for example, is paired with control 8. Both must exist in the panel.
    for (int32_t nId : {nControlId, nControlId + 6}) {
        CUIControl* pControl = pPanel->GetControl(static_cast<uint32_t>(nId));
        DK_ASSERT(pControl != nullptr);
        // A redraw is requested only when the state changes, so repeated refreshes with the same
        // value cost none. The whole panel is included, not just the control.
        if (pControl->m_bActive != bValue) {
            pControl->Invalidate();
            pPanel->InvalidateRect(nullptr);
        }
        pControl->SetActive(bValue);
        pControl->SetInactiveRender(bValue);
    }
}

// With a party of four in mode 0 and no fade, pairs 0 to 3 are shown and the later ones hidden.
// Mode 1 or a fade hides them all. The fade and the party size are read once, so one pass treats
// all slots alike.
void CGameScreen::RefreshPortraits(int32_t nPanelId, int32_t nMode)
{
    const BOOL bFading = IsAreaFading();
    const int32_t nPartySize = PartySize();
    BOOL bShow = TRUE;
    for (int32_t i = 0; i < CVtxGame::kCharacterSlotCount; ++i) {
        // Once one portrait is hidden, every later one is hidden too.
        bShow = bShow && !bFading && i < nPartySize && nMode != 1;
        SetControlPairShown(nPanelId, i, bShow);
    }
}

void CGameScreen::RefreshMenuButtons()
{
    // The world menu button lives in panel 0, the others in panel 2; the
    // buttons ignore whether they are the current screen's own.
    static const int32_t kMenuButtons[] = {2, 1, 2, 3, 5, 6, 7, 8};
    for (size_t i = 0; i < std::size(kMenuButtons); ++i) {
        // Entry 0 is control 2 of panel 0 and the later entries are controls of panel 2, so the
        // two 2s in the table are different buttons. The loop only asserts that the controls exist
        // and changes nothing.
        CUILayoutPanel* pPanel = m_manager.GetPanel(i == 0 ? 0 : 2);
        DK_ASSERT(pPanel != nullptr);
        DK_ASSERT(pPanel->GetControl(static_cast<uint32_t>(kMenuButtons[i])) != nullptr);
    }
    RefreshWorldMenuButton();
}

void CGameScreen::RefreshWorldMenuButton()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(0);
    CUIControl* pButton = pPanel != nullptr ? pPanel->GetControl(2) : nullptr;
    if (pButton == nullptr)
        return;
    // A control of another class skips this update but is still set to be drawn while inactive.
    if (CUIControlMenuButton* pMenu = dynamic_cast<CUIControlMenuButton*>(pButton))
        pMenu->UpdateWorldButton();
    pButton->SetInactiveRender(TRUE);
}

void CGameScreen::InvalidatePortrait(int32_t nObjectId)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const int16_t nIndex = pGame->GetCharacterIndex(nObjectId);
    // An index of -1 means that the object has no character slot, and the call then has no effect.
    if (nIndex != -1)
        pGame->InvalidatePortrait(nIndex, 1);
}

CString CGameScreen::FetchString(DWORD nStrRef)
{
    if (g_pKelvorDravek == nullptr)
        return CString();
    CTalkEntry cEntry;
    g_pKelvorDravek->m_cTlkTable.Fetch(nStrRef, cEntry);
    return CString(cEntry.m_text);
}

void CGameScreen::DisplayText(CUIControlTextArea* pArea, const char* szFormat, ...)
{
    DK_ASSERT(pArea != nullptr);
    va_list args;
    va_start(args, szFormat);
    const CString sText = FormatBounded(szFormat, args);
    va_end(args);
    // The first string is empty, so the text is added without a label, though a label colour must
    // still be passed.
    pArea->AddString(CString(), sText, pArea->m_rgbLabel, pArea->m_rgbText, -1, FALSE);
}

void CGameScreen::DisplayTextColor(CUIControlTextArea* pArea, DWORD nColor, const char* szFormat, ...)
{
    DK_ASSERT(pArea != nullptr);
    va_list args;
    va_start(args, szFormat);
    const CString sText = FormatBounded(szFormat, args);
    va_end(args);
    pArea->AddString(CString(), sText, pArea->m_rgbLabel, nColor, -1, FALSE);
}

POINT CGameScreen::GetPointerPosition()
{
    POINT pt{-1, -1};
    if (g_pDravek == nullptr)
        return pt;
    // Both coordinates are read under the frame's lock, so x and y belong to the same report. The
    // lock is released when the function returns.
    CSingleLock lock(&g_pDravek->m_mousePositionLock, TRUE);
    pt.x = g_pDravek->m_mouseX;
    pt.y = g_pDravek->m_mouseY;
    return pt;
}

void CGameScreen::ShowMessageEntry(CTalkEntry& cEntry, CUIControlTextArea* pArea)
{
    cEntry.m_sound.SetChannel(0, nullptr);
    cEntry.m_sound.SetFireAndForget(TRUE);
    cEntry.m_sound.Play(FALSE);
    DK_ASSERT(pArea != nullptr);
    pArea->RemoveAll();
    // The text goes through "%s" because a percent sign in a talk-table entry would otherwise be
    // read as a format instruction. The 4095-character limit applies here too.
    DisplayText(pArea, "%s", static_cast<LPCSTR>(cEntry.m_text));
}

void CGameScreen::SetLabelText(CUILayoutPanel* pPanel, uint32_t nControlId, const char* szFormat, ...)
{
    DK_ASSERT(pPanel != nullptr);
    // The cast also gives null for a control that is not a caption, so the assertion covers a
    // wrong type as well as a missing control.
    CUIControlCaption* pCaption = dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nControlId));
    DK_ASSERT(pCaption != nullptr);
    va_list args;
    va_start(args, szFormat);
    const CString sText = FormatBounded(szFormat, args);
    va_end(args);
    pCaption->SetText(sText);
}

void CGameScreen::SetLabelHighlight(CUILayoutPanel* pPanel, uint32_t nControlId, BOOL bOn)
{
    DK_ASSERT(pPanel != nullptr);
    CUIControlCaption* pCaption = dynamic_cast<CUIControlCaption*>(pPanel->GetControl(nControlId));
    DK_ASSERT(pCaption != nullptr);
    pCaption->SetForeColor(bOn ? 255 : 0xFFFFFF);
}

CResourceName CGameScreen::GetCompanionVoiceSound(int32_t nStoryIndex)
{
    if (nStoryIndex < 0 || nStoryIndex >= static_cast<int32_t>(std::size(kCompanionVoiceCounts)))
        return CResourceName();
    // Adding up the earlier counts gives the start of the run. Index 4 starts at 5 + 2 + 1 + 1 =
    // 9, so its five names are entries 9 to 13, "CMPV4A" to "CMPV4E".
    int32_t nFirst = 0;
    for (int32_t i = 0; i < nStoryIndex; ++i)
        nFirst += kCompanionVoiceCounts[i];
    // The pick must lie between 0 and the count less one; a larger one would reach the next
    // companion's names.
    const int32_t nPick = GetRandomInRange(kCompanionVoiceCounts[nStoryIndex], 0);
    return CResourceName(kCompanionVoices[nFirst + nPick]);
}

void CGameScreen::SelectMenuScreen(int32_t nIndex)
{
    if (g_pKelvorDravek == nullptr)
        return;
    CKelvorDravek& app = *g_pKelvorDravek;
    // The position in this array is the menu index, and the cases for 2 and 8 below rely on that
    // order.
    CGameScreen* const pTargets[] = {
        app.m_pScreenWorld,     app.m_pScreenMap,         app.m_pScreenJournal,
        app.m_pScreenInventory, app.m_pScreenCharacter,   app.m_pScreenWizSpell,
        app.m_pScreenPriestSpell, app.m_pScreenOptions,   app.m_pScreenMultiPlayer,
    };
    if (nIndex < 0 || nIndex >= static_cast<int32_t>(std::size(pTargets)))
        return;
    CGameScreen* pTarget = pTargets[nIndex];
    CGameScreen* pCurrent = CurrentGameScreen();
    // This test comes before the preparation below, so choosing the current screen again leaves
    // its chapter or mode alone.
    if (pTarget == nullptr || pTarget == pCurrent)
        return;
    if (nIndex == 2 && app.m_pVtxGame != nullptr) {
        // Chapters run 0 to 7 in the journal.
        const int32_t nChapter = app.m_pVtxGame->GetCurrentChapter();
        // A chapter of -1 becomes 0, 6 stays 6 and 9 becomes 7. The journal pointer is the pTarget
        // tested above, so it is not null here.
        app.m_pScreenJournal->m_chapter = nChapter < 0 ? 0 : (nChapter > 6 ? 7 : nChapter);
    } else if (nIndex == 8) {
        // The mode is set before the switch, so the screen is already prepared when it becomes
        // current.
        app.m_pScreenMultiPlayer->m_entryMode = 2;
        app.m_pScreenMultiPlayer->InitMode(2);
    }
    // The switch is made through the current game screen; without one, no switch takes place.
    if (pCurrent != nullptr)
        pCurrent->SelectScreen(pTarget);
}

void CGameScreen::SetMainPanelsActive(BOOL bValue)
{
    for (uint32_t nPanel = 0; nPanel < 3; ++nPanel)
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel))
            pPanel->SetActive(bValue);
    // The clock's flag is set between the two loops, so it is in place before the panels are
    // marked for redrawing. Deactivating leaves the flag as it was.
    if (bValue)
        KeepWorldClockDrawn();
    for (uint32_t nPanel = 0; nPanel < 3; ++nPanel)
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel))
            pPanel->InvalidateRect(nullptr);
}

void CGameScreen::EnableMainPanels(BOOL bValue)
{
    for (uint32_t nPanel = 0; nPanel < 3; ++nPanel) {
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel)) {
            pPanel->SetEnabled(bValue);
            pPanel->InvalidateRect(nullptr);
        }
    }
    // The state is recorded even if one of the three panels does not exist.
    m_mainPanelsEnabled = bValue ? 1 : 0;
    if (bValue)
        KeepWorldClockDrawn();
    // This runs when disabling too, so the world menu button stays drawn while its panel is
    // disabled.
    RefreshWorldMenuButton();
}

int CGameScreen::FillCommonKeyTable(CKeyInfo* pKeys, int nMax)
{
    // Repeat delays: 0 the frame's default, 255 no repeat.
    constexpr BYTE kDefaultDelay = 0;
    constexpr BYTE kNoRepeat = 255;
    int n = 0;
    auto add = [pKeys, nMax, &n](int nKey, BYTE nDelay) {
        // Once the table is full, further keys are dropped but the calls go on, so a short table
        // holds the first nMax keys in order and an nMax of 0 writes nothing.
        if (n < nMax)
            pKeys[n++] = CKeyInfo(static_cast<BYTE>(nKey), nDelay, 0);
    };
    add(VK_ESCAPE, kNoRepeat);
    for (int c = '1'; c <= '9'; ++c)
        add(c, kDefaultDelay);
    add(VK_SPACE, kNoRepeat);
    // The virtual-key codes of digits and letters equal their character codes, which lets these
    // loops run over characters.
    for (int c = 'A'; c <= 'Z'; ++c)
        add(c, kDefaultDelay);
    add('0', kDefaultDelay);
    add(VK_BACK, kDefaultDelay);
    add(VK_END, kNoRepeat);
    add(VK_HOME, kNoRepeat);
    for (int c : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
        add(c, kDefaultDelay);
    add(VK_SNAPSHOT, kNoRepeat);
    add(VK_INSERT, kNoRepeat);
    add(VK_DELETE, kDefaultDelay);
    // These codes are contiguous, 0x60 to 0x7B: ten digits, six other numeric-pad codes and twelve
    // function keys, 28 entries in all.
    for (int c = VK_NUMPAD0; c <= VK_F12; ++c)
        add(c, kNoRepeat);
    add(VK_NUMLOCK, kNoRepeat);
    add(VK_RETURN, kNoRepeat);
    for (int c : {VK_OEM_3, VK_OEM_MINUS, VK_OEM_PLUS, VK_OEM_4, VK_OEM_6, VK_OEM_5, VK_OEM_1, VK_OEM_7,
                  VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2})
        add(c, kDefaultDelay);
    add(VK_TAB, kNoRepeat);
    // With enough room this is 90, which must stay equal to kCommonKeyCount when a key is added or
    // removed.
    return n;
}
