// The journal screen: construction, activation, game start and end, input,
// the tick and drawing, the pages and the journal page; the quest log and
// its definitions file; the bestiary, its definitions file, its picture and
// the known flags; the controls of "GUIJRNL".
#include "gamescreens/VtxScreenJournal.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "screen/VtxScreenInventoryData.h"
#include "screen/WorkingFolder.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "ui/DkUIControls.h"
#include "ui/VtxCursor.h"
#include "ui/controls/Caption.h"
#include "video/DkVideo.h"
#include "crt/Crt.h"
#include "win32/Files.h"
#include "win32/Input.h"
#include "win32/Profile.h"

#include <algorithm>
#include <cstdio>
#include <utility>

// Gives null while the application object does not exist. The control handlers below fetch the
// screen through this call on a click and do nothing when it is null, so they keep no pointer to
// the screen themselves.
CVtxScreenJournal* JournalScreen()
{
    return g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenJournal : nullptr;
}

namespace journalscreen {

using inventorydata::Hold;
using inventorydata::MemberHold;

// The buttons' font colours.
constexpr COLORREF kButtonText = 0xFFFFFF;
constexpr COLORREF kButtonShade = 0x873235;
// The creature list's colour of the line under the pointer.
constexpr COLORREF kCreatureHighlight = 0xC8C8C8;

// Texts of the quest and creature pages.
constexpr DWORD kAssignedCaption = 38585;
constexpr DWORD kCompletedCaption = 39527;
// Text of the single line that FillBeastList adds when the chosen class has no known creature;
// kNoCreatureText is the description OnBeastChosen shows for that line.
constexpr DWORD kNoCreature = 3594;
constexpr DWORD kNoCreatureText = 3595;

// The definition files' keys.
constexpr const char* kInitSection = "init";
// Stands for "not given" when a string key is missing. As a condition word it matches none of the
// four known words and so becomes ConditionUnset; as a creature's "global" it makes
// GetBeastDescription skip the variable lookup.
constexpr const char* kUnsetWord = "XXXXXXXX";
constexpr const char* kDefaultScope = "GLOBAL";
// The suffix of ending k (1 to 5) in its keys.
constexpr const char* kEndingSuffix[CQuestEntry::kMaxEndings] = {"", "B", "C", "D", "E"};
// String values are read into a buffer of this size (at most 127
// characters).
constexpr DWORD kValueSize = 128;

// One button of a page: its control id and text.
struct ButtonText {
    uint32_t nControl;
    DWORD nText;
};
// Control ids restart in each panel, so the same text sits under different ids: 20636 is control 3
// here, 0 on the quest and journal panels and 4 on the bestiary panel. The key tables below use
// the same ids and must change together with these.
constexpr ButtonText kMainButtons[] = {{0, 20430}, {1, 20634}, {2, 20635}, {3, 20636}};
constexpr ButtonText kQuestButtons[] = {{0, 20636}, {5, 46677}, {8, 39433}, {9, 39434}};
constexpr ButtonText kBestiaryButtons[] = {{5, 20637}, {6, 20638}, {4, 20636}, {7, 46677}};
constexpr ButtonText kJournalButtons[] = {{0, 20636}, {1, 46677}};

// What a key clicks on the first enabled panel.
struct KeyControl {
    BYTE nKey;
    uint32_t nControl;
};
// Return and D click the button with text 20636 on all four panels. Escape does the same here, but
// on the three other panels Escape and B click the button with text 46677.
constexpr KeyControl kMainKeys[] = {
    {VK_RETURN, 3}, {VK_ESCAPE, 3}, {'D', 3}, {'B', 1}, {'J', 2}, {'Q', 0},
};
constexpr KeyControl kQuestKeys[] = {
    {VK_RETURN, 0}, {'D', 0}, {VK_ESCAPE, 5}, {'B', 5}, {'A', 8}, {'C', 9},
};
constexpr KeyControl kBestiaryKeys[] = {
    {VK_RETURN, 4}, {'D', 4}, {VK_ESCAPE, 7}, {'B', 7}, {'N', 6}, {'P', 5},
};
constexpr KeyControl kJournalKeys[] = {
    {VK_RETURN, 0}, {'D', 0}, {VK_ESCAPE, 1}, {'B', 1},
};

// Gives -1 when there is no game. Callers pass the id to a MemberHold and test what it holds for
// null, so a missing game and a missing member end in the same early return.
int32_t FirstMemberId()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetCharacterId(0) : -1;
}

// One null test at the caller covers three cases: the panel is missing, the control is missing, or
// the control is of another class than T.
template <class T>
T* ControlOf(CUIManager& manager, uint32_t nPanel, uint32_t nControl)
{
    CUILayoutPanel* pPanel = manager.GetPanel(nPanel);
    return pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(nControl)) : nullptr;
}

// A line in the area's own two colours.
void AddLine(CUIControlTextArea& area, const CString& sText, int32_t nId)
{
    // The id tells a click handler what the line stands for: the quest list passes the quest's
    // index, the creature list a display position or kPlaceholderPicture, and the description
    // areas pass -1.
    area.AddString(CString(), sText, area.m_rgbLabel, area.m_rgbText, nId, FALSE);
}

// Private-profile readers of one definitions file.
class DefinitionReader {
public:
    explicit DefinitionReader(LPCSTR szPath) : m_szPath(szPath) {}

    int32_t Int(LPCSTR szSection, LPCSTR szKey, int32_t nDefault) const
    {
        // The profile call returns an unsigned number, so a default of -1 comes back as 0xFFFFFFFF
        // and the cast turns it into -1 again.
        return static_cast<int32_t>(GetPrivateProfileIntA(szSection, szKey, nDefault, m_szPath));
    }
    CString String(LPCSTR szSection, LPCSTR szKey, LPCSTR szDefault) const
    {
        char buffer[kValueSize] = {};
        // A missing section or key yields szDefault, which is how optional keys get their fallback
        // without a separate test.
        GetPrivateProfileStringA(szSection, szKey, szDefault, buffer, kValueSize, m_szPath);
        return CString(buffer);
    }

private:
    // A borrowed pointer, not a copy: the path text has to stay alive as long as the reader is
    // used.
    LPCSTR m_szPath;
};

// A key: the base word (with an ending's suffix) followed by a number.
CString NumberedKey(LPCSTR szBase, int32_t n)
{
    CString sKey;
    // For example, the base "cVarB" and the number 2 give the key "cVarB2".
    sKey.Format("%s%d", szBase, n);
    return sKey;
}

// Compares two names for the bestiary: the letters A to Z count as a to z,
// every other byte by its unsigned value, and a text that begins a longer
// one sorts first. True when a sorts strictly before b.
bool NameSortsBefore(const CString& a, const CString& b)
{
    // Folds plain ASCII letters alone, 'A' (65) becoming 'a' (97), so the order does not depend on
    // the locale. The bytes are taken as unsigned so that those above 127 sort after the letters
    // instead of turning negative.
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    const int nA = a.GetLength();
    const int nB = b.GetLength();
    LPCSTR szA = a;
    LPCSTR szB = b;
    for (int i = 0; i < nA && i < nB; ++i) {
        const unsigned char cA = fold(static_cast<unsigned char>(szA[i]));
        const unsigned char cB = fold(static_cast<unsigned char>(szB[i]));
        if (cA != cB)
            return cA < cB;
    }
    // Reached when one text begins the other: "Bat" against "bats" agrees for three letters, and 3
    // < 4 puts "Bat" first. "Bat" against "bat" gives false both ways, so names differing in case
    // alone are not exchanged by the sort.
    return nA < nB;
}

} // namespace journalscreen

// ---- Quest definitions and checks -----------------------------------------------------------

uint8_t CQuestEntry::ParseCondition(LPCSTR szWord)
{
    // Matched without regard to case, so "eq" and "EQ" mean the same.
    static const std::pair<const char*, uint8_t> kWords[] = {
        {"EQ", ConditionEQ}, {"GT", ConditionGT}, {"LT", ConditionLT}, {"NE", ConditionNE}};
    for (const auto& word : kWords)
        if (_stricmp(szWord, word.first) == 0)
            return word.second;
    // Any other word, including the placeholder for a missing key, gives a condition that
    // CheckHolds accepts as true. An unreadable condition therefore does not block a quest.
    return ConditionUnset;
}

// Reads the number of quests from the "init" section and then one section per quest, named by its
// index: "0", "1" and so on. The index is also the quest's identity in the list and in
// OnQuestChosen. Returns the number of records, 0 when the count is missing or negative.
int32_t CQuestEntry::ReadDefinitions(LPCSTR szPath, std::vector<CQuestEntry>& quests)
{
    using journalscreen::NumberedKey;
    const journalscreen::DefinitionReader file(szPath);
    // The clamp bounds the number of records whatever the file says; without it a negative count
    // would become a huge size in the cast below.
    const int32_t nCount = std::clamp(file.Int(journalscreen::kInitSection, "questcount", 0), 0, kMaxQuests);
    // Every read starts from fresh records: nothing of an earlier file stays.
    quests.assign(static_cast<size_t>(nCount), CQuestEntry());
    for (int32_t q = 0; q < nCount; ++q) {
        CQuestEntry& quest = quests[static_cast<size_t>(q)];
        CString sSection;
        sSection.Format("%d", q);
        quest.m_title = static_cast<DWORD>(file.Int(sSection, "title", 0));
        quest.m_descAssigned = static_cast<DWORD>(file.Int(sSection, "descAssigned", 0));
        for (int32_t k = 0; k < kMaxEndings; ++k) {
            // The first ending has no suffix, so the keys run "descCompleted", "descCompletedB",
            // "descCompletedC" and on to "E".
            const CString sKey = CString("descCompleted") + journalscreen::kEndingSuffix[k];
            quest.m_descCompleted[k] = static_cast<DWORD>(file.Int(sSection, sKey, 0));
        }

        // The check arrays have a fixed size, so the count is limited before it drives the loop
        // that fills them.
        quest.m_assignedChecks = std::clamp(file.Int(sSection, "assignedChecks", 0), 0, kMaxChecks);
        for (int32_t n = 0; n < quest.m_assignedChecks; ++n) {
            // Keys count from 1 and the arrays from 0: "aVar1" goes to m_aVar[0].
            quest.m_aVar[n] = file.String(sSection, NumberedKey("aVar", n + 1), journalscreen::kUnsetWord);
            quest.m_aScope[n] = file.String(sSection, NumberedKey("aScope", n + 1), journalscreen::kDefaultScope);
            quest.m_aValue[n] = file.Int(sSection, NumberedKey("aValue", n + 1), -1);
            quest.m_aCondition[n] =
                ParseCondition(file.String(sSection, NumberedKey("aCondition", n + 1), journalscreen::kUnsetWord));
        }
        // No ending reached yet. IsCompleted sets this when an ending's checks hold, and
        // GetQuestDescription gives an empty completed text until then.
        quest.m_ending = -1;

        // There is at least one ending, even when the file gives none or 0.
        quest.m_possibleEndings = std::clamp(file.Int(sSection, "possibleEndings", 1), 1, kMaxEndings);
        // Each ending fills its own slots, so the direction of this loop has no effect on the
        // result. What decides between endings is the upward order of the test in IsCompleted.
        for (int32_t k = quest.m_possibleEndings - 1; k >= 0; --k) {
            const CString sSuffix = journalscreen::kEndingSuffix[k];
            quest.m_completeChecks[k] = std::clamp(file.Int(sSection, "completeChecks" + sSuffix, 0), 0, kMaxChecks);
            for (int32_t n = 0; n < quest.m_completeChecks[k]; ++n) {
                // The suffix comes before the number: for k = 1 and n = 0 the key is "cVarB1".
                quest.m_cVar[k][n] =
                    file.String(sSection, NumberedKey("cVar" + sSuffix, n + 1), journalscreen::kUnsetWord);
                quest.m_cScope[k][n] =
                    file.String(sSection, NumberedKey("cScope" + sSuffix, n + 1), journalscreen::kDefaultScope);
                quest.m_cValue[k][n] = file.Int(sSection, NumberedKey("cValue" + sSuffix, n + 1), -1);
                quest.m_cCondition[k][n] = ParseCondition(
                    file.String(sSection, NumberedKey("cCondition" + sSuffix, n + 1), journalscreen::kUnsetWord));
            }
        }
    }
    return nCount;
}

// Looks up one script variable through the member and compares its integer value with nValue, the
// variable being on the left: "GT" holds when the variable is greater than the value.
bool CQuestEntry::CheckHolds(CGameAIBase& member, const CString& sScope, const CString& sName, uint8_t nCondition,
                             int32_t nValue)
{
    const CGameVariable* pVariable = member.GetScriptVariable(sScope, sName);
    // A variable that does not exist counts as 0. A check for "EQ" 0 or "LT" 1 thus holds before
    // any script has set the variable, while "GT" 0 fails.
    const int32_t v = pVariable != nullptr ? pVariable->m_intValue : 0;
    switch (nCondition) {
    case ConditionEQ: return v == nValue;
    case ConditionGT: return v > nValue;
    case ConditionLT: return v < nValue;
    case ConditionNE: return v != nValue;
    // ConditionUnset lands here and passes, leaving the result to the quest's other checks.
    default: return true;
    }
}

// All checks must hold, and the first failing one ends the test. A quest without checks counts as
// assigned. Completion plays no part here, so a completed quest stays in the assigned list as long
// as these checks still hold.
bool CQuestEntry::IsAssigned(CGameAIBase& member) const
{
    for (int32_t n = 0; n < m_assignedChecks; ++n)
        if (!CheckHolds(member, m_aScope[n], m_aVar[n], m_aCondition[n], m_aValue[n]))
            return false;
    return true;
}

// Not const, because it also records which ending was reached. GetQuestDescription relies on that
// record, so this has to run before a completed text is asked for. A false result leaves m_ending
// as it was.
bool CQuestEntry::IsCompleted(CGameAIBase& member)
{
    // Endings are tried from the first upward and the first whose checks all hold wins: when
    // endings 1 and 2 both hold, m_ending becomes 1. An ending with no checks holds at once, which
    // keeps later endings from being reached.
    for (int32_t k = 0; k < m_possibleEndings; ++k) {
        bool bHolds = true;
        for (int32_t n = 0; n < m_completeChecks[k] && bHolds; ++n)
            bHolds = CheckHolds(member, m_cScope[k][n], m_cVar[k][n], m_cCondition[k][n], m_cValue[k][n]);
        if (bHolds) {
            m_ending = k;
            return true;
        }
    }
    return false;
}

// ---- Bestiary definitions ---------------------------------------------------------------

int32_t CBeastEntry::ReadDefinitions(LPCSTR szPath, std::array<CBeastEntry, kMaxBeasts>& entries)
{
    const journalscreen::DefinitionReader file(szPath);
    const int32_t nCount = std::clamp(file.Int(journalscreen::kInitSection, "beastcount", 0), 0, kMaxBeasts);
    // Resets the whole fixed array, not just the first nCount entries, so a shorter file leaves no
    // creature of an earlier one behind.
    entries.fill(CBeastEntry());
    for (int32_t n = 0; n < nCount; ++n) {
        CBeastEntry& entry = entries[static_cast<size_t>(n)];
        CString sSection;
        sSection.Format("%d", n);
        entry.m_name = static_cast<DWORD>(file.Int(sSection, "name", 0));
        // Description keys count from 0, unlike the numbered keys of the quests: "desc0" goes to
        // m_desc[0]. GetBeastDescription uses a variable's value directly as this index.
        for (int32_t d = 0; d < kDescriptionCount; ++d)
            entry.m_desc[d] = static_cast<DWORD>(file.Int(sSection, journalscreen::NumberedKey("desc", d), 0));
        // A name of more than 8 characters keeps its first 8.
        entry.m_imageKnown = CResourceName(static_cast<LPCSTR>(file.String(sSection, "imageKnown", "")));
        entry.m_imageUnknown = CResourceName(static_cast<LPCSTR>(file.String(sSection, "imageUnknown", "")));
        // An entry without this key falls into class 1, the one the second class button shows.
        entry.m_class = static_cast<int16_t>(file.Int(sSection, "class", 1));
        entry.m_global = file.String(sSection, "global", journalscreen::kUnsetWord);
        entry.m_killvar = file.String(sSection, "killvar", journalscreen::kUnsetWord);
    }
    return nCount;
}

// ---- Construction ---------------------------------------------------------------------------

CVtxScreenJournal::CVtxScreenJournal()
{
    SelectVideoMode(0);
    // These eight letters are the ones used by the four key tables above. With Escape in front and
    // Return at the end they take ten places in m_keyMap, which must have room for them.
    const BYTE kLetters[] = {'J', 'B', 'Q', 'D', 'A', 'C', 'P', 'N'};
    int n = 0;
    m_keyMap[n++] = CKeyInfo(VK_ESCAPE, 255, 0);
    for (BYTE nKey : kLetters)
        m_keyMap[n++] = CKeyInfo(nKey, 0, 0);
    m_keyMap[n++] = CKeyInfo(VK_RETURN, 255, 0);
    ClearBeastKnown();
}

CVtxScreenJournal::~CVtxScreenJournal() = default;

// Returns the path by value. The readers are called with it as a temporary, which lives until the
// whole call has ended, so the pointer a DefinitionReader keeps stays valid throughout the
// reading.
CString CVtxScreenJournal::GetDefinitionPath(LPCSTR szFile) { return GetWorkingFolderFile(szFile); }

// ---- Activation, game start and end -----------------------------------------------------

void CVtxScreenJournal::OnActivate()
{
    // Everything below works on the manager's panels, so nothing is done before the layout is
    // loaded.
    if (!m_manager.m_bLoaded)
        return;
    // The bestiary is left out of this table because its page also has the picture to look after;
    // it is handled separately below.
    const std::pair<uint32_t, int32_t> kPanelPages[] = {
        {PanelMain, PageMain}, {PanelQuests, PageQuests}, {PanelJournal, PageJournal}};
    for (const auto& [nPanel, nPage] : kPanelPages) {
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nPanel))
            pPanel->SetEnabled(m_page == nPage);
        SetButtonTexts(nPanel);
    }

    CUILayoutPanel* pBestiary = m_manager.GetPanel(PanelBestiary);
    if (m_page == PageBestiary) {
        if (pBestiary != nullptr)
            pBestiary->SetEnabled(TRUE);
    } else {
        // Away from the bestiary the picture is hidden, a request not yet taken is dropped and the
        // default bitmap is bound, so a creature chosen earlier does not reappear with the page.
        // On the bestiary page this step is skipped and the picture stays as it was.
        if (pBestiary != nullptr)
            pBestiary->SetEnabled(FALSE);
        SetPictureVisible(0);
        m_pendingPicture.store(kNoPicture, std::memory_order_relaxed);
        m_useDefault.store(1, std::memory_order_relaxed);
        LoadPicture(CResourceName("DEFAULT"));
    }
    if (pBestiary != nullptr)
        pBestiary->m_bHasMouseTracking = 1;
    SetButtonTexts(PanelBestiary);

    // The order of these three calls matters. The story flag has to be set before SortBeasts
    // copies the flags, and the list is built from the order that SortBeasts leaves behind.
    // Sorting without refilling would make the ids in the list point to other creatures.
    ApplyStoryKnowledge();
    SortBeasts();
    FillBeastList();
    FillQuestList();
    FillJournalText();

    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->SetCursor(0, FALSE);
    m_manager.InvalidateAll();
}

// A control that holds the keyboard lets it go.
void CVtxScreenJournal::OnDeactivate()
{
    m_manager.EndKeyboardCapture();
}

// Music goes on between the steps of the long load.
void CVtxScreenJournal::OnGameStart()
{
    // The layout comes first; the two definition files after it fill plain records and touch no
    // control. The lists are filled later, in OnActivate.
    m_manager.fInit(this, CResourceName("GUIJRNL"));
    ServiceFrameMusic();
    ReadBeastData();
    ServiceFrameMusic();
    ReadQuestData();
    ServiceFrameMusic();
}

// Takes down the layout. The quest and creature records stay in memory until the next OnGameStart
// replaces them.
void CVtxScreenJournal::OnGameEnd()
{
    m_manager.Uninit();
}

void CVtxScreenJournal::SetButtonTexts(uint32_t nPanel)
{
    // A generic lambda, because the button tables differ in length and each must arrive as an
    // array whose size the loop can see.
    const auto apply = [&](const auto& buttons) {
        for (const journalscreen::ButtonText& button : buttons) {
            auto* pButton = journalscreen::ControlOf<CUIControlPushButton>(m_manager, nPanel, button.nControl);
            // A control that is absent or is not a push button is passed over, and the rest of the
            // table is still applied.
            if (pButton == nullptr)
                continue;
            pButton->SetText(FetchString(button.nText));
            pButton->m_font.SetColors(journalscreen::kButtonText, journalscreen::kButtonShade);
        }
    };
    switch (nPanel) {
    case PanelMain: apply(journalscreen::kMainButtons); break;
    case PanelQuests: apply(journalscreen::kQuestButtons); break;
    case PanelBestiary: apply(journalscreen::kBestiaryButtons); break;
    case PanelJournal: apply(journalscreen::kJournalButtons); break;
    default: break;
    }
}

// ---- Input ------------------------------------------------------------------------------

void CVtxScreenJournal::SetCtrlKey(BOOL bDown)
{
    // OnKeysPressed uses this state to tell Ctrl+P, the screenshot, from a plain P, which clicks a
    // button on the bestiary panel.
    m_bCtrlKey = bDown;
}

void CVtxScreenJournal::OnMouseMove(LONG x, LONG y)
{
    m_manager.OnMouseMove(x, y);
}

void CVtxScreenJournal::OnLButtonDblClk(LONG x, LONG y)
{
    m_manager.OnLButtonDblClk(x, y);
}

void CVtxScreenJournal::OnLButtonDown(LONG x, LONG y)
{
    // The held state changes before the controls get the event, so a handler that reads it during
    // the click finds the new state. The other button handlers keep the same order.
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnLButtonDown(x, y);
}

void CVtxScreenJournal::OnLButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnLButtonUp(x, y);
}

void CVtxScreenJournal::OnRButtonDown(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(TRUE);
    m_manager.OnRButtonDown(x, y);
}

void CVtxScreenJournal::OnRButtonUp(LONG x, LONG y)
{
    CVtxCursor::SetButtonHeld(FALSE);
    m_manager.OnRButtonUp(x, y);
}

SHORT CVtxScreenJournal::GetKeyMapCount()
{
    return kKeyCount;
}

CKeyInfo* CVtxScreenJournal::GetKeyMap()
{
    return m_keyMap;
}

// Hands out the writable buffer itself. OnKeysPressed reads the keys of a tick from its start, in
// order, and looks at no more than kKeyCount of them.
BYTE* CVtxScreenJournal::GetKeyBuffer()
{
    return m_keyBuffer;
}

// The keys of one tick in order: a control holding the keyboard first, then
// Ctrl+P's screenshot, then the first enabled panel's key table. A key that
// clicks a button ends the tick's keys.
void CVtxScreenJournal::OnKeysPressed(SHORT nKeys)
{
    struct PanelKeys {
        uint32_t nPanel;
        const journalscreen::KeyControl* pKeys;
        size_t nCount;
    };
    // The order counts: should several panels be enabled, the first one in this table gets the
    // keys.
    static const PanelKeys kPanels[] = {
        {PanelMain, journalscreen::kMainKeys, std::size(journalscreen::kMainKeys)},
        {PanelQuests, journalscreen::kQuestKeys, std::size(journalscreen::kQuestKeys)},
        {PanelBestiary, journalscreen::kBestiaryKeys, std::size(journalscreen::kBestiaryKeys)},
        {PanelJournal, journalscreen::kJournalKeys, std::size(journalscreen::kJournalKeys)},
    };
    for (SHORT i = 0; i < nKeys && i < kKeyCount; ++i) {
        const BYTE nKey = m_keyBuffer[i];
        // A true result means a control has used the key, so typing into it does not also click
        // buttons.
        if (m_manager.OnKeyDown(nKey))
            continue;
        if (m_bCtrlKey && nKey == 'P') {
            if (m_videoMode != nullptr)
                m_videoMode->RequestScreenshot();
            // Ctrl+P ends here even without a video mode. Otherwise the P would go on to the
            // bestiary's table and click control 5.
            continue;
        }
        const PanelKeys* pFirst = nullptr;
        for (const PanelKeys& panel : kPanels) {
            CUILayoutPanel* pPanel = m_manager.GetPanel(panel.nPanel);
            if (pPanel != nullptr && pPanel->m_bEnabled) {
                pFirst = &panel;
                break;
            }
        }
        // With no panel enabled the key is dropped, but the following keys are still tried.
        if (pFirst == nullptr)
            continue;
        for (size_t n = 0; n < pFirst->nCount; ++n) {
            if (pFirst->pKeys[n].nKey != nKey)
                continue;
            auto* pButton =
                journalscreen::ControlOf<CUIControlPushButton>(m_manager, pFirst->nPanel, pFirst->pKeys[n].nControl);
            // Leaves the table for this key alone; the outer loop goes on with the next one.
            if (pButton == nullptr)
                break;
            // Calls the button's own click handler, so a key and a mouse click take the same path.
            // The position is a dummy, and the page's own buttons below ignore it.
            pButton->OnLButtonClick(0, 0);
            // The click may have switched the panel or the screen. The remaining keys were pressed
            // for the old one and would otherwise click buttons on the new one.
            return;
        }
    }
}

// ---- Tick and drawing -------------------------------------------------------------------

void CVtxScreenJournal::UpdateAsync()
{
    UpdateCursor();
    m_manager.UpdateHoverTime();
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pVtxCursor != nullptr)
        g_pKelvorDravek->m_pVtxCursor->UpdatePointer(m_videoMode);
}

void CVtxScreenJournal::Render()
{
    if (CVtxGame* pGame = Game())
        pGame->DestroyDisposableItems();
    // The panels are drawn first so that the picture lies on top of them. The request is taken
    // between the two, which lets a newly chosen creature's picture show in the same frame.
    m_manager.Render();
    TakePictureRequest();
    // Tested after TakePictureRequest, so a pending request is used up even when there is nothing
    // to draw on.
    if (m_videoMode == nullptr)
        return;
    if (IsPictureVisible()) {
        DWORD nWidth = 0;
        DWORD nHeight = 0;
        m_videoMode->GetScreenSize(nWidth, nHeight);
        const RECT rScreen = {0, 0, static_cast<LONG>(nWidth), static_cast<LONG>(nHeight)};
        m_picture.RenderToSurface(0, kPictureX, kPictureY, rScreen, 0, FALSE);
    }
    m_videoMode->Present();
}

// Ignores an index outside 0 to m_partyCount - 1. The choice does not affect the quest and
// creature pages, whose variables are read through the first member.
void CVtxScreenJournal::SelectPartyMember(int32_t nIndex)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || nIndex < 0 || nIndex >= pGame->m_partyCount)
        return;
    m_selectedMember = nIndex;
    m_manager.InvalidateAll();
}

// ---- Pages ------------------------------------------------------------------------------

void CVtxScreenJournal::EnableOnlyPanel(uint32_t nPanel)
{
    // Changes the panels but not m_page. A caller that switches pages has to set m_page as well,
    // or the next OnActivate would enable the old page's panel again.
    for (uint32_t nId : {PanelMain, PanelQuests, PanelBestiary, PanelJournal})
        if (CUILayoutPanel* pPanel = m_manager.GetPanel(nId))
            pPanel->SetEnabled(nId == nPanel);
}

// Hides the picture and shows the main panel, but leaves m_page alone; the back button sets it
// right after this call.
void CVtxScreenJournal::ShowMainPanel()
{
    SetPictureVisible(0);
    EnableOnlyPanel(PanelMain);
    if (CUILayoutPanel* pBestiary = m_manager.GetPanel(PanelBestiary))
        pBestiary->m_bHasMouseTracking = 1;
    m_manager.InvalidateAll();
}

void CVtxScreenJournal::FillJournalText()
{
    CVtxGame* pGame = Game();
    auto* pArea = journalscreen::ControlOf<CUIControlTextArea>(m_manager, PanelJournal, JournalText);
    // Without a game or the text area the old text stays. The text is refilled on each activation,
    // so entries added while the screen was closed appear when it opens.
    if (pGame == nullptr || pArea == nullptr)
        return;
    pGame->m_journal.ShowChapter(0, pArea);
    m_manager.InvalidateAll();
}

// ---- Quest log ----------------------------------------------------------------------------

void CVtxScreenJournal::ReadQuestData()
{
    CQuestEntry::ReadDefinitions(GetDefinitionPath("QUESTS.INI"), m_quests);
}

void CVtxScreenJournal::FillQuestList()
{
    // The hold lasts until the end of the function because every check below reads variables
    // through the member. When it yields none, the function returns before clearing, and the lists
    // keep their earlier content.
    journalscreen::MemberHold held(journalscreen::FirstMemberId(), journalscreen::Hold::Exclusive);
    CGameSprite* pMember = held.Get();
    if (pMember == nullptr)
        return;
    auto* pList = journalscreen::ControlOf<CUIControlTextArea>(m_manager, PanelQuests, QuestList);
    auto* pDescription = journalscreen::ControlOf<CUIControlTextArea>(m_manager, PanelQuests, QuestDescription);
    auto* pCaption = journalscreen::ControlOf<CUIControlCaption>(m_manager, PanelQuests, QuestCaption);
    if (pList != nullptr)
        pList->RemoveAll();
    if (pDescription != nullptr)
        pDescription->RemoveAll();
    const bool bCompleted = m_questListMode == 1;
    const DWORD nCaption = bCompleted ? journalscreen::kCompletedCaption : journalscreen::kAssignedCaption;
    for (size_t q = 0; q < m_quests.size(); ++q) {
        CQuestEntry& quest = m_quests[q];
        if (pCaption != nullptr)
            pCaption->SetText(FetchString(nCaption));
        // Beyond choosing what to list, the completed test stores the ending in the quest. This is
        // why it runs even when the list control is missing.
        const bool bListed = bCompleted ? quest.IsCompleted(*pMember) : quest.IsAssigned(*pMember);
        // The line carries the index in m_quests, not its place in the list. If quests 0 and 2 are
        // listed, the second line has id 2 and a click on it still finds the right record.
        if (bListed && pList != nullptr)
            journalscreen::AddLine(*pList, "- " + FetchString(quest.m_title), static_cast<int32_t>(q));
    }
}

// Gives an empty text for an index outside the records. The current list mode picks the text: with
// mode 1 and m_ending 1 it is the one read from "descCompletedB", in any other mode the assigned
// text.
void CVtxScreenJournal::GetQuestDescription(int32_t nQuest, CString& sText)
{
    sText.Empty();
    if (nQuest < 0 || static_cast<size_t>(nQuest) >= m_quests.size())
        return;
    const CQuestEntry& quest = m_quests[static_cast<size_t>(nQuest)];
    if (m_questListMode != 1) {
        sText = FetchString(quest.m_descAssigned);
        return;
    }
    // A quest that no completed-mode rebuild found completed has no ending.
    if (quest.m_ending >= 0 && quest.m_ending < CQuestEntry::kMaxEndings)
        sText = FetchString(quest.m_descCompleted[quest.m_ending]);
}

void CVtxScreenJournal::OnQuestChosen(int32_t nQuest)
{
    auto* pDescription = journalscreen::ControlOf<CUIControlTextArea>(m_manager, PanelQuests, QuestDescription);
    if (pDescription == nullptr)
        return;
    // The old text goes first, since AddLine appends. An unknown quest then leaves a single empty
    // line.
    pDescription->RemoveAll();
    CString sText;
    GetQuestDescription(nQuest, sText);
    journalscreen::AddLine(*pDescription, sText, -1);
}

// ---- Bestiary ---------------------------------------------------------------------------

// The flags of the entries read are cleared; the others keep theirs.
void CVtxScreenJournal::ReadBeastData()
{
    // Clearing the flags here means that known flags from a saved game have to be restored after
    // this call; restored earlier, those of the entries read would be lost.
    m_beastCount = CBeastEntry::ReadDefinitions(GetDefinitionPath("BEAST.INI"), m_beasts);
    for (int32_t n = 0; n < m_beastCount; ++n)
        m_beastKnown[n].store(0, std::memory_order_relaxed);
}

// Marks one fixed creature as known once the global story variable is above 0. It can set the flag
// but does not clear it, so a later drop of the variable has no effect on the bestiary.
void CVtxScreenJournal::ApplyStoryKnowledge()
{
    journalscreen::MemberHold held(journalscreen::FirstMemberId(), journalscreen::Hold::Exclusive);
    CGameSprite* pMember = held.Get();
    if (pMember == nullptr)
        return;
    const CGameVariable* pVariable = pMember->GetScriptVariable("GLOBAL", kStoryVariable);
    if (pVariable != nullptr && pVariable->m_intValue > 0)
        SetBeastKnown(kStoryBeast);
}

// The flags are read once, so that an entry marked meanwhile by the drawing
// thread shows at the next rebuild. The names are fetched once; the pass
// then exchanges entries as a selection of the smallest name does.
void CVtxScreenJournal::SortBeasts()
{
    // First pass: the known entries move to the front in file order. With five entries of which 1
    // and 3 are known, m_displayEntry begins 1, 3.
    bool bKnown[kBeastCount] = {};
    int32_t nKnown = 0;
    for (int32_t n = 0; n < m_beastCount; ++n) {
        bKnown[n] = GetBeastKnown(n) != 0;
        if (bKnown[n])
            m_displayEntry[nKnown++] = static_cast<int16_t>(n);
    }
    // Second pass: the others follow, still in file order, which gives 1, 3, 0, 2, 4 in the same
    // example. Each entry lands in exactly one of the two groups, so every position below
    // m_beastCount is filled.
    int32_t nPosition = nKnown;
    for (int32_t n = 0; n < m_beastCount; ++n)
        if (!bKnown[n])
            m_displayEntry[nPosition++] = static_cast<int16_t>(n);
    // Marks the positions, not the entries: 1, 1, 0, 0, 0 in the example. The sort below moves
    // entries within the known group alone, so these marks stay right.
    for (int32_t p = 0; p < m_beastCount; ++p)
        m_displayKnown[p] = p < nKnown ? 1 : 0;

    std::vector<CString> names(static_cast<size_t>(nKnown));
    for (int32_t p = 0; p < nKnown; ++p)
        names[static_cast<size_t>(p)] = FetchString(m_beasts[static_cast<size_t>(m_displayEntry[p])].m_name);
    for (int32_t p = 0; p + 1 < nKnown; ++p) {
        for (int32_t q = p + 1; q < nKnown; ++q) {
            if (!journalscreen::NameSortsBefore(names[static_cast<size_t>(q)], names[static_cast<size_t>(p)]))
                continue;
            // Both arrays are exchanged together, because names[p] must remain the name of the
            // entry at position p. If entry 3's name sorts before entry 1's, the order becomes 3,
            // 1, 0, 2, 4.
            std::swap(m_displayEntry[p], m_displayEntry[q]);
            std::swap(names[static_cast<size_t>(p)], names[static_cast<size_t>(q)]);
        }
    }
}

void CVtxScreenJournal::FillBeastList()
{
    auto* pList = journalscreen::ControlOf<CUIControlTextArea>(m_manager, PanelBestiary, CreatureList);
    if (pList == nullptr)
        return;
    pList->RemoveAll();
    pList->m_rgbHighlight = journalscreen::kCreatureHighlight;
    bool bAny = false;
    for (int32_t p = 0; p < m_beastCount; ++p) {
        const CBeastEntry& entry = m_beasts[static_cast<size_t>(m_displayEntry[p])];
        // Uses the copy made by SortBeasts, not the live flag. A creature that becomes known after
        // the sort waits for the next one, and the list agrees with IsBeastKnown in the meantime.
        if (entry.m_class != m_beastClass || m_displayKnown[p] != 1)
            continue;
        // The id is the display position p. It has to go through m_displayEntry to reach the
        // creature's record, as GetBeastDescription and TakePictureRequest do.
        journalscreen::AddLine(*pList, FetchString(entry.m_name), p);
        bAny = true;
    }
    if (!bAny) {
        // Position 0 is just a filler here: the set default flag makes TakePictureRequest load
        // "DEFAULT" whatever creature stands there.
        SetPendingPicture(0, 1);
        journalscreen::AddLine(*pList, FetchString(journalscreen::kNoCreature), kPlaceholderPicture);
    }
    pList->SetTopLine(pList->GetLinePosition(0));
    auto* pDescription = journalscreen::ControlOf<CUIControlTextArea>(m_manager, PanelBestiary, CreatureDescription);
    if (pDescription != nullptr)
        pDescription->RemoveAll();
}

// Takes a display position and answers from the sorted copy, whereas GetBeastKnown takes an index
// in file order and reads the live flag. The two numbers are not interchangeable.
BOOL CVtxScreenJournal::IsBeastKnown(int32_t nPosition) const
{
    if (nPosition < 0 || nPosition >= m_beastCount)
        return FALSE;
    return m_displayKnown[nPosition] == 1;
}

void CVtxScreenJournal::GetBeastDescription(int32_t nPosition, CString& sText)
{
    sText.Empty();
    // The member itself is not read; the description needs just the game's variables. Still,
    // without a member the text stays empty.
    journalscreen::MemberHold held(journalscreen::FirstMemberId(), journalscreen::Hold::Exclusive);
    CVtxGame* pGame = Game();
    if (held.Get() == nullptr || pGame == nullptr || nPosition < 0 || nPosition >= m_beastCount)
        return;
    const CBeastEntry& entry = m_beasts[static_cast<size_t>(m_displayEntry[nPosition])];
    int32_t nDescription = 0;
    // The comparison with "XXXXXXXX" is case-sensitive; a variable that
    // does not exist, or a value outside 0..9, shows desc0.
    if (entry.m_global != journalscreen::kUnsetWord) {
        const CGameVariable* pVariable = pGame->GetVariables()->FindVariable(entry.m_global);
        const int32_t nValue = pVariable != nullptr ? pVariable->m_intValue : 0;
        // The value picks the text directly: 3 shows desc3, while 12 or -1 leaves the index at 0.
        if (nValue >= 0 && nValue < CBeastEntry::kDescriptionCount)
            nDescription = nValue;
    }
    sText = FetchString(entry.m_desc[nDescription]);
}

// There is a single slot, so a new request replaces one that Render has not taken yet. The bitmap
// is not bound here but in TakePictureRequest.
void CVtxScreenJournal::SetPendingPicture(int32_t nIndex, int32_t bUseDefault)
{
    m_useDefault.store(bUseDefault, std::memory_order_relaxed);
    m_pendingPicture.store(nIndex, std::memory_order_relaxed);
    m_manager.InvalidateAll();
}

void CVtxScreenJournal::OnBeastChosen(int32_t nId)
{
    auto* pDescription = journalscreen::ControlOf<CUIControlTextArea>(m_manager, PanelBestiary, CreatureDescription);
    if (pDescription == nullptr)
        return;
    pDescription->RemoveAll();
    CString sText;
    // Tested first because this id is a marker and not a display position. It serves as both the
    // id of the "no creature" line and the picture request for it.
    if (nId == kPlaceholderPicture) {
        sText = FetchString(journalscreen::kNoCreatureText);
        SetPendingPicture(kPlaceholderPicture, 0);
    } else if (IsBeastKnown(nId)) {
        GetBeastDescription(nId, sText);
        SetPendingPicture(nId, 0);
    }
    // Reached in all cases: an id that is neither the marker nor a known creature adds an empty
    // line and leaves the picture unchanged.
    journalscreen::AddLine(*pDescription, sText, -1);
}

// The holders' binding rule without a background request: the old bitmap
// is handed back, an empty or unknown name leaves the picture empty.
void CVtxScreenJournal::LoadPicture(const CResourceName& name)
{
    CBmpResourceHolder& holder = m_picture.m_resource;
    holder.m_pResource = BindResourceByName(holder.m_pResource, holder.m_name, holder.m_requested,
                                            CBitmapImage::ResourceType, name, FALSE);
}

// Run by Render on each frame. It turns the stored number into a bitmap name, binds it and empties
// the slot, so a request is loaded once and not again with every frame.
void CVtxScreenJournal::TakePictureRequest()
{
    const int32_t nIndex = m_pendingPicture.load(std::memory_order_relaxed);
    if (nIndex == kNoPicture)
        return;
    if (nIndex == kPlaceholderPicture) {
        // The "no creature" line has its own bitmap, separate from the "DEFAULT" one used for
        // unknown positions and for requests with the default flag set.
        LoadPicture(CResourceName("IMAGE"));
    } else if (!IsBeastKnown(nIndex) || m_useDefault.load(std::memory_order_relaxed) != 0) {
        LoadPicture(CResourceName("DEFAULT"));
        m_useDefault.store(0, std::memory_order_relaxed);
    } else {
        // The request is a display position, so m_displayEntry translates it into the index of the
        // creature's record. IsBeastKnown has already checked its range.
        LoadPicture(m_beasts[static_cast<size_t>(m_displayEntry[nIndex])].m_imageKnown);
    }
    m_pendingPicture.store(kNoPicture, std::memory_order_relaxed);
}

// ---- The bestiary flags of the saved game ----

void CVtxScreenJournal::WriteBeastKnown(uint8_t* pBuffer)
{
    // Writes kBeastCount bytes whatever number of creatures was read, so the buffer must have room
    // for all of them and the size does not vary with the definitions file.
    for (int n = 0; n < kBeastCount; ++n)
        pBuffer[n] = m_beastKnown[n].load(std::memory_order_relaxed);
}

// Expects kBeastCount bytes, the layout written by WriteBeastKnown. SortBeasts takes any value
// other than 0 as known. The list follows at the next sort, not at once.
void CVtxScreenJournal::ReadBeastKnown(const uint8_t* pBuffer)
{
    for (int n = 0; n < kBeastCount; ++n)
        m_beastKnown[n].store(pBuffer[n], std::memory_order_relaxed);
}

void CVtxScreenJournal::ClearBeastKnown()
{
    for (std::atomic<uint8_t>& known : m_beastKnown)
        known.store(0, std::memory_order_relaxed);
}

// The index comes from the animation data, so it is checked here.
void CVtxScreenJournal::SetBeastKnown(int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= kBeastCount)
        return;
    m_beastKnown[nIndex].store(1, std::memory_order_relaxed);
}

uint8_t CVtxScreenJournal::GetBeastKnown(int32_t nIndex) const
{
    if (nIndex < 0 || nIndex >= kBeastCount)
        return 0;
    // The index is the creature's number in the definitions file, not its place in the sorted
    // list.
    return m_beastKnown[nIndex].load(std::memory_order_relaxed);
}

// ---- Controls -----------------------------------------------------------------------------

namespace journalscreen {

// Each page button ends with every panel redrawn.
void OpenPage(CVtxScreenJournal& screen, uint32_t nPanel, int32_t nPage, BOOL bPicture)
{
    screen.SetPictureVisible(bPicture);
    screen.EnableOnlyPanel(nPanel);
    // Remembered so that OnActivate enables the same panel when the screen is opened again.
    screen.m_page = nPage;
    screen.m_manager.InvalidateAll();
}

} // namespace journalscreen

CUIControlButtonJournalQuests::CUIControlButtonJournalQuests(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalQuests::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenJournal* pScreen = JournalScreen())
        journalscreen::OpenPage(*pScreen, CVtxScreenJournal::PanelQuests, CVtxScreenJournal::PageQuests, 0);
}

// Treated as another click. Opening the same page twice sets the same state again, so the repeat
// changes nothing further.
void CUIControlButtonJournalQuests::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

CUIControlButtonJournalBestiary::CUIControlButtonJournalBestiary(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalBestiary::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // The one page that asks for the picture to be visible; the quest and journal pages pass 0 and
    // thereby hide it.
    if (CVtxScreenJournal* pScreen = JournalScreen())
        journalscreen::OpenPage(*pScreen, CVtxScreenJournal::PanelBestiary, CVtxScreenJournal::PageBestiary, 1);
}

void CUIControlButtonJournalBestiary::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

CUIControlButtonJournalEntries::CUIControlButtonJournalEntries(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalEntries::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    if (CVtxScreenJournal* pScreen = JournalScreen())
        journalscreen::OpenPage(*pScreen, CVtxScreenJournal::PanelJournal, CVtxScreenJournal::PageJournal, 0);
}

void CUIControlButtonJournalEntries::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

// The world screen is looked up once, when the control is built, and may be null; the click
// handler tests for that.
CUIControlButtonJournalDone::CUIControlButtonJournalDone(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE),
      m_pWorld(WorldScreen())
{
}

// The page stays as it is, so the screen reopens on it.
void CUIControlButtonJournalDone::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenJournal* pScreen = JournalScreen();
    // The last test keeps a repeated click, such as a double click, from selecting the world
    // screen again. The global pointer can be used without a test at that point because
    // JournalScreen gives null when it is unset.
    if (pScreen == nullptr || m_pWorld == nullptr || g_pKelvorDravek->GetCurrentScreen() == m_pWorld)
        return;
    pScreen->SelectScreen(m_pWorld);
}

void CUIControlButtonJournalDone::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

CUIControlTextAreaJournalQuests::CUIControlTextAreaJournalQuests(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, BYTE{1})
{
    EnableMouseTracking();
}

void CUIControlTextAreaJournalQuests::OnStringClicked(int32_t nData)
{
    // nData is the id given to the line in FillQuestList, the quest's index in m_quests.
    if (CVtxScreenJournal* pScreen = JournalScreen())
        pScreen->OnQuestChosen(nData);
}

CUIControlButtonJournalBack::CUIControlButtonJournalBack(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalBack::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenJournal* pScreen = JournalScreen();
    if (pScreen == nullptr)
        return;
    pScreen->ShowMainPanel();
    // ShowMainPanel does not set the page, so without this line the next activation would return
    // to the page just left.
    pScreen->m_page = CVtxScreenJournal::PageMain;
    pScreen->m_manager.InvalidateAll();
}

CUIControlButtonJournalAssigned::CUIControlButtonJournalAssigned(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalAssigned::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenJournal* pScreen = JournalScreen();
    // A click on the mode already shown does nothing, which keeps the list and the description of
    // the chosen quest in place.
    if (pScreen == nullptr || pScreen->m_questListMode == 0)
        return;
    // The mode has to be set first, because FillQuestList reads it to choose the caption and the
    // test for each quest.
    pScreen->SetQuestListMode(0);
    pScreen->FillQuestList();
}

void CUIControlButtonJournalAssigned::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

CUIControlButtonJournalCompleted::CUIControlButtonJournalCompleted(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalCompleted::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    CVtxScreenJournal* pScreen = JournalScreen();
    if (pScreen == nullptr || pScreen->m_questListMode == 1)
        return;
    pScreen->SetQuestListMode(1);
    // This rebuild also records each completed quest's ending, which the descriptions shown in
    // this mode depend on.
    pScreen->FillQuestList();
}

void CUIControlButtonJournalCompleted::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

CUIControlTextAreaJournalCreatures::CUIControlTextAreaJournalCreatures(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlTextArea(pPanel, pRecord, BYTE{1})
{
    EnableMouseTracking();
}

void CUIControlTextAreaJournalCreatures::OnStringClicked(int32_t nData)
{
    // nData is a display position or kPlaceholderPicture, as FillBeastList assigned it.
    if (CVtxScreenJournal* pScreen = JournalScreen())
        pScreen->OnBeastChosen(nData);
}

namespace journalscreen {

// A class button: nothing when its class is shown already.
void ShowBeastClass(int16_t nClass)
{
    CVtxScreenJournal* pScreen = JournalScreen();
    if (pScreen == nullptr || pScreen->m_beastClass == nClass)
        return;
    // The creature shown so far may not belong to the new class, so the default bitmap replaces
    // its picture, just as FillBeastList empties the description.
    pScreen->SetPendingPicture(0, 1);
    // FillBeastList filters by this class, so it is set first. No new sort is needed: the sorted
    // order covers both classes and the filter picks from it.
    pScreen->SetBeastClass(nClass);
    pScreen->FillBeastList();
}

} // namespace journalscreen

CUIControlButtonJournalClassFirst::CUIControlButtonJournalClassFirst(CUILayoutPanel* pPanel, const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalClassFirst::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    journalscreen::ShowBeastClass(0);
}

void CUIControlButtonJournalClassFirst::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

CUIControlButtonJournalClassSecond::CUIControlButtonJournalClassSecond(CUILayoutPanel* pPanel,
                                                                       const uint8_t* pRecord)
    : CUIControlPushButton(pPanel, pRecord, MouseLeft, FALSE)
{
}

void CUIControlButtonJournalClassSecond::OnLButtonClick(int32_t /*x*/, int32_t /*y*/)
{
    // Class 1 also holds the creatures whose section has no "class" key.
    journalscreen::ShowBeastClass(1);
}

void CUIControlButtonJournalClassSecond::OnLButtonDoubleClick(int32_t x, int32_t y)
{
    OnLButtonClick(x, y);
}

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenJournal::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // The label selects the control's class and runs across the whole screen, unlike the control
    // ids in the button tables, which restart in each panel. A new control class needs a case
    // here, since an unlisted label yields null.
    switch (nLabel) {
    case 1: return MakeSized<CUIControlButtonJournalQuests>(nAvailable, pPanel, pRecord);
    case 2: return MakeSized<CUIControlButtonJournalBestiary>(nAvailable, pPanel, pRecord);
    case 3: return MakeSized<CUIControlButtonJournalEntries>(nAvailable, pPanel, pRecord);
    case 4: return MakeSized<CUIControlButtonJournalDone>(nAvailable, pPanel, pRecord);
    case 5: return MakeSized<CUIControlTextAreaJournalQuests>(nAvailable, pPanel, pRecord);
    case 6: return MakeSized<CUIControlButtonJournalBack>(nAvailable, pPanel, pRecord);
    case 7: return MakeSized<CUIControlButtonJournalAssigned>(nAvailable, pPanel, pRecord);
    case 8: return MakeSized<CUIControlButtonJournalCompleted>(nAvailable, pPanel, pRecord);
    case 9: return MakeSized<CUIControlTextAreaJournalCreatures>(nAvailable, pPanel, pRecord);
    case 10: return MakeSized<CUIControlButtonJournalClassFirst>(nAvailable, pPanel, pRecord);
    case 11: return MakeSized<CUIControlButtonJournalClassSecond>(nAvailable, pPanel, pRecord);
    default: return nullptr;
    }
}
