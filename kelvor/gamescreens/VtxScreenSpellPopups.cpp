// The spell screens' pop-ups: the stack of panels 4 (spell information),
// 5 (one button) and 6 (two buttons) over the spell panel, their buttons and
// keys, and the rest question.
#include "gamescreens/VtxScreenSpell.h"

#include "gamescreens/VtxScreenSpellAssert.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CSpell.h"
#include "game/CVtxGame.h"
#include "object/CGameObject.h"
#include "resource/DkTlkTbl.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

namespace spellpopups {

// Stands for no string: the answer for a button index out of range, and what the rest reason holds
// until CanRest writes one.
constexpr DWORD kNoText = 0xFFFFFFFF;
constexpr DWORD kRestQuestion = 4241;
constexpr DWORD kRestYes = 4242;
constexpr DWORD kCancelText = 4196;
constexpr DWORD kOkText = 28641;

// The rest the question's Yes asks for: no dream chosen, the usual amount,
// not in a store.
constexpr BYTE kRestDream = 255;
constexpr int32_t kRestAmount = 1;

// A message's own voice plays on the first channel.
constexpr int32_t kVoiceChannel = 0;

// Controls of the pop-up panels.
constexpr uint32_t kInfoName = CUILayoutPanel::kCaptionIdBase;
constexpr uint32_t kInfoIcon = 1;
constexpr uint32_t kInfoText = 2;
constexpr uint32_t kInfoDone = 4;
constexpr uint32_t kInfoPicture = 5;
// Control ids count within one panel, so this 2 and kInfoText name different controls.
constexpr uint32_t kMessageText = 2;

// The screen's selected member under an exclusive hold of the game thread,
// for one pop-up action; Get() is null when it cannot be held.
class MemberDeny {
public:
    // The wait for the object is INFINITE, so building one of these blocks until the registry
    // answers. A missing game, an id of -1 or a refused hold each return early and leave Get()
    // null.
    explicit MemberDeny(CGameScreen& screen)
    {
        CVtxGame* pGame = Game();
        if (pGame == nullptr)
            return;
        m_nId = pGame->GetCharacterId(static_cast<int16_t>(screen.GetSelectedMember()));
        CGameObject* pObject = nullptr;
        if (m_nId == -1 ||
            pGame->m_objectRegistry.GetDenyWait(m_nId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
                CGameObjectRegistry::kDone)
            return;
        // Recorded as soon as the hold is granted and before the type is checked, so an object
        // that is no creature is still released by the destructor.
        m_pRegistry = &pGame->m_objectRegistry;
        if (pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
            m_pMember = static_cast<CGameSprite*>(pObject);
    }
    // m_pRegistry is set only when the hold was granted, so a failed constructor releases nothing.
    ~MemberDeny()
    {
        if (m_pRegistry != nullptr)
            m_pRegistry->ReleaseDeny(m_nId, CGameObjectRegistry::kGameThread);
    }
    // A copy would release the same hold a second time.
    MemberDeny(const MemberDeny&) = delete;
    MemberDeny& operator=(const MemberDeny&) = delete;

    CGameSprite* Get() const { return m_pMember; }

private:
    int32_t m_nId = -1;
    CGameObjectRegistry* m_pRegistry = nullptr;
    CGameSprite* m_pMember = nullptr;
};

bool IsPopupPanel(uint32_t nPanelId)
{
    return nPanelId == CVtxScreenSpell::PanelInfo || nPanelId == CVtxScreenSpell::PanelMessage1 ||
           nPanelId == CVtxScreenSpell::PanelMessage2;
}

} // namespace spellpopups

// ---- the stack ----

void CVtxScreenSpell::SummonPopup(uint32_t nPanelId)
{
    m_manager.EndCapture();
    // Looked up before the new id is pushed, since GetTopPopup would then answer the new panel.
    // Only the first pop-up switches the spell panel off; later ones switch off the pop-up they
    // cover.
    if (CUILayoutPanel* pTop = GetTopPopup())
        SetPopupPanelActive(pTop->m_nID, FALSE);
    else
        EnableMainPanel(FALSE);
    // Pushed before the update, because UpdateSpellInfoPanel calls IsPopupUp, whose assertion
    // looks at the top of the stack.
    m_popupStack.push_back(nPanelId);
    // The panel is filled while still hidden. The callers must therefore have set the kind, text
    // and button texts, or m_infoSpell, before they summon it.
    ResetPopupPanel(nPanelId);
    EnablePopupPanel(nPanelId, TRUE);
    SetPopupPanelActive(nPanelId, TRUE);
    UpdatePopupPanel(nPanelId);
}

void CVtxScreenSpell::DismissPopup()
{
    m_manager.EndCapture();
    SPELL_ASSERT(*this, !m_popupStack.empty(), "no pop-up to close");
    if (m_popupStack.empty())
        return;
    // The id is kept because pop_back leaves only the covered pop-up to be read from the stack.
    const uint32_t nClosed = m_popupStack.back();
    m_popupStack.pop_back();
    EnablePopupPanel(nClosed, FALSE);
    if (!m_popupStack.empty()) {
        // The covered pop-up comes back as it was left.
        const uint32_t nTop = m_popupStack.back();
        // ResetPopupPanel is not called here, so a message uncovered again neither fetches its
        // text nor speaks a second time.
        EnablePopupPanel(nTop, TRUE);
        SetPopupPanelActive(nTop, TRUE);
        UpdatePopupPanel(nTop);
    } else {
        // With the stack empty the spell panel takes input again and is refreshed, as the pop-up
        // may have changed what it shows.
        EnableMainPanel(TRUE);
        UpdateMainPanel();
    }
}

// Null means that the stack is empty or that the manager has no panel of that id.
CUILayoutPanel* CVtxScreenSpell::GetTopPopup()
{
    if (m_popupStack.empty())
        return nullptr;
    return m_manager.GetPanel(m_popupStack.back());
}

BOOL CVtxScreenSpell::IsPopupUp()
{
    CUILayoutPanel* pTop = GetTopPopup();
    SPELL_ASSERT(*this, pTop != nullptr && spellpopups::IsPopupPanel(pTop->m_nID), "no pop-up is up");
    return TRUE;
}

// Shown: enabled, drawn while inactive, redrawn, with "INT_03". Hidden: no
// longer drawn, and the spell panel under it is redrawn.
void CVtxScreenSpell::EnablePopupPanel(uint32_t nPanelId, BOOL bEnable)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    SPELL_ASSERT(*this, pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel == nullptr)
        return;
    ShowPopupPanel(pPanel, bEnable, m_manager.GetPanel(PanelSpells));
}

void CVtxScreenSpell::SetPopupPanelActive(uint32_t nPanelId, BOOL bActive)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    SPELL_ASSERT(*this, pPanel != nullptr, "a pop-up panel is missing");
    if (pPanel != nullptr)
        pPanel->SetActive(bActive);
}

void CVtxScreenSpell::ResetPopupPanel(uint32_t nPanelId)
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(nPanelId);
    SPELL_ASSERT(*this, pPanel != nullptr, "a pop-up panel is missing");
    switch (nPanelId) {
    case PanelInfo:
        ResetSpellInfoPanel(pPanel);
        break;
    case PanelMessage1:
    case PanelMessage2:
        ResetMessagePanel(pPanel);
        break;
    default:
        SPELL_ASSERT(*this, false, "a pop-up is panel 4, 5 or 6");
        break;
    }
}

// Messages have nothing to refresh: ResetMessagePanel sets their text and buttons once for as long
// as they are up.
void CVtxScreenSpell::UpdatePopupPanel(uint32_t nPanelId)
{
    switch (nPanelId) {
    case PanelInfo:
        UpdateSpellInfoPanel();
        break;
    case PanelMessage1:
    case PanelMessage2:
        break;
    default:
        SPELL_ASSERT(*this, false, "a pop-up is panel 4, 5 or 6");
        break;
    }
}

// ---- the spell information ----

void CVtxScreenSpell::ResetSpellInfoPanel(CUILayoutPanel* pPanel)
{
    using namespace spellpopups;
    SPELL_ASSERT(*this, pPanel != nullptr, "the spell information panel is missing");
    if (pPanel == nullptr)
        return;
    CSpell spell;
    spell.SetResRef(m_infoSpell, TRUE);
    // Demanded before the name and description are read, and paired with the Release at the end.
    spell.Demand();

    // Passing the text through "%s" keeps a percent sign in a spell's name from being read as a
    // format.
    SetLabelText(pPanel, kInfoName, "%s", static_cast<LPCSTR>(FetchString(spell.GetName())));

    // The cast gives null both for a missing control and for one of another kind, so the one check
    // covers both.
    auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kInfoText));
    SPELL_ASSERT(*this, pText != nullptr, "the spell information has its text area");
    if (pText != nullptr) {
        // The panel is reused for every spell, so the previous description is cleared first.
        pText->RemoveAll();
        DisplayText(pText, "%s", static_cast<LPCSTR>(FetchString(spell.GetDescription())));
    }

    auto* pIcon = dynamic_cast<CUIControlButtonSpellInfoIcon*>(pPanel->GetControl(kInfoIcon));
    SPELL_ASSERT(*this, pIcon != nullptr, "the spell information has its icon");
    auto* pPicture = dynamic_cast<CUIControlButtonSpellInfoPicture*>(pPanel->GetControl(kInfoPicture));
    SPELL_ASSERT(*this, pPicture != nullptr, "the spell information has its picture");
    if (pIcon != nullptr) {
        // SetSpell comes first because the picture is set from the icon control's m_icon. Without
        // the icon control the picture is left as it was.
        pIcon->SetSpell(m_infoSpell);
        if (pPicture != nullptr)
            pPicture->SetPicture(pIcon->m_icon);
    }

    // Released only after the last read from the spell; the name is emptied afterwards.
    spell.Release();
    spell.SetResRef(CResourceName(), FALSE);
}

void CVtxScreenSpell::UpdateSpellInfoPanel()
{
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelInfo);
    SPELL_ASSERT(*this, pPanel != nullptr, "the spell information panel is missing");
    if (pPanel == nullptr)
        return;
    auto* pDone = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(spellpopups::kInfoDone));
    SPELL_ASSERT(*this, pDone != nullptr, "the spell information has its Done button");
    if (pDone != nullptr)
        pDone->SetEnabled(IsPopupUp());
}

// ---- the message pop-ups ----

void CVtxScreenSpell::ResetMessagePanel(CUILayoutPanel* pPanel)
{
    using namespace spellpopups;
    SPELL_ASSERT(*this, pPanel != nullptr, "a message panel is missing");
    if (pPanel == nullptr)
        return;
    // The panel decides the button count, which OnMessageButtonClick later uses as its bound: 1
    // for panel 5, 2 for panel 6.
    if (pPanel->m_nID == PanelMessage1) {
        m_popupButtonCount = 1;
    } else if (pPanel->m_nID == PanelMessage2) {
        m_popupButtonCount = 2;
    } else {
        SPELL_ASSERT(*this, false, "a message is panel 5 or 6");
        return;
    }

    // Without g_pKelvorDravek the entry stays as constructed, and the panel is still filled from
    // it.
    CTalkEntry entry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(m_popupText, entry);
    // A message with a voice speaks it.
    if (entry.m_sound.GetResRef().IsValid())
        PlaySound(static_cast<LPCSTR>(entry.m_sound.GetResRef().GetString()), kVoiceChannel, nullptr);

    auto* pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kMessageText));
    SPELL_ASSERT(*this, pText != nullptr, "a message has its text area");
    if (pText != nullptr) {
        pText->RemoveAll();
        DisplayText(pText, "%s", static_cast<LPCSTR>(entry.m_text));
    }

    // A button's control id equals its index: 0, and 1 on the panel with two buttons.
    for (int32_t i = 0; i < m_popupButtonCount; ++i) {
        auto* pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(static_cast<uint32_t>(i)));
        SPELL_ASSERT(*this, pButton != nullptr, "a message has its buttons");
        if (pButton != nullptr)
            pButton->SetText(FetchString(m_popupButtonText[i]));
    }
}

// Only stores the reference. ResetMessagePanel turns it into text while the pop-up is being
// summoned, so it must be set before SummonPopup.
void CVtxScreenSpell::SetMessageButtonText(int32_t nButton, DWORD nStrRef)
{
    SPELL_ASSERT(*this, nButton >= 0 && nButton < 3, "a message has buttons 0 to 2");
    if (nButton >= 0 && nButton < 3)
        m_popupButtonText[nButton] = nStrRef;
}

DWORD CVtxScreenSpell::GetMessageButtonText(int32_t nButton)
{
    SPELL_ASSERT(*this, nButton >= 0 && nButton < 3, "a message has buttons 0 to 2");
    return nButton >= 0 && nButton < 3 ? m_popupButtonText[nButton] : spellpopups::kNoText;
}

// Carries out the answer to a message. m_popupKind, set before the message was summoned, says what
// the answer means, and button 0 is the one that agrees.
void CVtxScreenSpell::OnMessageButtonClick(int32_t nButton)
{
    // The bound is the shown panel's own count: with one button, index 1 is refused although a
    // text slot exists for it.
    SPELL_ASSERT(*this, nButton >= 0 && nButton < m_popupButtonCount, "no such message button");
    if (nButton < 0 || nButton >= m_popupButtonCount)
        return;
    // Taken before the member's hold. Locals are destroyed in reverse, so the member is released
    // first and the lock last.
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    // Without the member the question stays up.
    spellpopups::MemberDeny member(*this);
    if (member.Get() == nullptr)
        return;
    switch (m_popupKind) {
    case PopupMessage:
        SPELL_ASSERT(*this, nButton == 0, "a message has one button");
        DismissPopup();
        break;
    case PopupRest:
        // The question closes whichever button was clicked; only button 0 goes on to rest.
        DismissPopup();
        if (nButton == 0) {
            if (CVtxGame* pGame = Game())
                pGame->RestParty(spellpopups::kRestDream, spellpopups::kRestAmount, 0);
            // DismissPopup refreshed the panel before the rest took place, so it is refreshed
            // again to show the result.
            UpdateMainPanel();
        }
        break;
    case PopupUnmemorize:
        DismissPopup();
        if (nButton == 0) {
            // The spell chosen earlier waits in m_pendingUnmemorize until the answer comes. The
            // member is still held here, and the refresh follows the change.
            UnmemorizeSpell(*member.Get(), m_pendingUnmemorize);
            UpdateMainPanel();
        }
        break;
    default:
        SPELL_ASSERT(*this, false, "an unknown message");
        break;
    }
}

// ---- Done, Cancel, leaving and the rest button ----

// Enter and the information's Done.
void CVtxScreenSpell::OnDoneButtonClick()
{
    CUILayoutPanel* pTop = GetTopPopup();
    // Enter on a message counts as its button 0, so on the rest question it means Yes.
    // OnMessageButtonClick takes the lock itself.
    if (pTop != nullptr && (pTop->m_nID == PanelMessage1 || pTop->m_nID == PanelMessage2)) {
        OnMessageButtonClick(0);
        return;
    }
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    SPELL_ASSERT(*this, Game() != nullptr, "no game");
    IsPopupUp();
    pTop = GetTopPopup();
    SPELL_ASSERT(*this, pTop != nullptr && pTop->m_nID == PanelInfo, "Done closes the spell information");
    if (pTop != nullptr && pTop->m_nID == PanelInfo)
        DismissPopup();
}

// Esc: the top pop-up closes and nothing else happens, so Esc refuses a
// question.
void CVtxScreenSpell::OnCancelButtonClick()
{
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CUILayoutPanel* pTop = GetTopPopup();
    SPELL_ASSERT(*this, pTop != nullptr && spellpopups::IsPopupPanel(pTop->m_nID), "no pop-up to cancel");
    if (pTop != nullptr)
        DismissPopup();
}

void CVtxScreenSpell::OnLeave()
{
    // Each turn closes one pop-up, so a whole stack unwinds from the top and open questions count
    // as refused.
    while (GetTopPopup() != nullptr)
        OnCancelButtonClick();
}

void CVtxScreenSpell::RequestRest()
{
    using namespace spellpopups;
    CSingleLock lock(&m_manager.m_critSect, TRUE);
    CVtxGame* pGame = Game();
    SPELL_ASSERT(*this, pGame != nullptr, "no game");
    if (pGame == nullptr)
        return;
    DWORD nReason = kNoText;
    // A refusal leaves in nReason the string that the one-button message shows instead of the
    // question.
    if (pGame->CanRest(nReason, 0)) {
        m_popupKind = PopupRest;
        m_popupText = kRestQuestion;
        SetMessageButtonText(0, kRestYes);
        SetMessageButtonText(1, kCancelText);
        // Nothing rests yet. The answer arrives later in OnMessageButtonClick, which finds
        // PopupRest in m_popupKind.
        SummonPopup(PanelMessage2);
    } else {
        m_popupKind = PopupMessage;
        m_popupText = nReason;
        SetMessageButtonText(0, kOkText);
        SummonPopup(PanelMessage1);
    }
}
