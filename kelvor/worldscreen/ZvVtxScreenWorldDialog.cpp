// Conversations on the world screen: the dialogue pop-up, the clock and
// the view around a dialogue, and the player's choice of a reply.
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

#include "resource/DkTlkTbl.h"
#include "ui/DkUI.h"

namespace worlddialog {

// A speaker of this allegiance or above refuses an asked talk.
constexpr uint8_t kHostileFrom = 200;
constexpr uint8_t kSoundSetHostile = 33;
constexpr uint8_t kFemale = 2;
// The creatures' talking pose.
constexpr int16_t kTalkSequence = 74;
constexpr uint8_t kPointerWalk = 4;
constexpr uint8_t kPointerNone = 0;
constexpr int32_t kDialogGameMode = 0x502;
// Controls of the dialogue panel.
constexpr uint32_t kContinueControl = 0;
constexpr uint32_t kTextControl = 1;
constexpr uint32_t kSecondTextControl = 3;
constexpr uint32_t kGoldCaption = 0x10000003;
// The bar's panels, hidden while a dialogue runs.
constexpr uint32_t kBarPanelCount = 4;
// The view above the dialogue panel, and the view of play.
constexpr RECT kDialogView = {0, 0, 1279, 608};
constexpr RECT kPlayView = {0, 0, 1280, 727};
constexpr uint8_t kViewRectTicks = 2;
// After a dialogue: no party selection on its own, and no save, for a while.
constexpr int32_t kPartySelectDelay = 6;
constexpr int32_t kSaveBlockTicks = 30;
// A view nearer than 700 pixels scrolls back; farther it jumps.
constexpr int64_t kScrollBackLimit = 490001;
constexpr int32_t kScrollBackSpeed = 16;
// A creature flagged so keeps its facing (its flag word in the stored
// statistics).
constexpr uint32_t kNoTurnFlag = 0x4000;
constexpr uint32_t kStateNoTurn = 0x1;

bool InSession()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

bool IsSessionHost()
{
    return InSession() && g_pKelvorDravek->m_network.IsHost();
}

// Who the gabber talks to: the owner of a new dialogue, or the current
// speaker of the running one (held for reading until Release).
struct Speaker {
    CGameObject* pObject = nullptr;
    int32_t nId = -1;
    POINT pos = {-1, -1};
    CResourceName cDialog;
    bool bCreature = false;
    bool bHeld = false;

    void Release()
    {
        if (bHeld && g_pObjectRegistry != nullptr)
            g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
        bHeld = false;
    }
};

// A creature turns towards a point unless it faces it already or may not
// turn; the second test is left out for the gabber.
void TurnTowards(CGameSprite& creature, POINT pt, bool bTestFlags)
{
    if (creature.m_direction == creature.GetDirectionTo(pt))
        return;
    if (bTestFlags) {
        if ((creature.GetDerivedStats().m_stateFlags & kStateNoTurn) != 0)
            return;
        const uint32_t nFlags =
            platform::ReadLE32(creature.m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET));
        if ((nFlags & kNoTurnFlag) != 0)
            return;
    }
    PostGameMessage(new CMessageTurnTowards(pt, creature.GetId(), creature.GetId()));
}

void SetBarVisible(CZvVtxScreenWorld& world, BOOL bVisible)
{
    for (uint32_t n = 0; n < kBarPanelCount; ++n)
        if (CUILayoutPanel* pPanel = world.m_manager.GetPanel(n))
            pPanel->SetVisible(bVisible);
}

CTalkTable* TalkTable()
{
    return g_pKelvorDravek != nullptr ? &g_pKelvorDravek->m_cTlkTable : nullptr;
}

// The host's record of who leads the conversation.
void SetHostDialogueFields(CVtxGame& game, uint32_t nExtra, uint8_t bActive, uint32_t nOwner)
{
    CMultiplayerSettings& settings = game.m_multiplayerSettings;
    settings.dialogueOwnerExtra = nExtra;
    settings.dialogueOwnerActive = bActive;
    settings.dialogueOwner = nOwner;
}

} // namespace worlddialog

// A conversation between the owner of a dialogue and the creature it talks
// to (the gabber); while another runs, the gabber joins the running one with
// its current speaker. 1 when the dialogue runs.
int32_t CZvVtxScreenWorld::StartDialog(CGameSprite* pGabber, CGameSprite* pOwner, uint8_t bAsk, uint8_t bSecond)
{
    using namespace worlddialog;
    CVtxGame* pGame = Game();
    if (pGabber == nullptr || pGame == nullptr || g_pKelvorDravek == nullptr)
        return 0;

    // The speaker.
    Speaker speaker;
    const bool bRunning = !m_dialog.m_participants.IsEmpty();
    if (!bRunning) {
        if (pOwner == nullptr)
            return 0;
        speaker.pObject = pOwner;
        speaker.nId = pOwner->GetId();
        speaker.pos = pOwner->GetPos();
        speaker.cDialog = bSecond != 0 ? pOwner->m_altDialogResRef : pOwner->m_dialog;
        speaker.bCreature = true;
    } else {
        if (bSecond != 0)
            return 0;
        CGameObject* pCurrent = nullptr;
        if (m_dialog.GetCurrentSpeaker(&pCurrent) != CGameObjectRegistry::kDone || pCurrent == nullptr)
            return 0;
        speaker.pObject = pCurrent;
        speaker.nId = pCurrent->GetId();
        speaker.bHeld = true;
        speaker.pos = m_dialog.m_linkState != 0 ? m_dialog.m_linkPosition : pCurrent->GetPos();
        speaker.cDialog = m_dialog.m_linkState != 0 ? m_dialog.m_linkResourceName : m_dialog.m_resourceName;
        speaker.bCreature = pCurrent->GetObjectType() == CGameObject::TYPE_CREATURE;
    }
    const bool bHostile = bSecond == 0 && bAsk != 0 && speaker.pObject->GetAIType().m_allegiance >= kHostileFrom;
    if (speaker.cDialog == CResourceName()) {
        speaker.Release();
        return 0;
    }

    // Gender of the talk, the gabber's name, the network's dialogue state.
    if (CTalkTable* pTalk = TalkTable()) {
        pTalk->SetCurrentGender(pGabber->GetAIType().m_gender == kFemale ? FemaleTalkGender : MaleTalkGender);
        pTalk->m_tokens.SetAt("GABBER", pGabber->GetName());
    }
    m_dialogResponseChosen = 0;
    CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
    if (pLayer != nullptr) {
        pLayer->m_bDialogRequestPending = 0;
        pLayer->m_bDialogReplyReady = 0;
        pLayer->m_nDialogReply = 0;
        pLayer->m_nDialogReplyTicks = 0;
    }
    if (IsSessionHost())
        SetHostDialogueFields(*pGame, 0, 1, static_cast<uint32_t>(pGabber->m_controllingPlayer));

    if (bHostile) {
        PostGameMessage(new CMessagePlaySoundSetEntry(kSoundSetHostile, 1, 1, -1, pGabber->GetId(), speaker.nId));
        if (IsSessionHost())
            SetHostDialogueFields(*pGame, 0, 0, 0);
        if (pLayer != nullptr)
            pLayer->EndDialogue();
        speaker.Release();
        return 0;
    }

    pGabber->SetSequence(kTalkSequence);
    if (speaker.bCreature)
        static_cast<CGameSprite*>(speaker.pObject)->SetSequence(kTalkSequence);

    // The dialogue pop-up.
    const int32_t nPanelId = InSession() ? GetSessionDialogPanelId() : GetDialogPanelId();
    CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nPanelId));
    DK_ASSERT_MSG(pPanel != nullptr, "ZvVtxScreenWorld: no dialogue panel");
    if (pPanel == nullptr) {
        speaker.Release();
        return 0;
    }
    ClosePopupPanel();
    m_popupPanelId = nPanelId;
    const int32_t nGabberId = pGabber->GetId();
    PostGameMessage(new CMessageEnterDialogMode(nGabberId, nGabberId));
    if (bSecond == 0)
        PostGameMessage(new CMessageDisplayString(CString(), CString(), 0, 0, -1, 0, nGabberId, nGabberId));

    // Play stops; the dialogue text area highlights and takes clicks on its
    // replies from now on.
    m_dialogActive = 1;
    m_dialogPanelMode = 1;
    if (CVtxCursor* pCursor = g_pKelvorDravek->m_pVtxCursor)
        pCursor->SetCursor(0, 0, -1);
    pGame->areaPointer = kPointerWalk;
    if (CGameArea* pGabberArea = pGabber->GetArea()) {
        pGabberArea->edgeScrollState = 0;
        pGabberArea->cursorFlags &= ~1u;
    }
    worldview::StopPlay(m_paused);

    // Panels: the bar stays but takes no input; the dialogue panel comes up
    // with its text area as the message text area.
    SetMainPanelsActive(TRUE);
    EnableMainPanels(FALSE);
    if (CUIControl* pContinue = pPanel->GetControl(kContinueControl))
        pContinue->SetActive(FALSE);
    pPanel->InvalidateRect(nullptr);
    pPanel->SetEnabled(FALSE);
    pPanel->SetEnabled(TRUE);
    if (auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kTextControl))) {
        pText->ClearMarks();
        m_messageText = pText;
    }
    pPanel->InvalidateRect(nullptr);
    m_wantedViewRect = kDialogView;
    m_viewRectTicks = kViewRectTicks;

    // An empty separator line, then the dialogue itself.
    DisplayDialogText(CString(), CString(), 0, 0, -1, 1);
    PostGameMessage(new CMessageStartDialog(CString(speaker.cDialog.GetString()), speaker.nId, nGabberId, nGabberId));
    m_dialog.LoadDialog(speaker.cDialog, nGabberId, speaker.nId);

    if (speaker.bCreature)
        TurnTowards(*static_cast<CGameSprite*>(speaker.pObject), pGabber->GetPos(), true);
    TurnTowards(*pGabber, speaker.pos, false);

    // The view to come back to, and the game in dialogue.
    CGameArea* pVisible = pGame->GetVisibleArea();
    if (pVisible != nullptr) {
        int32_t x = 0;
        int32_t y = 0;
        pVisible->viewport.GetViewPosition(x, y);
        m_savedViewPos = POINT{x, y};
        m_savedAreaName = pVisible->resourceName;
    }
    pGame->areaPointer = kPointerNone;
    pGame->m_gameMode = kDialogGameMode;
    if (pVisible != nullptr)
        pVisible->CancelDrag();
    SetBarVisible(*this, FALSE);

    if (m_dialog.FindStartingState(speaker.pObject)) {
        if (g_pKelvorDravek->GetCurrentScreen() != this)
            SelectScreen(this);
        speaker.Release();
        CUILayoutPanel* pDialog = m_manager.GetPanel(PanelDialog);
        DK_ASSERT_MSG(pDialog != nullptr, "ZvVtxScreenWorld: no dialogue panel");
        if (pDialog != nullptr && pDialog->GetControl(kGoldCaption) != nullptr)
            SetLabelText(pDialog, kGoldCaption, "%d", pGame->m_partyGold);
        return 1;
    }
    // No state applies (the speaker has said so): the separator goes again
    // and the view stays on a line that is still there.
    if (POSITION posTop = GetMessageTopPosition()) {
        POSITION posKeep = nullptr;
        if (m_messageText != nullptr) {
            const uint16_t nIndex = m_messageText->GetLineIndex(posTop);
            if (nIndex != 0xFFFF && nIndex > 0)
                posKeep = m_messageText->GetStringOfLine(nIndex - 1);
        }
        RemoveMessageString(posTop);
        if (posKeep == nullptr && m_messageText != nullptr)
            posKeep = m_messageText->GetLinePosition(0);
        if (posKeep != nullptr)
            SetMessageTopPosition(posKeep);
    }
    EndDialog(0, 0);
    speaker.Release();
    return 0;
}

// Ends the conversation on this screen: play, the bar and the view come
// back. With no dialogue set up and no force only the bar and the two
// countdowns are touched.
void CZvVtxScreenWorld::EndDialog(uint8_t bForce, int32_t /*nIgnored*/)
{
    using namespace worlddialog;
    SetBarVisible(*this, TRUE);
    m_partySelectDelay = kPartySelectDelay;
    m_cutSceneLeaveTicks = kSaveBlockTicks;
    if (m_dialogActive == 0 && bForce == 0)
        return;
    if (m_dialogActive != 0)
        PostGameMessage(new CMessageEndDialog(m_dialogResponseChosen, -1, -1));
    m_dialogActive = 0;

    CVtxGame* pGame = Game();
    if (pGame != nullptr)
        pGame->areaPointer = kPointerWalk;
    worldview::ResumePlay(m_paused);
    if (CTalkTable* pTalk = TalkTable())
        pTalk->SetCurrentGender(MaleTalkGender);

    SetMainPanelsActive(TRUE);
    EnableMainPanels(TRUE);
    RefreshPortraits(1, 0);
    RefreshMenuButtons();
    CUILayoutPanel* pDialog = m_manager.GetPanel(static_cast<uint32_t>(GetDialogPanelId()));
    if (pDialog != nullptr)
        pDialog->SetEnabled(FALSE);
    m_wantedViewRect = kPlayView;
    m_viewRectTicks = kViewRectTicks;
    if (pGame != nullptr)
        pGame->m_gameMode = CVtxGame::kGameModeNormal;

    // The lines kept aside while the dialogue had the message text area.
    if (m_messageText2 != nullptr) {
        CUIControlTextArea* pKept = m_messageText2;
        if (m_messageText != nullptr && m_messageText != pKept) {
            for (int32_t n = 0; n < pKept->m_nStringCount; ++n) {
                CString sName;
                CString sText;
                COLORREF rgbText = pKept->m_rgbText;
                const BOOL bRead = pKept->GetString(n, sName, sText);
                DK_ASSERT_MSG(bRead, "ZvVtxScreenWorld: unreadable kept line");
                if (!bRead)
                    continue;
                pKept->GetStringColor(n, rgbText);
                m_messageText->AddString(sName, sText, pKept->m_rgbLabel, rgbText, -1, FALSE);
            }
        }
        pKept->RemoveAll();
        if (pDialog != nullptr && pKept->m_pPanel != pDialog)
            if (auto* pSecond = dynamic_cast<CUIControlTextArea*>(pDialog->GetControl(kSecondTextControl)))
                pSecond->CopyView(pKept);
        m_messageText2 = nullptr;
    }

    if (pGame == nullptr) {
        m_dialog.EndDialog();
        m_popupPanelId = PanelNone;
        return;
    }
    pGame->m_gameMode = CVtxGame::kGameModeNormal;
    if (CGameArea* pVisible = pGame->GetVisibleArea())
        pVisible->OnMouseMove(pVisible->pointerPos);

    if (IsSessionHost()) {
        m_keptId3 = static_cast<int32_t>(GetTickCount());
        SetHostDialogueFields(*pGame, 0, 0, 0);
    }

    // Back to the view the dialogue started from.
    CGameArea* pSaved = m_savedAreaName == CResourceName()
                            ? nullptr
                            : pGame->GetLoadedArea(static_cast<LPCSTR>(m_savedAreaName.GetString()));
    if (pSaved != nullptr) {
        CGameArea* pVisible = pGame->GetVisibleArea();
        if (pSaved != pVisible) {
            if (pVisible != nullptr) {
                pVisible->edgeScrollState = 0;
                pVisible->hoverObjectId = -1;
                pVisible->hoverTicks = 0;
                pVisible->OnDeactivate();
            }
            pGame->m_visibleAreaIndex = pSaved->areaSlot;
            pSaved->OnActivate();
        }
        int32_t x = 0;
        int32_t y = 0;
        pSaved->viewport.GetViewPosition(x, y);
        const int64_t dx = x - m_savedViewPos.x;
        const int64_t dy = y - m_savedViewPos.y;
        ScrollViewTo(m_savedViewPos.x, m_savedViewPos.y,
                     dx * dx + dy * dy < kScrollBackLimit ? kScrollBackSpeed : 0);
    }
    m_dialog.EndDialog();
    m_popupPanelId = PanelNone;
}

// The player has chosen: the dialogue takes the offered response unless the
// dialogue holds it back.
void CZvVtxScreenWorld::ChooseDialogResponse()
{
    m_dialogResponseChosen = 1;
    if (m_dialogHoldFlag == 0)
        m_dialog.m_chosen = m_dialogResponseIndex;
}

// A click on a reply line of the dialogue text area chose that reply (the
// line's value is its transition's index): the dialogue takes it as it takes
// the reply's number key. A click on another line, on a reply of an earlier
// state or while no state waits for a reply is dropped.
void CZvVtxScreenWorld::TakeChosenResponse()
{
    const int32_t nChosen = m_chosenResponse;
    m_chosenResponse = -1;
    if (nChosen < 0 || m_dialog.m_active == 0)
        return;
    CGameDialogState* pState = m_dialog.GetState(m_dialog.m_currentState);
    const CGameDialogTransition* pReply = pState != nullptr ? pState->GetTransition(nChosen) : nullptr;
    if (pReply == nullptr || pReply->m_textLine == nullptr || pReply->m_onButton != 0)
        return;
    m_dialog.m_chosen = nChosen;
    if (m_messageText != nullptr)
        m_messageText->ClearMarks();
}

// One panel serves the dialogue, its long text, a network dialogue and the
// keyboard's dialogue test.
int32_t CZvVtxScreenWorld::GetDialogPanelId()
{
    return PanelDialog;
}

int32_t CZvVtxScreenWorld::GetDialogTextPanelId()
{
    return PanelDialog;
}

int32_t CZvVtxScreenWorld::GetSessionDialogPanelId()
{
    return PanelDialog;
}

int32_t CZvVtxScreenWorld::GetDialogFocusPanelId()
{
    return PanelDialog;
}

CUILayoutPanel* CZvVtxScreenWorld::GetActiveDialogPanel()
{
    for (int32_t nId : {GetDialogPanelId(), GetDialogTextPanelId(), GetSessionDialogPanelId(),
                        GetDialogFocusPanelId()}) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(nId));
        if (pPanel != nullptr && pPanel->m_bEnabled)
            return pPanel;
    }
    return nullptr;
}

// In a network game the keyboard goes to the chat line of the panel shown:
// the party selection's, else the dialogue panel's.
void CZvVtxScreenWorld::FocusChatField()
{
    constexpr uint32_t kPartySelectChat = 12;
    if (!worlddialog::InSession())
        return;
    CUILayoutPanel* pSelect = m_manager.GetPanel(static_cast<uint32_t>(GetPartySelectPanelId()));
    if (pSelect != nullptr && pSelect->m_bEnabled) {
        if (CUIControl* pField = pSelect->GetControl(kPartySelectChat))
            m_manager.SetCapture(pField, 2);
        return;
    }
    const std::pair<int32_t, uint32_t> fields[] = {
        {GetDialogPanelId(), 3}, {GetDialogTextPanelId(), 4}, {GetDialogFocusPanelId(), 5},
        {GetSessionDialogPanelId(), 5}};
    for (const auto& field : fields) {
        CUILayoutPanel* pPanel = m_manager.GetPanel(static_cast<uint32_t>(field.first));
        if (pPanel == nullptr || !pPanel->m_bEnabled)
            continue;
        if (CUIControl* pField = pPanel->GetControl(field.second))
            m_manager.SetCapture(pField, 2);
        return;
    }
}

CGameDialog* CZvVtxScreenWorld::GetDialog()
{
    return &m_dialog;
}

// The host carries on a conversation a departed player led. Only a network
// session reaches this, and none ever opens, so the screen keeps no record
// of a conversation led elsewhere and there is nothing to mark or redraw.
void CZvVtxScreenWorld::TakeOverConversation() {}
