// The party-slot rows of the multiplayer screen's panel 0 and the terms the
// rows and the panels share.
#include "menuscreens/VtxScreenMultiPlayer.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMultiplayerSettings.h"
#include "network/DkNetwork.h"
#include "ui/DkUIControls.h"
#include "ui/controls/Caption.h"
#include "util/ByteOrder.h"

// The layers build in unity batches: the helpers' names are the rows' own.
namespace multiplayerslots {

// As a string reference, -1 means no name. It is both the value tested for in a creature's name
// field and the reference fetched as placeholder text.
constexpr int32_t kNoName = -1;
constexpr uint8_t kStatusEmpty = 0;
constexpr uint8_t kStatusFilled = 1;
constexpr uint8_t kStatusCreating = 2;

// Returns a reference, so its users make no null test: a game with its settings must exist before
// a row or a term is read.
CMultiplayerSettings& Settings()
{
    return *RequiredGame().GetMultiplayerSettings();
}

CNetwork& Network()
{
    return App().m_network;
}

// What a row reads of its character slot.
struct SlotFacts {
    // The defaults describe an empty slot. RefreshCharacterRow relies on this when the joined flag
    // is set: it skips ReadSlot, and the untouched facts then answer Filled() with FALSE.
    uint8_t status = kStatusEmpty;
    int32_t characterId = -1;
    int32_t controller = 0;   // player slot; -1 read as 0
    BOOL ready = FALSE;

    // The status comes from the settings and the id from the game's own slot table, so the two can
    // disagree. Only a slot on which both agree counts as filled.
    BOOL Filled() const { return status == kStatusFilled && characterId != -1; }
    // Status 1 with id -1: marked filled, but the game holds no character. Such a slot is neither
    // Filled nor Empty, so GetSlotButtonStates leaves all three of its controls off.
    BOOL Orphaned() const { return status == kStatusFilled && characterId == -1; }
    BOOL Empty() const { return status == kStatusEmpty; }
    BOOL Creating() const { return status == kStatusCreating; }
};

// Takes one snapshot of the slot, so that the tests made on it afterwards agree with each other.
// The slot is not range-tested here; callers pass 0 to kSlotCount - 1.
SlotFacts ReadSlot(int32_t nSlot)
{
    CMultiplayerSettings& settings = Settings();
    SlotFacts facts;
    facts.status = settings.GetCharacterStatus(nSlot);
    facts.characterId = RequiredGame().GetCharacterSlot(static_cast<int16_t>(nSlot));
    facts.controller = settings.GetCharacterControlledByPlayer(nSlot);
    // A slot nobody controls falls to player slot 0, as in the popups' ControllerOf. The id and
    // name lookups by controller therefore do not receive -1.
    if (facts.controller == -1)
        facts.controller = 0;
    facts.ready = settings.GetCharacterReady(nSlot) != 0;
    return facts;
}

// The slot's character is controlled by the local player.
BOOL IsMine(const SlotFacts& facts)
{
    CNetwork& net = Network();
    const DWORD dwController = net.GetPlayerIdOfSlot(facts.controller);
    // Player ids are compared, not slots. An id of 0 means that the slot has no player; without
    // the first test, a local id of 0 would match an unoccupied slot.
    return dwController != 0 && dwController == net.GetLocalPlayerId();
}

// The creature's name and small portrait, read under a read share; the name
// of reference -1 and no portrait when it cannot be shared.
void ReadCreature(int32_t nId, CString& sName, CString& sPortrait)
{
    // Both results are set before anything can fail, so each early return, and an object that is
    // not a creature, leaves the placeholder name and no portrait.
    sName = CGameScreen::FetchString(static_cast<DWORD>(kNoName));
    sPortrait.Empty();
    if (g_pObjectRegistry == nullptr)
        return;
    CGameObject* pObject = nullptr;
    // Waits without a time limit for the share. Once it is granted, every path must reach the
    // ReleaseShare below, so no return may be added in between.
    if (g_pObjectRegistry->GetShareWait(nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject)) {
        // The OFS_ constants count from a point BASE_STATS_OFFSET bytes before m_baseStats, hence
        // the subtraction. The name is a little-endian 32-bit string reference, read bytewise
        // through ReadLE32 whatever its alignment.
        const int32_t nRef = static_cast<int32_t>(
            platform::ReadLE32(pCreature->m_baseStats + (CGameSprite::OFS_NAME - CGameSprite::BASE_STATS_OFFSET)));
        // A creature without a name reference carries its name itself, and GetName supplies it.
        sName = nRef != kNoName ? CGameScreen::FetchString(static_cast<DWORD>(nRef)) : pCreature->GetName();
        sPortrait = CResourceName::FromField(pCreature->m_baseStats +
                                             (CGameSprite::OFS_SMALL_PORTRAIT - CGameSprite::BASE_STATS_OFFSET))
                        .GetString();
    }
    g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
}

// Gives null, after an assertion, both when the panel has no control with this id and when the
// control is of another type.
template <class T>
T* RowControl(CUILayoutPanel* pPanel, uint32_t nId)
{
    auto* pControl = dynamic_cast<T*>(pPanel->GetControl(nId));
    DK_ASSERT(pControl != nullptr);
    return pControl;
}

// A button and the caption that stands in for it while it is hidden.
struct RowPair {
    CUIControlPushButton* pButton;
    CUIControlCaption* pCaption;
};

// Both ids must exist on the panel with these types, because ShowPairAs and RefreshPair use the
// two pointers directly.
RowPair PairOf(CUILayoutPanel* pPanel, uint32_t nButton, uint32_t nCaption)
{
    return {RowControl<CUIControlPushButton>(pPanel, nButton), RowControl<CUIControlCaption>(pPanel, nCaption)};
}

// Shows the button (enabled) or its caption; the rest of the panel is not
// redrawn for it.
void ShowPairAs(const RowPair& pair, BOOL bButton)
{
    // Active and inactive render are switched together: a control with only its active flag
    // cleared could still be drawn greyed, on top of its partner.
    pair.pButton->SetActive(bButton);
    pair.pButton->SetInactiveRender(bButton);
    pair.pCaption->SetActive(!bButton);
    pair.pCaption->SetInactiveRender(!bButton);
}

// The panel-relative rectangle of a control.
RECT RectOf(const CUIControl& control)
{
    return RECT{control.m_nX, control.m_nY, control.m_nX + control.GetWidth(), control.m_nY + control.GetHeight()};
}

// One row's button and caption: the button with its text while enabled,
// else the caption with its text; both rectangles are redrawn when the
// choice changes. Blank: both empty and hidden.
void RefreshPair(CUILayoutPanel* pPanel, const RowPair& pair, BOOL bVisible, BOOL bEnabled,
                 const CString& sButtonText, const CString& sCaptionText)
{
    if (!bVisible) {
        pair.pButton->SetText(CString());
        pair.pCaption->SetText(CString());
        pair.pButton->SetActive(FALSE);
        pair.pButton->SetInactiveRender(FALSE);
        pair.pCaption->SetActive(FALSE);
        pair.pCaption->SetInactiveRender(FALSE);
        return;
    }
    // Must be read before ShowPairAs overwrites the active flag. Both sides are reduced to 0 or 1
    // because a BOOL may hold any nonzero value: an active button with bEnabled FALSE gives 1 !=
    // 0, a change.
    const BOOL bChanged = (pair.pButton->m_bActive != 0) != (bEnabled != 0);
    ShowPairAs(pair, bEnabled);
    // Only the control now on show gets its text; the hidden one keeps its old text until a later
    // refresh shows it.
    if (bEnabled)
        pair.pButton->SetText(sButtonText);
    else
        pair.pCaption->SetText(sCaptionText);
    if (bChanged) {
        const RECT rButton = RectOf(*pair.pButton);
        const RECT rCaption = RectOf(*pair.pCaption);
        pPanel->InvalidateRect(&rButton);
        pPanel->InvalidateRect(&rCaption);
    }
}

} // namespace multiplayerslots

// ---- The terms -------------------------------------------------------------------------------

int32_t CVtxScreenMultiPlayer::GetLocalSlot()
{
    CNetwork& net = multiplayerslots::Network();
    // The result can be -1, for a local player without a slot; IsLeader has to allow for that.
    return net.GetSlotOfPlayer(net.GetLocalPlayerId(), FALSE);
}

// bSlotless decides what happens when the local player has no slot: FALSE refuses at once, TRUE
// still asks the settings, with slot -1. The popups and CanShowSummary pass TRUE, the row buttons
// and the party setup FALSE.
BOOL CVtxScreenMultiPlayer::IsLeader(BOOL bSlotless)
{
    const int32_t nSlot = GetLocalSlot();
    if (nSlot == -1 && !bSlotless)
        return FALSE;
    return multiplayerslots::Settings().GetPermission(nSlot, CGamePermission::LEADER) != 0;
}

BOOL CVtxScreenMultiPlayer::IsHost() { return multiplayerslots::Network().IsHost(); }
BOOL CVtxScreenMultiPlayer::IsSessionOpen() { return multiplayerslots::Network().IsSessionActive(); }
BOOL CVtxScreenMultiPlayer::GetJoinedFlag() { return multiplayerslots::Settings().joinedFlag != 0; }
BOOL CVtxScreenMultiPlayer::GetFlagB() { return multiplayerslots::Settings().optionB != 0; }
BOOL CVtxScreenMultiPlayer::GetFlagC() { return multiplayerslots::Settings().optionC != 0; }

// ---- The rows --------------------------------------------------------------------------------

void CVtxScreenMultiPlayer::GetSlotButtonStates(int32_t nSlot, BOOL& bReadyEnabled, BOOL& bPlayerEnabled,
                                                BOOL& bCharacterEnabled)
{
    // Cleared first, so that a slot out of range or an unknown entry mode leaves every control
    // disabled.
    bReadyEnabled = bPlayerEnabled = bCharacterEnabled = FALSE;
    DK_ASSERT(nSlot >= 0 && nSlot < kSlotCount);
    if (nSlot < 0 || nSlot >= kSlotCount)
        return;
    const multiplayerslots::SlotFacts facts = multiplayerslots::ReadSlot(nSlot);
    const BOOL bInCharge = IsLeader(FALSE) || IsHost();
    switch (m_entryMode) {
    case 1: {
        const BOOL bFlagC = GetFlagC();
        const BOOL bMine = multiplayerslots::IsMine(facts);
        bReadyEnabled = bMine && facts.Filled() && bFlagC;
        // A slot whose character is being created is neither filled nor empty, so its player
        // cannot be changed until the creation ends.
        bPlayerEnabled = bInCharge && (facts.Filled() || facts.Empty()) && bFlagC;
        // An empty slot qualifies, which is how a character gets created. For the local player's
        // slot with status 0, id -1, not ready and flag C set, this gives TRUE while ready stays
        // FALSE. A ready character must first be unmarked.
        bCharacterEnabled = bMine && !facts.ready && !facts.Orphaned() && !facts.Creating() && bFlagC;
        break;
    }
    // In this mode only the controlling player of an existing character can change; ready marks
    // and characters are fixed, and flag C is not consulted.
    case 2:
        bPlayerEnabled = bInCharge && facts.Filled();
        break;
    default:
        DK_ASSERT(FALSE);
        break;
    }
}

// Updates only which controls are usable and which half of each pair shows. Names, portraits and
// ready marks stay as RefreshCharacterRow last set them.
void CVtxScreenMultiPlayer::RefreshSlotButtons()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(MainPanel);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    for (int32_t n = 0; n < kSlotCount; ++n) {
        BOOL bReady = FALSE, bPlayer = FALSE, bCharacter = FALSE;
        GetSlotButtonStates(n, bReady, bPlayer, bCharacter);
        const uint32_t nRow = static_cast<uint32_t>(n);
        if (auto* pToggle = multiplayerslots::RowControl<CUIControlButtonMultiPlayerReady>(pPanel, ReadyToggle + nRow)) {
            pToggle->SetEnabled(bReady);
            // Keeps the toggle drawn while disabled, so the ready marks of other players'
            // characters remain visible.
            pToggle->SetInactiveRender(TRUE);
        }
        multiplayerslots::ShowPairAs(multiplayerslots::PairOf(pPanel, PlayerButton + nRow, kPlayerCaption + nRow),
                                     bPlayer);
        multiplayerslots::ShowPairAs(
            multiplayerslots::PairOf(pPanel, CharacterButton + nRow, kCharacterCaption + nRow), bCharacter);
    }
}

void CVtxScreenMultiPlayer::RefreshCharacterRow(CUILayoutPanel* pPanel, int32_t nSlot)
{
    using namespace multiplayerslots;
    DK_ASSERT(pPanel != nullptr && nSlot >= 0 && nSlot < kSlotCount);
    if (pPanel == nullptr || nSlot < 0 || nSlot >= kSlotCount)
        return;
    const uint32_t nRow = static_cast<uint32_t>(nSlot);
    const BOOL bJoined = GetJoinedFlag();
    // With the joined flag set or flag C clear the row is blanked: no names, no portrait and no
    // ready mark.
    const BOOL bVisible = !bJoined && GetFlagC();

    SlotFacts facts;
    CString sPlayer;
    BOOL bHasPlayer = FALSE;
    BOOL bReadyEnabled = FALSE, bPlayerEnabled = FALSE, bCharacterEnabled = FALSE;
    CString sCharacter;
    CString sPortrait;
    if (!bJoined) {
        facts = ReadSlot(nSlot);
        CNetwork& net = Network();
        net.GetPlayerNameOfSlot(facts.controller, sPlayer);
        bHasPlayer = net.GetPlayerIdOfSlot(facts.controller) != 0;
        GetSlotButtonStates(nSlot, bReadyEnabled, bPlayerEnabled, bCharacterEnabled);
        if (facts.Filled())
            ReadCreature(facts.characterId, sCharacter, sPortrait);
    }
    const CString sNoName = FetchString(static_cast<DWORD>(kNoName));

    auto* pToggle = RowControl<CUIControlButtonMultiPlayerReady>(pPanel, ReadyToggle + nRow);
    if (pToggle != nullptr) {
        // A toggle the local player may not use shows its disabled frame.
        pToggle->SetEnabled(bVisible ? bReadyEnabled : TRUE);
        pToggle->SetInactiveRender(TRUE);
        // Another player's change shows here first: the sound marks it.
        const BOOL bShownReady = bVisible && facts.ready;
        // Compared before SetSelected below stores the new state, so the sound plays once per
        // change: shown 0 and ready 1 plays it, and the next refresh finds 1 and 1 and is silent.
        // Blanking a row whose toggle was selected also counts as a change.
        if ((pToggle->m_bSelected != 0) != (bShownReady != 0))
            PlayInterfaceSound("GAM_02");
        pToggle->SetSelected(bShownReady);
    }

    // With no player in the controlling slot, the button carries the placeholder so that there is
    // something to click, while the caption stays empty.
    RefreshPair(pPanel, PairOf(pPanel, PlayerButton + nRow, kPlayerCaption + nRow), bVisible, bPlayerEnabled,
                bHasPlayer ? sPlayer : sNoName, bHasPlayer ? sPlayer : CString());
    const CString sShownCharacter = facts.Filled() ? sCharacter : sNoName;
    RefreshPair(pPanel, PairOf(pPanel, CharacterButton + nRow, kCharacterCaption + nRow), bVisible,
                bCharacterEnabled, sShownCharacter, sShownCharacter);

    auto* pPortrait = RowControl<CUIControlButtonMultiPlayerPortrait>(pPanel, PortraitButton + nRow);
    if (pPortrait != nullptr) {
        // Enabling and showing follow different rules: everyone sees the portrait of a filled slot
        // in a visible row, but only the leader or the host can open the summary with it.
        pPortrait->SetEnabled(CanShowSummary(nSlot));
        pPortrait->SetPortrait(bVisible && facts.Filled() ? sPortrait : CString());
    }
}

void CVtxScreenMultiPlayer::RefreshMainPanel()
{
    using namespace multiplayerslots;
    CUILayoutPanel* pPanel = m_manager.GetPanel(MainPanel);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr)
        return;
    for (int32_t n = 0; n < kSlotCount; ++n)
        RefreshCharacterRow(pPanel, n);
    // The count from the last refresh goes in and the new one is kept for the next. The
    // permissions panel keeps its own count, so the two displays advance independently.
    if (auto* pDisplay = RowControl<CUIControlTextArea>(pPanel, MainChatDisplay))
        m_mainChatCount = g_pKelvorDravek->GetMessageLayer()->m_chatBuffer.UpdateTextDisplay(pDisplay, m_mainChatCount);
    if (auto* pButton = RowControl<CUIControlPushButton>(pPanel, PermissionsButton))
        pButton->SetEnabled(!GetJoinedFlag() && GetFlagC());
    if (auto* pButton = RowControl<CUIControlPushButton>(pPanel, PartySetupButton))
        pButton->SetEnabled(CanRequestPartySetup());
    if (auto* pButton = RowControl<CUIControlPushButton>(pPanel, DoneButton))
        pButton->SetEnabled(CanStart());
}

// Entry mode 2 can always go on. In mode 1 the checks run from players to characters to the local
// player's right to start, and the first that fails refuses.
BOOL CVtxScreenMultiPlayer::CanStart()
{
    using namespace multiplayerslots;
    switch (m_entryMode) {
    case 2:
        return TRUE;
    case 1:
        break;
    default:
        DK_ASSERT(FALSE);
        return FALSE;
    }
    if (GetJoinedFlag())
        return FALSE;
    CMultiplayerSettings& settings = Settings();
    // Players' ready marks matter only in an open session. Seats with a raw id of 0 are vacant and
    // hold nobody up.
    if (IsSessionOpen()) {
        CNetwork& net = Network();
        for (int32_t nPlayer = 0; nPlayer < CMultiplayerSettings::SLOT_COUNT; ++nPlayer)
            if (net.GetRawPlayerId(nPlayer) != 0 && !settings.GetPlayerReady(nPlayer))
                return FALSE;
    }
    for (int32_t n = 0; n < kSlotCount; ++n) {
        if (settings.GetCharacterStatus(n) == kStatusCreating)
            return FALSE;
        // An empty slot does not block the start; a character that is present but not ready does.
        // With slot 0 ready and the other slots at -1, the loop passes.
        if (RequiredGame().GetCharacterSlot(static_cast<int16_t>(n)) != -1 && !settings.GetCharacterReady(n))
            return FALSE;
    }
    // Option B reserves the start for the host.
    if (!IsHost() && GetFlagB())
        return FALSE;
    // Slot 0 must hold a character: characters in other slots alone are not enough.
    return RequiredGame().GetCharacterSlot(0) != -1;
}

BOOL CVtxScreenMultiPlayer::CanShowSummary(int32_t nSlot)
{
    return !GetJoinedFlag() && multiplayerslots::ReadSlot(nSlot).Filled() && (IsLeader(TRUE) || IsHost()) &&
           GetFlagC();
}

void CVtxScreenMultiPlayer::ShowSummary(int32_t nSlot)
{
    // Tested again here because the settings can change after the refresh that enabled the
    // portrait.
    if (!CanShowSummary(nSlot))
        return;
    // The slot and the popup change under one lock, so another thread holding the same lock does
    // not see the popup paired with an earlier slot.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_summarySlot = nSlot;
    ShowPopupPanel(SummaryPanel);
}

BOOL CVtxScreenMultiPlayer::CanRequestPartySetup()
{
    // Entry mode 2 only, the counterpart of the mode 1 conditions in CanStart. IsLeader(FALSE)
    // means a player without a slot passes only as host.
    return !GetJoinedFlag() && (IsLeader(FALSE) || IsHost()) && m_entryMode == 2 && GetFlagC();
}

// The reason the game gives for refusing a save is not shown: the notice
// says only that the party cannot be called back now.
void CVtxScreenMultiPlayer::OnPartySetupButton()
{
    if (!CanRequestPartySetup())
        return;
    DWORD dwReason = 0;
    // Asked before the lock is taken, so the panel manager is not held up while the game decides.
    const BOOL bCanSave = RequiredGame().CanSaveGame(dwReason, FALSE, FALSE);
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    m_popupMessage = -1;
    if (bCanSave) {
        // The confirmation panel also serves the removal of a player, so the kind has to be set to
        // tell the two questions apart.
        m_popupKind = PopupPartySetup;
        SetPopupButton(0, -1);
        SetPopupButton(1, kCancelText);
        ShowPopupPanel(ConfirmPanel);
    } else {
        m_popupKind = PopupNotice;
        SetPopupButton(0, kDoneText);
        ShowPopupPanel(NoticePanel);
    }
}
