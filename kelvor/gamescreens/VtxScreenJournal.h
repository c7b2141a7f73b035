// gamescreens/: the screens opened during play besides the world screen: the
// journal, area map, world map, store and spell screens (and the bare
// screen nothing opens, VtxScreenUnreferenced).
//
// The journal screen: the party's records on four pages of the layout
// "GUIJRNL": the main page (panel 0) with its three page buttons, the quest
// log (panel 1), the bestiary (panel 2) and the diary of the game's journal
// (panel 3). A game screen built, owned and destroyed by the application
// object and kept in the frame's screen list.
//
// The quests and the creatures are defined by two private-profile files in
// the working folder, "QUESTS.INI" and "BEAST.INI", read at every game
// start (CQuestEntry::ReadDefinitions, CBeastEntry::ReadDefinitions). A
// quest's state is never stored: each rebuild of the list tests its checks
// against the current script variables. Which creatures the party knows is
// game state: 256 flags kept in the saved game.
//
// Threads: input, activation, the controls and UpdateAsync run on the timer
// thread; Render runs on the main thread under the game-state object's draw
// lock. The screen has no lock of its own. The known flags are set on the
// main thread by the animation types while they draw and read on the tick;
// the picture request (pending index, use-default flag) and the
// picture-visible flag are written on the tick and read by Render: all of
// them are relaxed atomics.
#pragma once

#include "game/StoryNames.h"
#include "screen/CGameScreen.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "video/DkVidBitmap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CGameAIBase;

// One quest of "QUESTS.INI": its texts, the checks that make it assigned
// and, per ending (1 to 5), the checks that complete it. A check compares a
// script variable (name and scope) with a value.
class CQuestEntry {
public:
    static constexpr int32_t kMaxQuests = 1000;
    static constexpr int32_t kMaxChecks = 10;
    static constexpr int32_t kMaxEndings = 5;
    // The stored conditions; any other text of the file stores
    // ConditionUnset, a check that always holds.
    enum : uint8_t { ConditionEQ = 0, ConditionGT = 1, ConditionLT = 2, ConditionNE = 3, ConditionUnset = 0xFF };

    // Reads the quests of a definitions file into the table (which it
    // replaces) and answers their number. "questcount" is held to
    // 0..kMaxQuests, each check count to 0..kMaxChecks and "possibleEndings"
    // to 1..kMaxEndings; a missing file gives no quests.
    static int32_t ReadDefinitions(LPCSTR szPath, std::vector<CQuestEntry>& quests);
    // The stored value of a condition word ("EQ", "GT", "LT", "NE" in any
    // case); ConditionUnset for any other text.
    static uint8_t ParseCondition(LPCSTR szWord);
    // Whether one check holds for the variables seen from the member: a
    // variable that does not exist reads as 0.
    static bool CheckHolds(CGameAIBase& member, const CString& sScope, const CString& sName, uint8_t nCondition,
                           int32_t nValue);

    // All assigned checks hold (none: always), tested in order up to the
    // first that fails.
    bool IsAssigned(CGameAIBase& member) const;
    // The first ending, in order, whose checks all hold becomes m_ending;
    // false, with m_ending left as it was, when none holds.
    bool IsCompleted(CGameAIBase& member);

    DWORD m_title = 0;
    DWORD m_descAssigned = 0;
    DWORD m_descCompleted[kMaxEndings] = {};
    int32_t m_assignedChecks = 0;
    CString m_aVar[kMaxChecks];
    CString m_aScope[kMaxChecks];
    uint8_t m_aCondition[kMaxChecks] = {};
    int32_t m_aValue[kMaxChecks] = {};
    int32_t m_possibleEndings = 1;
    // The ending (0..4) the last completed-mode rebuild found; -1 after
    // reading.
    int32_t m_ending = -1;
    int32_t m_completeChecks[kMaxEndings] = {};
    CString m_cVar[kMaxEndings][kMaxChecks];
    CString m_cScope[kMaxEndings][kMaxChecks];
    uint8_t m_cCondition[kMaxEndings][kMaxChecks] = {};
    int32_t m_cValue[kMaxEndings][kMaxChecks] = {};
};

// One creature of "BEAST.INI". Its known flag is kept by the journal screen
// (CVtxScreenJournal::m_beastKnown, by the entry's index), the one place the
// saved game and the animation types read and write.
class CBeastEntry {
public:
    static constexpr int32_t kMaxBeasts = 256;
    static constexpr int32_t kDescriptionCount = 10;

    // Reads the creatures of a definitions file into entries 0.. of the
    // table and answers their number; "beastcount" is held to 0..kMaxBeasts
    // and the image names keep their first 8 characters. A missing file
    // gives no creatures.
    static int32_t ReadDefinitions(LPCSTR szPath, std::array<CBeastEntry, kMaxBeasts>& entries);

    DWORD m_name = 0;
    DWORD m_desc[kDescriptionCount] = {};
    CResourceName m_imageKnown;
    // Read and kept; nothing shows it.
    CResourceName m_imageUnknown;
    // Only classes 0 and 1 are listed.
    int16_t m_class = 1;
    // The global variable whose value (0..9) picks the description;
    // "XXXXXXXX" for none.
    CString m_global;
    // Read and kept; nothing depends on it.
    CString m_killvar;
};

class CVtxScreenJournal : public CGameScreen {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenJournal();
    ~CVtxScreenJournal() override;

    // Game-screen operations this screen replaces, in slot order.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnShutdown() override {}
    void OnStartup() override {}
    void OnGameStart() override;
    void OnGameEnd() override;
    BOOL WantsCtrlKey() override { return 1; }
    void SetCtrlKey(BOOL bDown) override;
    BOOL WantsMouseMove() override { return 1; }
    void OnMouseMove(LONG x, LONG y) override;
    BOOL WantsLeftButton() override { return 1; }
    void OnLButtonDblClk(LONG x, LONG y) override;
    void OnLButtonDown(LONG x, LONG y) override;
    void OnLButtonUp(LONG x, LONG y) override;
    BOOL WantsRightButton() override { return 1; }
    void OnRButtonDown(LONG x, LONG y) override;
    void OnRButtonUp(LONG x, LONG y) override;
    SHORT GetKeyMapCount() override;
    CKeyInfo* GetKeyMap() override;
    BYTE* GetKeyBuffer() override;
    void OnKeysPressed(SHORT nKeys) override;
    void UpdateAsync() override;
    void Render() override;
    void SelectPartyMember(int32_t nIndex) override;

    // Pages, and the panel each shows.
    enum : int32_t { PageMain = 1, PageJournal = 2, PageQuests = 3, PageBestiary = 4 };
    enum : uint32_t { PanelMain = 0, PanelQuests = 1, PanelBestiary = 2, PanelJournal = 3 };
    // Controls the screen fills itself.
    enum : uint32_t {
        QuestList = 1, QuestDescription = 3, QuestCaption = 0x10000005,
        CreatureList = 0, CreatureDescription = 2, JournalText = 2,
    };
    static constexpr int kKeyCount = 10;
    // The bestiary picture's top-left corner on the screen.
    static constexpr int32_t kPictureX = 339;
    static constexpr int32_t kPictureY = 179;
    // The pending picture index of the placeholder line ("IMAGE").
    static constexpr int32_t kPlaceholderPicture = 20067;
    static constexpr int32_t kNoPicture = -1;
    // The entry that the story variable below marks known.
    static constexpr int32_t kStoryBeast = 38;
    static constexpr const char* kStoryVariable = story::kBestiaryStoryVariable;

    // The full name of a definitions file: the platform's current folder,
    // however deep, followed by a backslash and the file name; empty when
    // the folder cannot be read.
    static CString GetDefinitionPath(LPCSTR szFile);

    // ---- Pages (the screen and its page buttons) ----
    // Enables one panel of 0..3 and disables the other three.
    void EnableOnlyPanel(uint32_t nPanel);
    // Back to the main page: picture hidden, panel 0 only, panel 2 kept
    // mouse-tracking, all redrawn. Callers set the page afterwards.
    void ShowMainPanel();
    void SetPictureVisible(int32_t bVisible) { m_pictureVisible.store(bVisible, std::memory_order_relaxed); }
    BOOL IsPictureVisible() const { return m_pictureVisible.load(std::memory_order_relaxed); }
    // Chapter 0 of the game's journal into panel 3's text area.
    void FillJournalText();
    // Sets the texts and colours of a panel's buttons.
    void SetButtonTexts(uint32_t nPanel);

    // ---- Quest log ----
    void ReadQuestData();
    // Rebuilds the quest list in the current mode; nothing changes while the
    // first party member cannot be held.
    void FillQuestList();
    void SetQuestListMode(int16_t nMode) { m_questListMode = nMode; }
    // The description of a quest fitting the current mode; empty for an
    // index outside the table.
    void GetQuestDescription(int32_t nQuest, CString& sText);
    // A line of the quest list was chosen.
    void OnQuestChosen(int32_t nQuest);

    // ---- Bestiary ----
    void ReadBeastData();
    // Entry 38 becomes known while the story variable is above 0.
    void ApplyStoryKnowledge();
    // Rebuilds the display copy: known entries first, sorted by name.
    void SortBeasts();
    void FillBeastList();
    // The known flag of a display position as the last rebuild saw it.
    BOOL IsBeastKnown(int32_t nPosition) const;
    // The description of a display position, picked by its global
    // variable; empty while the first party member cannot be held.
    void GetBeastDescription(int32_t nPosition, CString& sText);
    void SetPendingPicture(int32_t nIndex, int32_t bUseDefault);
    void SetBeastClass(int16_t nClass) { m_beastClass = nClass; }
    // A line of the creature list was chosen.
    void OnBeastChosen(int32_t nId);
    // Binds a bitmap name to the picture at once, without a background
    // request (the same name changes nothing).
    void LoadPicture(const CResourceName& name);
    // Render's step: takes a pending picture request.
    void TakePictureRequest();

    // The 256 bestiary "known" flags, one byte each, for the saved game.
    void WriteBeastKnown(uint8_t* pBuffer);
    void ReadBeastKnown(const uint8_t* pBuffer);
    void ClearBeastKnown();
    // Marks one entry as known (drawing an animation that names it); an
    // index outside 0..255 marks nothing.
    void SetBeastKnown(int32_t nIndex);
    // The flag of an entry (file index); 0 outside 0..255.
    uint8_t GetBeastKnown(int32_t nIndex) const;

    // The chapter to show (0 to 7); the menu buttons set it before they
    // switch here. The journal page shows chapter 0 whatever it holds.
    int32_t m_chapter = 0;

    static constexpr int kBeastCount = CBeastEntry::kMaxBeasts;
    // Per bestiary entry (file index): 1 once the party knows the creature.
    // The known flag of every CBeastEntry lives here and nowhere else.
    std::atomic<uint8_t> m_beastKnown[kBeastCount] = {};

    CKeyInfo m_keyMap[kKeyCount];
    BYTE m_keyBuffer[kKeyCount] = {};
    BOOL m_bCtrlKey = FALSE;
    int32_t m_page = PageMain;

    // Bestiary: the entries in file order, the display copy (the entry
    // index at each display position and the known flag the rebuild saw
    // there), the entry count, the picture and its state. The entries are
    // written at game start and the display copy by the rebuilds, both on
    // the tick; Render reads them to take a picture request.
    std::array<CBeastEntry, kBeastCount> m_beasts;
    int16_t m_displayEntry[kBeastCount] = {};
    uint8_t m_displayKnown[kBeastCount] = {};
    int32_t m_beastCount = 0;
    CBitmapImage m_picture;
    std::atomic<int32_t> m_pictureVisible{0};
    int16_t m_beastClass = 0;
    std::atomic<int32_t> m_pendingPicture{kNoPicture};
    std::atomic<int32_t> m_useDefault{0};

    // Quests: the table in file order, and the list mode (0 assigned, 1
    // completed), which persists between visits and games.
    std::vector<CQuestEntry> m_quests;
    int16_t m_questListMode = 0;
};

// ---- The controls of "GUIJRNL" ----

// The main page's Quests button (panel 0, control 0).
class CUIControlButtonJournalQuests : public CUIControlPushButton {
public:
    CUIControlButtonJournalQuests(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// The main page's Bestiary button (panel 0, control 1).
class CUIControlButtonJournalBestiary : public CUIControlPushButton {
public:
    CUIControlButtonJournalBestiary(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// The main page's Journal button (panel 0, control 2).
class CUIControlButtonJournalEntries : public CUIControlPushButton {
public:
    CUIControlButtonJournalEntries(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// Done on every page: back to the world screen.
class CUIControlButtonJournalDone : public CUIControlPushButton {
public:
    CUIControlButtonJournalDone(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;

    // The world screen, as it was when the control was made.
    CGameScreen* m_pWorld;
};

// The quest list (panel 1, control 1): a line's id is its quest index.
class CUIControlTextAreaJournalQuests : public CUIControlTextArea {
public:
    CUIControlTextAreaJournalQuests(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnStringClicked(int32_t nData) override;
};

// Back to the main page (quests, bestiary and journal pages); a double
// click does nothing more.
class CUIControlButtonJournalBack : public CUIControlPushButton {
public:
    CUIControlButtonJournalBack(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// The quest page's Assigned button (panel 1, control 8).
class CUIControlButtonJournalAssigned : public CUIControlPushButton {
public:
    CUIControlButtonJournalAssigned(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// The quest page's Completed button (panel 1, control 9).
class CUIControlButtonJournalCompleted : public CUIControlPushButton {
public:
    CUIControlButtonJournalCompleted(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// The creature list (panel 2, control 0): a line's id is its display
// position, or 20067 for the placeholder line.
class CUIControlTextAreaJournalCreatures : public CUIControlTextArea {
public:
    CUIControlTextAreaJournalCreatures(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnStringClicked(int32_t nData) override;
};

// The bestiary's class buttons: class 0 (panel 2, control 5) and class 1
// (control 6).
class CUIControlButtonJournalClassFirst : public CUIControlPushButton {
public:
    CUIControlButtonJournalClassFirst(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

class CUIControlButtonJournalClassSecond : public CUIControlPushButton {
public:
    CUIControlButtonJournalClassSecond(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    void OnLButtonClick(int32_t x, int32_t y) override;
    void OnLButtonDoubleClick(int32_t x, int32_t y) override;
};

// The application's journal screen; null before the application or the
// screen exists, and after they are gone.
CVtxScreenJournal* JournalScreen();
