/*
 * Reads a branching conversation from a binary resource into states and transitions, then runs it
 * on the dialogue panel of the world screen. LoadDialog parses the tables, FindStartingState posts
 * a message for the first state whose trigger holds, and SetState makes a state current and shows
 * it. From then on Update is the driver: once m_chosen holds an index it executes that transition,
 * links to the next dialogue and speaker, and posts the next state, or ends the talk. Trigger and
 * action texts stay as text until first needed and are compiled then. Objects are reached by id
 * through the object registry, so each grant taken has to be given back under the same id.
 */
#include "game/CGameDialog.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "effect/CGameEffect.h"
#include "message/CMessage.h"
#include "resource/DkTlkTbl.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "script/CScriptCompiler.h"
#include "sound/AudioMixer.h"
#include "ui/DkUI.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// The header's fields.
constexpr uint32_t kStateCountAt = 8;
// These offsets count from the start of the resource. In the header the state and transition
// tables store their count before their offset, while the trigger and action tables store the
// offset first, so the pairs cannot be read with one common order.
constexpr uint32_t kStateTableAt = 12;
constexpr uint32_t kTransitionCountAt = 16;
constexpr uint32_t kTransitionTableAt = 20;
constexpr uint32_t kStateTriggerTableAt = 24;
constexpr uint32_t kStateTriggerCountAt = 28;
constexpr uint32_t kTransitionTriggerTableAt = 32;
constexpr uint32_t kTransitionTriggerCountAt = 36;
constexpr uint32_t kActionTableAt = 40;
constexpr uint32_t kActionCountAt = 44;
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// One table of the resource: count records of a size from an offset.
struct Table {
    // The offset counts from the start of the resource, not from the end of the header.
    uint32_t nOffset = 0;
    uint32_t nCount = 0;
    uint32_t nRecordSize = 0;

    // Whether the whole table lies inside a resource of nSize bytes
    // (computed in 64 bits).
    bool FitsIn(uint32_t nSize) const
    {
        // With offset 100 and 3 records of 16 bytes the sum is 148, so the table fits a resource
        // of 148 bytes but not one of 147. In 32 bits a count of 0x20000000 with records of 8
        // bytes would multiply to 0 and pass; in 64 bits even the largest offset, count and size
        // cannot wrap.
        return uint64_t{nOffset} + uint64_t{nCount} * nRecordSize <= nSize;
    }
    // Does no checking of its own: the caller must have tested nIndex against nCount and the table
    // against the resource size, or the pointer leaves the data.
    const BYTE* Record(const BYTE* pData, uint32_t nIndex) const
    {
        return pData + nOffset + size_t{nIndex} * nRecordSize;
    }
};

// The texts of one text table; an index outside the table, a table outside
// the data or a text that leaves the data gives no text (index -1).
class TextTable {
public:
    TextTable(const BYTE* pData, uint32_t nSize, uint32_t nOffset, uint32_t nCount)
        : m_pData(pData), m_nSize(nSize), m_table{nOffset, nCount, CGameDialog::kTextEntrySize}
    {
    }
    // Returns FALSE with sText untouched, so callers can tell an unreadable text from an empty
    // one. ReadTransition depends on that difference when it picks between a trigger that fails
    // and one that holds.
    bool Get(uint32_t nIndex, CString& sText) const
    {
        if (nIndex == kNoIndex || nIndex >= m_table.nCount || !m_table.FitsIn(m_nSize))
            return false;
        const BYTE* pEntry = m_table.Record(m_pData, nIndex);
        // An entry is a pair of 32-bit values, the position of the text counted from the start of
        // the resource and its length in bytes. The length is taken from the entry, so the text
        // needs no terminator in the data.
        const uint32_t nTextAt = platform::ReadLE32(pEntry);
        const uint32_t nLength = platform::ReadLE32(pEntry + 4);
        if (uint64_t{nTextAt} + nLength > m_nSize)
            return false;
        sText = CString(reinterpret_cast<const char*>(m_pData + nTextAt), static_cast<int>(nLength));
        return true;
    }

private:
    // Borrowed from the resource that LoadDialog holds. A TextTable is usable only until that
    // resource is released, which is why the texts are copied out into CStrings.
    const BYTE* m_pData;
    uint32_t m_nSize;
    Table m_table;
};

// Builds one transition from its record; the caller owns the result and hands it to a state.
// nIndex is the position within that state, not within the resource's table: for a state whose
// first transition is 10, record 12 gets index 2. Choices are made by this smaller number.
CGameDialogTransition* ReadTransition(const BYTE* pRecord, int32_t nIndex, const TextTable& triggers,
                                      const TextTable& actions)
{
    auto* pTransition = new CGameDialogTransition;
    pTransition->m_flags = platform::ReadLE32(pRecord);
    pTransition->m_index = nIndex;
    const uint32_t nFlags = pTransition->m_flags;
    // The flags decide which fields of the record mean something. A field whose flag is clear is
    // not read, and the member keeps the value its constructor gave it.
    if (nFlags & CGameDialogTransition::FlagHasText)
        pTransition->m_text = platform::ReadLE32(pRecord + 4);
    if (nFlags & CGameDialogTransition::FlagHasJournal)
        pTransition->m_journal = platform::ReadLE32(pRecord + 8);
    if (nFlags & CGameDialogTransition::FlagHasTrigger) {
        CString sText;
        if (!triggers.Get(platform::ReadLE32(pRecord + 12), sText))
            pTransition->m_triggerText = "False()\n";   // never holds
        else if (sText.GetLength() > 1)
            pTransition->m_triggerText = sText + "\n";
        else
            pTransition->m_triggerText = "True()\n";    // always holds
        // Only marks the text as waiting. CompileTrigger does the work at the first test, so
        // responses that are never reached cost no compilation.
        pTransition->m_triggerUncompiled = 1;
    }
    if (nFlags & CGameDialogTransition::FlagHasAction) {
        CString sText;
        if (actions.Get(platform::ReadLE32(pRecord + 16), sText))
            pTransition->m_actionText = sText + "\n";
        // Set even when the action text could not be read; m_actionText is then whatever the
        // constructor left, and CompileAction works on that.
        pTransition->m_actionUncompiled = 1;
    }
    // The name takes 8 bytes in the record and has no terminator when it uses them all. The ninth
    // byte, zeroed here, ends it.
    char szName[9] = {};
    std::memcpy(szName, pRecord + 20, 8);
    pTransition->m_nextDialog = CResourceName(szName);
    pTransition->m_nextState = static_cast<int32_t>(platform::ReadLE32(pRecord + 28));
    return pTransition;
}

// The colour of the initiator's name: the effects' name colour table at the
// colour byte that the creature resource holds at 0x2E.
COLORREF InitiatorColour(const CGameSprite& sprite)
{
    // Positions in the creature resource and in m_baseStats differ by BASE_STATS_OFFSET, so the
    // resource position has to be shifted before it can index the array. A colour byte past the
    // end of the table gives colour 0.
    constexpr uint32_t kColourByte = 0x2E - CGameSprite::BASE_STATS_OFFSET;
    const uint8_t nIndex = sprite.m_baseStats[kColourByte];
    return nIndex < CGameEffect::NAME_COLOR_COUNT ? CGameEffect::nameColorTable[nIndex] : 0;
}

} // namespace

// ---- Resource holder -------------------------------------------------------------------------

CDialogResourceHolder::~CDialogResourceHolder()
{
    while (m_bDemanded)
        Release();
}

// Returns null when the name has no resource object behind it. The flag then stays as it was, so a
// following Release does not give back something that was never taken.
const BYTE* CDialogResourceHolder::Demand()
{
    if (m_resource.GetResourceObject() == nullptr)
        return nullptr;
    const void* pData = m_resource.Demand();
    m_bDemanded = TRUE;
    return static_cast<const BYTE*>(pData);
}

// Takes the data only to learn its size and has let go of it again on return, with m_bDemanded
// cleared. Ask for the size first and call Demand afterwards, as LoadDialog does, instead of
// keeping a pointer across this call.
uint32_t CDialogResourceHolder::GetDataSize()
{
    const BYTE* pData = Demand();
    const uint32_t nSize = pData != nullptr ? m_resource.GetResourceObject()->GetSize() : 0;
    Release();
    return nSize;
}

void CDialogResourceHolder::Release()
{
    if (!m_bDemanded)
        return;
    m_resource.Release();
    m_bDemanded = FALSE;
}

// ---- States ----------------------------------------------------------------------------------

CGameDialogState::~CGameDialogState()
{
    // A state owns its transitions. They are deleted here through the array, and RemoveAll then
    // only drops the stale pointers.
    for (int i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    RemoveAll();
}

// ---- Dialogue --------------------------------------------------------------------------------

CGameDialog::~CGameDialog()
{
    Clear();
}

// Empties the dialogue for the next load. The participants, the initiator, the speaker and the
// link members are left alone, so participants that LoadDialog added before parsing survive the
// Clear inside ReadTables.
void CGameDialog::Clear()
{
    m_countdown = 6;
    m_tickCounter = 0;
    m_resourceName = CResourceName();
    m_active = 0;
    m_currentState = 0;
    m_chosen = -1;
    // m_states owns the states; m_orderedStates holds the same pointers in another order. Deleting
    // through both would free each state twice, so the second array is only emptied.
    for (int i = 0; i < m_states.GetSize(); ++i)
        delete m_states.GetAt(i);
    m_states.RemoveAll();
    m_orderedStates.RemoveAll();
}

BOOL CGameDialog::IsParticipant(int32_t nId) const
{
    for (POSITION pos = m_participants.GetHeadPosition(); pos != nullptr;)
        if (m_participants.GetNext(pos) == nId)
            return TRUE;
    return FALSE;
}

// Makes cName the loaded dialogue for this pair. An empty name clears it, and a name that is
// already loaded only changes the two ids, which keeps the states along with the conditions
// compiled so far. Otherwise the resource is parsed, and one that cannot be read leaves the
// dialogue empty.
void CGameDialog::LoadDialog(const CResourceName& cName, int32_t nInitiatorId, int32_t nSpeakerId)
{
    if (cName == CResourceName()) {
        Clear();
        return;
    }
    AddParticipant(nInitiatorId);
    AddParticipant(nSpeakerId);
    if (cName == m_resourceName) {
        m_initiatorId = nInitiatorId;
        m_speakerId = nSpeakerId;
        return;
    }
    CDialogResourceHolder holder;
    holder.SetResourceName(cName);
    const uint32_t nSize = holder.GetDataSize();
    const BYTE* pData = nSize != 0 ? holder.Demand() : nullptr;
    if (pData != nullptr) {
        Parse(pData, nSize, nInitiatorId, nSpeakerId);
        // Has to follow Parse, because ReadTables calls Clear and that blanks m_resourceName. Set
        // earlier, the name would be lost and the next load of the same dialogue would parse it
        // all again.
        m_resourceName = cName;
    } else {
        Clear();
    }
    holder.Release();
}

void CGameDialog::Parse(const BYTE* pData, uint32_t nSize, int32_t nInitiatorId, int32_t nSpeakerId)
{
    DK_ASSERT(pData != nullptr);
    if (pData == nullptr || nSize == 0)
        return;
    // A dialogue no larger than its header is a fatal data error.
    DK_ASSERT_MSG(nSize > kHeaderSize, "CGameDialog::Parse: dialogue without tables");
    ReadTables(pData, nSize);
    m_initiatorId = nInitiatorId;
    m_speakerId = nSpeakerId;
    // When LoadDialog is the caller these ids are already in the list and AddParticipant returns
    // at once, so nobody is interrupted a second time.
    AddParticipant(nInitiatorId);
    AddParticipant(nSpeakerId);

    CVtxGame* pGame = Game();
    CGameObject* pObject = nullptr;
    const BOOL bHeld = pGame != nullptr && pGame->m_objectRegistry.GetShare(nInitiatorId, 0, &pObject, INFINITE) == 0;
    DK_ASSERT_MSG(bHeld, "CGameDialog::Parse: no initiator");
    if (!bHeld)
        return;
    // Name and colour are copied while the share is held, and the later display uses the copies
    // without needing the object. An initiator that is not a creature leaves both members as they
    // were.
    if (CGameSprite* pSprite = dynamic_cast<CGameSprite*>(pObject)) {
        m_initiatorName = pSprite->GetName();
        m_initiatorColor = InitiatorColour(*pSprite);
    }
    pGame->m_objectRegistry.ReleaseShare(nInitiatorId, 0, INFINITE);
}

// Rebuilds the states from the raw tables. Clear runs before the checks, so a FALSE result also
// means that the earlier dialogue is gone. The text tables are not checked here; TextTable tests
// them at each lookup, and a bad one costs only the texts.
BOOL CGameDialog::ReadTables(const BYTE* pData, uint32_t nSize)
{
    Clear();
    if (pData == nullptr || nSize <= kHeaderSize)
        return FALSE;
    const Table states{platform::ReadLE32(pData + kStateTableAt), platform::ReadLE32(pData + kStateCountAt),
                       kStateSize};
    const Table transitions{platform::ReadLE32(pData + kTransitionTableAt),
                            platform::ReadLE32(pData + kTransitionCountAt), kTransitionSize};
    // Without both tables inside the data the dialogue stays empty.
    if (!states.FitsIn(nSize) || !transitions.FitsIn(nSize))
        return FALSE;
    ServiceFrameMusic();
    const TextTable stateTriggers(pData, nSize, platform::ReadLE32(pData + kStateTriggerTableAt),
                                  platform::ReadLE32(pData + kStateTriggerCountAt));
    const TextTable transitionTriggers(pData, nSize, platform::ReadLE32(pData + kTransitionTriggerTableAt),
                                       platform::ReadLE32(pData + kTransitionTriggerCountAt));
    const TextTable actions(pData, nSize, platform::ReadLE32(pData + kActionTableAt),
                            platform::ReadLE32(pData + kActionCountAt));
    ServiceFrameMusic();

    for (uint32_t n = 0; n < states.nCount; ++n) {
        const BYTE* pRecord = states.Record(pData, n);
        auto* pState = new CGameDialogState;
        pState->m_text = platform::ReadLE32(pRecord);
        pState->m_stateIndex = static_cast<int32_t>(n);
        const uint32_t nFirst = platform::ReadLE32(pRecord + 4);
        const uint32_t nCount = platform::ReadLE32(pRecord + 8);
        // Transitions outside the transition table are dropped.
        for (uint32_t k = 0; k < nCount; ++k) {
            // Widened to 64 bits so that a large first index plus k cannot wrap back into the
            // table. With 12 transitions in the table, a state that asks for 5 from index 10 gets
            // records 10 and 11 and stops at 12.
            const uint64_t nIndex = uint64_t{nFirst} + k;
            if (nIndex >= transitions.nCount)
                break;
            pState->Add(ReadTransition(transitions.Record(pData, static_cast<uint32_t>(nIndex)),
                                       static_cast<int32_t>(k), transitionTriggers, actions));
        }
        CString sTrigger;
        const uint32_t nTrigger = platform::ReadLE32(pRecord + 12);
        if (stateTriggers.Get(nTrigger, sTrigger)) {
            // A text made only of white space becomes empty here. FindStartingState passes over
            // such a state, while PickStateText counts it as one that holds.
            sTrigger.TrimLeft();
            pState->m_triggerText = sTrigger;
            pState->m_triggerIndex = nTrigger;
        }
        // The two arrays serve different lookups: m_states keeps the resource order, so a state
        // index from a transition can address it directly, and m_orderedStates gives the order in
        // which triggers are tried.
        m_states.Add(pState);
        InsertOrdered(pState);
        if ((n + 1) % 8 == 0)
            ServiceFrameMusic();
    }
    ServiceFrameMusic();
    return m_states.GetSize() > 0;
}

// Insertion sort by trigger index. The comparison is strict, so states with equal indexes keep
// their resource order: states 0 to 3 with trigger indexes 3, 1, 3, 2 end up in the order 1, 3, 0,
// 2.
void CGameDialog::InsertOrdered(CGameDialogState* pState)
{
    for (int i = 0; i < m_orderedStates.GetSize(); ++i) {
        if (m_orderedStates.GetAt(i)->m_triggerIndex > pState->m_triggerIndex) {
            m_orderedStates.InsertAt(i, pState);
            return;
        }
    }
    m_orderedStates.Add(pState);
}

// Gives null for an index outside the array. Next-state numbers come straight from the resource
// and are not checked when it is read, so callers rely on this test.
CGameDialogState* CGameDialog::GetState(int32_t index) const
{
    if (index < 0 || index >= m_states.GetSize())
        return nullptr;
    return m_states[index];
}

// ---- The run ---------------------------------------------------------------------------------

namespace {

constexpr uint32_t kButtonControl = 0;
constexpr uint32_t kTextAreaControl = 1;
constexpr DWORD kEndCaption = 34602;
constexpr DWORD kContinueCaption = 34603;
constexpr COLORREF kButtonFont = 0xFFFFFF;
constexpr COLORREF kButtonFontBack = 0x763853;
constexpr COLORREF kSpeakerNameColour = 0x75A1B8;
constexpr COLORREF kMemberNameColour = 0xD2C882;
constexpr COLORREF kSpeakerTextColour = 0x7DA58C;
constexpr COLORREF kEchoTextColour = 0xD7C8A0;
constexpr COLORREF kChoiceColour = 0x212EFF;
constexpr COLORREF kResponseColour = 0xBED7D7;
constexpr int16_t kDialogWait = 75;
constexpr int16_t kTriggerDialogEnded = 165;
constexpr uint8_t kSoundSetNoDialog = 34;
constexpr int16_t kSequenceDialog = 8;
constexpr int32_t kViewSpeakerX = 640;
constexpr int32_t kViewSpeakerY = 310;
constexpr int64_t kScrollDistanceSquared = 490000;   // 700 pixels
constexpr int16_t kActionWaitForDialog = 111;

BOOL InDialogMode()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr && pGame->m_gameMode == CVtxGame::kGameModeDialogLocked;
}

BOOL InSession()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

// An absent text, reference 0xFFFFFFFF, is never looked up and comes back as the text of a fresh
// entry.
CString FetchText(DWORD nRef)
{
    CTalkEntry entry;
    if (g_pKelvorDravek != nullptr && nRef != 0xFFFFFFFF)
        g_pKelvorDravek->m_cTlkTable.Fetch(nRef, entry);
    return entry.m_text;
}

// The dialogue panel's button and text area, each null when absent.
struct DialogPanel {
    CUILayoutPanel* pPanel = nullptr;
    CUIControlPushButton* pButton = nullptr;
    CUIControlTextArea* pText = nullptr;

    // Looks the controls up anew each time, so a DialogPanel is meant to live for one call and
    // owns nothing. Without a dialogue text area the text goes to the world screen's message text;
    // pText can therefore be set while pButton is null, and each has to be tested separately.
    DialogPanel()
    {
        CZvVtxScreenWorld* pWorld = WorldScreen();
        if (pWorld == nullptr)
            return;
        pPanel = pWorld->GetUIManager()->GetPanel(static_cast<uint32_t>(pWorld->GetDialogPanelId()));
        if (pPanel != nullptr) {
            pButton = dynamic_cast<CUIControlPushButton*>(pPanel->GetControl(kButtonControl));
            pText = dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(kTextAreaControl));
        }
        if (pText == nullptr)
            pText = pWorld->m_messageText;
    }
    // The button offers the end or the continue caption.
    void SetCaption(DWORD nRef) const
    {
        if (pButton == nullptr)
            return;
        pButton->SetText(FetchText(nRef));
        pButton->m_font.SetColors(kButtonFont, kButtonFontBack);
    }
    int32_t LinesOf(POSITION pos) const
    {
        return pText != nullptr && pos != nullptr ? pText->GetStringLineCount(pos) : 0;
    }
};

// A gesture, the dialogue pose and the stopped action leave these animation
// classes alone.
BOOL HasDialogAnimation(const CGameSprite& sprite)
{
    // The top four bits of the 16-bit animation id are its class: 0x6100 gives 6 and passes,
    // 0xF000 gives 15 and does not.
    const uint16_t nId = platform::ReadLE16(sprite.m_baseStats + CGameSprite::OFS_ANIMATION_ID -
                                            CGameSprite::BASE_STATS_OFFSET);
    const uint16_t nClass = nId >> 12;
    return nClass != 0xF && nClass != 0x3;
}

// Callers may go on only when the answer is kDone, and then owe one GiveDeny for the same id.
// GiveDeny uses the registry without testing it, so it must not be called after a refusal.
BYTE TakeDeny(int32_t nId, CGameObject** ppObject)
{
    if (g_pObjectRegistry == nullptr)
        return 1;
    return g_pObjectRegistry->GetDenyWait(nId, CGameObjectRegistry::kGameThread, ppObject, INFINITE);
}

void GiveDeny(int32_t nId)
{
    g_pObjectRegistry->ReleaseDeny(nId, CGameObjectRegistry::kGameThread);
}

// The shared counterpart of TakeDeny, under the same rule: one GiveShare for each kDone, and none
// after a refusal.
BYTE TakeShare(int32_t nId, CGameObject** ppObject)
{
    if (g_pObjectRegistry == nullptr)
        return 1;
    return g_pObjectRegistry->GetShare(nId, CGameObjectRegistry::kGameThread, ppObject, INFINITE);
}

void GiveShare(int32_t nId)
{
    g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
}

// Compiles a trigger text through the script compiler into the condition.
void CompileCondition(CString& sText, CScriptCondition& condition)
{
    // The split text is written back to the caller's string. The compiled triggers are then copied
    // into the condition, which no longer depends on the compiler once that goes out of scope.
    sText = SplitStatementsIntoLines(sText);
    CScriptCompiler compiler;
    if (const CScriptCondition* compiled = compiler.CompileConditionText(sText))
        condition.AppendCopies(*compiled);
}

} // namespace

COLORREF CGameDialog::GetResponseColour()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    return pWorld != nullptr && pWorld->m_dialogPanelMode != 0 ? kChoiceColour : kResponseColour;
}

// ---- Transitions -----------------------------------------------------------------------------

void CGameDialogTransition::CompileTrigger()
{
    if (!m_triggerUncompiled)
        return;
    m_triggerUncompiled = 0;
    CompileCondition(m_triggerText, m_condition);
    // A trigger that compiles to nothing never decides again.
    if (m_condition.m_triggers.IsEmpty())
        m_flags &= ~static_cast<uint32_t>(FlagHasTrigger);
}

// Compiles at most once, and a response that already has actions is never replaced by the text.
void CGameDialogTransition::CompileAction()
{
    if (!m_actionUncompiled || !m_response.m_actions.IsEmpty())
        return;
    m_actionUncompiled = 0;
    m_actionText = SplitStatementsIntoLines(m_actionText);
    CScriptCompiler compiler;
    // A text whose own blocks closed the response compiles to no actions.
    if (const CScriptResponse* compiled = compiler.CompileActionText(m_actionText))
        m_response = *compiled;
}

// The compile step has to come before the flag test, since it may clear FlagHasTrigger. A
// transition without the flag always holds.
BOOL CGameDialogTransition::IsTriggerTrue(CGameObject* object)
{
    CompileTrigger();
    if (!(m_flags & FlagHasTrigger))
        return TRUE;
    CScriptTriggerList none;
    // The low bit of the object type decides whether the object may be cast to CGameAIBase. For
    // other objects, and for no object, the condition is evaluated with a null caller.
    CGameAIBase* pCaller = object != nullptr && (object->GetObjectType() & 1) ? static_cast<CGameAIBase*>(object)
                                                                              : nullptr;
    return m_condition.Evaluate(none, pCaller);
}

CScriptCondition& CGameDialogTransition::GetCondition()
{
    CompileTrigger();
    return m_condition;
}

// The reference points into this transition and is valid only as long as the transition is, that
// is until the dialogue is cleared or another one is parsed.
CScriptResponse& CGameDialogTransition::GetResponse()
{
    CompileAction();
    return m_response;
}

// Hands the compiled actions to the speaker in one of two ways. An ending response is sent as a
// message. One that continues the talk is inserted into the speaker directly, so that its instant
// actions have run before the next state is shown and its triggers are tested. The speaker must
// not be null; Execute checks that.
void CGameDialogTransition::RunActions(CGameObject* speaker)
{
    CompileAction();
    const int32_t nSpeakerId = speaker->m_id;
    if (!m_response.m_actions.IsEmpty()) {
        if (m_flags & FlagEndsDialog) {
            PostGameMessage(new CMessageAddResponse(m_response, 0, 1, nSpeakerId, nSpeakerId));
            PostGameMessage(new CMessageBlockTriggers(kDialogWait, nSpeakerId, nSpeakerId));
        } else {
            CGameObject* pObject = nullptr;
            if (TakeDeny(nSpeakerId, &pObject) != CGameObjectRegistry::kDone) {
                // The speaker could not be taken, so the response travels by message after all.
                PostGameMessage(new CMessageAddResponse(m_response, 0, 0, nSpeakerId, nSpeakerId));
                PostGameMessage(new CMessageBlockTriggers(kDialogWait, nSpeakerId, nSpeakerId));
            } else {
                if (pObject->GetObjectType() & 1) {
                    auto* pAI = static_cast<CGameAIBase*>(pObject);
                    // The current action is replaced with an empty one first, so the inserted
                    // actions do not wait behind what the speaker was doing.
                    pAI->SetCurrentAction(CScriptAction());
                    pAI->InsertResponseActions(m_response);
                    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
                        static_cast<CGameSprite*>(pObject)->m_dialogueHoldTicks = kDialogWait;
                    pAI->ExecuteInstantActions();
                }
                GiveDeny(nSpeakerId);
            }
        }
    }
    // Sent even when the text compiled to no actions.
    PostGameMessage(new CMessageSetTalkWait(0, -1, nSpeakerId, nSpeakerId));
}

// Carries out a chosen response and returns where to go next, or null when it ends the dialogue.
// The caller owns the returned object; Update deletes it after use. ChooseResponse also returns
// null when nothing was chosen, so null alone does not mean the end.
CDialogNextState* CGameDialogTransition::Execute(CGameObject* speaker)
{
    CGameDialog* pDialog = WorldScreen() != nullptr ? &WorldScreen()->m_dialog : nullptr;
    // A talking creature gestures now and then.
    if (pDialog != nullptr && pDialog->m_linkState == 0 && speaker != nullptr &&
        speaker->GetObjectType() == CGameObject::TYPE_CREATURE) {
        // The draw is added to sequence 20. A creature already in sequence 6 or 66 keeps it.
        auto* pSprite = static_cast<CGameSprite*>(speaker);
        if (HasDialogAnimation(*pSprite) && pSprite->m_sequence != 6 && pSprite->m_sequence != 66)
            pSprite->SetSequence(static_cast<int16_t>(20 + GetRandomInRange(3, 0)));
    }
    if ((m_flags & FlagHasAction) && speaker != nullptr)
        RunActions(speaker);
    if ((m_flags & FlagHasJournal) && Game() != nullptr)
        Game()->m_journal.AddEntry(m_journal);
    // Display gave this line the transition's index as its value. Setting -1, the value that
    // ordinary dialogue lines carry, stops the line from standing for a choice.
    if (m_textLine != nullptr && WorldScreen() != nullptr)
        WorldScreen()->SetMessageLineValue(m_textLine, -1);
    if (m_flags & FlagEndsDialog)
        return nullptr;
    auto* pNext = new CDialogNextState;
    pNext->m_dialog = m_nextDialog;
    pNext->m_state = m_nextState;
    return pNext;
}

// ---- States ----------------------------------------------------------------------------------

CGameDialogTransition* CGameDialogState::GetTransition(int32_t index) const
{
    return index >= 0 && index < GetSize() ? GetAt(index) : nullptr;
}

// Unlike the transition's version this one does not compile. FindStartingState and PickStateText
// compile the trigger text before they call it.
BOOL CGameDialogState::IsTriggerTrue(CGameObject* object)
{
    CScriptTriggerList none;
    CGameAIBase* pCaller = object != nullptr && (object->GetObjectType() & 1) ? static_cast<CGameAIBase*>(object)
                                                                              : nullptr;
    return m_condition.Evaluate(none, pCaller);
}

int32_t CGameDialogState::Show(CGameObject* speaker, COLORREF initiatorColour)
{
    Display(speaker, initiatorColour);
    return 0;
}

namespace {

// Brings the speaker's area into view and moves the view so that the speaker
// stands at (640, 310): scrolling when near, else jumping.
void ViewSpeaker(CGameObject* speaker)
{
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CGameArea* pArea = speaker != nullptr ? speaker->GetArea() : nullptr;
    if (pGame == nullptr || pWorld == nullptr || pArea == nullptr)
        return;
    BOOL bSwitched = FALSE;
    if (pGame->GetVisibleArea() != pArea) {
        // If the area is in none of the slots, the visible area stays as it is.
        for (uint8_t i = 0; i < CVtxGame::kAreaSlotCount; ++i) {
            if (pGame->m_areaSlots[i] == pArea) {
                pGame->m_visibleAreaIndex = i;
                bSwitched = TRUE;
            }
        }
    }
    POINT pos;
    speaker->GetPosition(pos);
    const int32_t x = pos.x - kViewSpeakerX;
    const int32_t y = pos.y - kViewSpeakerY;
    int32_t nViewX = 0;
    int32_t nViewY = 0;
    pArea->viewport.GetViewPosition(nViewX, nViewY);
    const int64_t dx = int64_t{x} - nViewX;
    const int64_t dy = int64_t{y} - nViewY;
    const BOOL bJump = dx * dx + dy * dy > kScrollDistanceSquared;
    pWorld->ScrollViewTo(x, y, bJump ? 0 : 16);
    (void)bSwitched;   // the network view bitmap comes with the session's view code
}

} // namespace

// Shows the state's text, offers the responses whose triggers hold, and sets the button to match.
// A response with text becomes a numbered line in the text area; one without text goes on the
// button. The lines added are counted along the way, because the paging and the scrolling at the
// end depend on them.
void CGameDialogState::Display(CGameObject* speaker, COLORREF initiatorColour)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CVtxGame* pGame = Game();
    if (pWorld == nullptr)
        return;
    CGameDialog& dialog = pWorld->m_dialog;
    m_buttonActive = 0;
    m_textLine = nullptr;
    const DialogPanel panel;
    // Both positions must be read before any text is added: the old top is scrolled back to at the
    // end, and the old line count is where the new text begins.
    const int16_t nTopBefore = panel.pText != nullptr ? panel.pText->GetTopLineIndex() : 0;
    const int32_t nFirstLine = panel.pText != nullptr ? panel.pText->GetLineCount() : 0;

    CTalkEntry entry;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(m_text, entry);
    entry.m_sound.SetChannel(6, speaker != nullptr ? speaker->GetArea() : nullptr);
    ViewSpeaker(speaker);

    const BOOL bMember = pGame != nullptr && speaker != nullptr && pGame->GetCharacterIndex(speaker->m_id) != -1;
    const COLORREF nameColour = bMember ? kMemberNameColour : kSpeakerNameColour;
    int32_t nLines = 0;
    if (!entry.m_text.IsEmpty()) {
        CString sName;
        if (dialog.m_linkState == 0) {
            if (speaker != nullptr && speaker->GetObjectType() == CGameObject::TYPE_CREATURE)
                sName = static_cast<CGameSprite*>(speaker)->GetName() + " -";
        } else if (dialog.m_linkName != 0 && dialog.m_linkName != 0xFFFFFFFF) {
            sName = FetchText(dialog.m_linkName) + " -";
        }
        m_textLine = pWorld->DisplayDialogText(sName, entry.m_text, nameColour, kSpeakerTextColour, -1, 0);
        nLines += panel.LinesOf(m_textLine);
        // An empty line separates the text from the responses. It takes up room too, so it is
        // counted.
        nLines += panel.LinesOf(pWorld->DisplayDialogText(CString(), CString(), nameColour, kSpeakerTextColour, -1, 0));
    }
    if (entry.m_sound.GetResRef() != CResourceName()) {
        if (!entry.m_sound.IsLooping())
            entry.m_sound.SetFireAndForget(TRUE);
        entry.m_sound.Play(FALSE);
    }

    // The responses whose triggers hold, numbered from 1.
    int32_t nOffered = 0;
    int32_t nFirstResponseLine = -1;
    BOOL bMarkSet = FALSE;
    for (int32_t i = 0; i < GetSize(); ++i) {
        CGameDialogTransition* pTransition = GetAt(i);
        // Clears what an earlier showing left behind, before the trigger is tested. A response
        // that is not offered this time then keeps neither a line nor a number.
        pTransition->m_textLine = nullptr;
        pTransition->m_number = 255;
        if (!pTransition->IsTriggerTrue(speaker))
            continue;
        ++nOffered;
        if (pTransition->m_flags & CGameDialogTransition::FlagHasText) {
            CString sLabel;
            sLabel.Format("    %d.", nOffered);
            pTransition->m_onButton = 0;
            // The number shown and the transition's index are separate things. If transitions 0
            // and 2 hold and 1 does not, they are labelled 1 and 2, but their lines carry the
            // values 0 and 2. A response on the button uses up a number as well.
            pTransition->m_number = static_cast<BYTE>(nOffered);
            if (nFirstResponseLine < 0 && panel.pText != nullptr)
                nFirstResponseLine = panel.pText->GetLineCount();
            pTransition->m_textLine = pWorld->DisplayDialogText(sLabel, FetchText(pTransition->m_text),
                                                                initiatorColour, CGameDialog::GetResponseColour(),
                                                                pTransition->m_index, 0);
            nLines += panel.LinesOf(pTransition->m_textLine);
        } else {
            const BOOL bEnds = (pTransition->m_flags & CGameDialogTransition::FlagEndsDialog) != 0;
            panel.SetCaption(bEnds ? kEndCaption : kContinueCaption);
            pTransition->m_onButton = 1;
            // The button has no line to carry an index, so the index is kept on the world screen.
            // If several responses without text hold, the last one wins.
            pWorld->m_dialogResponseIndex = static_cast<int16_t>(pTransition->m_index);
            if (InDialogMode())
                bMarkSet = TRUE;
        }
        if ((i + 1) % 2 == 0)
            ServiceFrameMusic();
    }

    // Overflow: stop marks a page apart from the state's text on, and the
    // button continues to the next one.
    BOOL bOverflow = FALSE;
    if (panel.pText != nullptr && panel.pText->GetVisibleLines() > 0 && nLines > panel.pText->GetVisibleLines()) {
        const int32_t nPage = panel.pText->GetVisibleLines();
        const int32_t nEnd = nFirstResponseLine >= 0 ? nFirstResponseLine : panel.pText->GetLineCount();
        const int32_t nTotal = panel.pText->GetLineCount();
        for (int32_t n = nFirstLine; n < nEnd && nTotal - n > nPage; n += nPage)
            panel.pText->AddMark(n);
        panel.pText->m_nContinueControlId = static_cast<int32_t>(kButtonControl);
        panel.pText->m_pContinueControl = nullptr;
        panel.SetCaption(kContinueCaption);
        bOverflow = TRUE;
    }
    if (nOffered == 0) {
        // Nothing can be chosen, so -2 is stored in place of a transition index, and the button
        // offers the end.
        pWorld->m_dialogResponseIndex = -2;
        panel.SetCaption(kEndCaption);
        if (InDialogMode())
            m_buttonActive = 1;
    }
    // The button may answer only when its response is the sole one offered. Beside numbered
    // responses it stays inactive, and during overflow it is needed for turning the pages.
    if (nOffered <= 1 && bMarkSet && !bOverflow)
        m_buttonActive = 1;
    if (panel.pButton != nullptr)
        panel.pButton->SetActive(m_buttonActive);
    if (panel.pText != nullptr) {
        panel.pText->ScrollToIndex(nTopBefore);
        panel.pText->ScrollToBottom();
    }
}

// m_responseTaken tells the two null results apart. With -1 it is 0 and nothing has happened; with
// 1, null means that the talk ends, either because the response says so or because the index names
// no transition.
CDialogNextState* CGameDialogState::ChooseResponse(CGameObject* speaker, int32_t chosen, COLORREF /*colour*/,
                                                   const CString& /*name*/)
{
    if (chosen == -1) {
        m_responseTaken = 0;
        return nullptr;
    }
    m_responseTaken = 1;
    CGameDialogTransition* pTransition = GetTransition(chosen);
    return pTransition != nullptr ? pTransition->Execute(speaker) : nullptr;
}

// Replaces the offered responses with the chosen one, shown as spoken by the initiator. A response
// that was on the button has no text to repeat, so only the clean-up is done for it.
void CGameDialogState::EchoResponse(int32_t chosen, int32_t colour, const CString& name)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    const DialogPanel panel;
    // The offered lines go first, so that the line counts taken below describe the text without
    // them.
    for (int32_t i = 0; i < GetSize(); ++i) {
        CGameDialogTransition* pTransition = GetAt(i);
        if (pTransition->m_textLine != nullptr)
            pWorld->RemoveMessageString(pTransition->m_textLine);
        pTransition->m_textLine = nullptr;
    }
    const CGameDialogTransition* pChosen = GetTransition(chosen);
    if (pChosen != nullptr && !pChosen->m_onButton) {
        const int16_t nTop = panel.pText != nullptr ? panel.pText->GetTopLineIndex() : 0;
        const int32_t nFirst = panel.pText != nullptr ? panel.pText->GetLineCount() : 0;
        pWorld->DisplayDialogText(name + " -", FetchText(pChosen->m_text), static_cast<COLORREF>(colour),
                                  kEchoTextColour, -1, 0);
        pWorld->DisplayDialogText(CString(), CString(), static_cast<COLORREF>(colour), kEchoTextColour, -1, 0);
        if (panel.pText != nullptr) {
            CUIControlTextArea* pText = panel.pText;
            const int32_t nLast = pText->GetLineCount() - 1;
            const int32_t nVisible = pText->GetVisibleLines();
            if (nLast - nTop < nVisible)
                pText->ScrollToIndex(nTop);                       // all of it fits below the old top
            else if (nFirst < nTop)
                pText->ScrollToIndex(nFirst);
            else if (nLast >= nTop + nVisible && pText->GetLineCount() > nVisible)
                pText->ScrollToIndex(nLast - nVisible + 1);
        }
    }
    if (panel.pText != nullptr)
        panel.pText->ClearMarks();
    if (panel.pButton != nullptr)
        panel.pButton->SetActive(FALSE);
    m_buttonActive = 0;
}

// ---- Lines gathered for later ------------------------------------------------------------

void CDialogTextLineList::Add(const CString& name, const CString& text, COLORREF nameColour, COLORREF textColour,
                              int32_t value)
{
    // The list owns its lines; ShowAll and DeleteAll are the two places that free them.
    auto* pLine = new CDialogTextLine;
    pLine->m_name = name;
    pLine->m_text = text;
    pLine->m_nameColour = nameColour;
    pLine->m_textColour = textColour;
    pLine->m_value = value;
    AddTail(pLine);
}

void CDialogTextLineList::DeleteAll()
{
    while (!IsEmpty())
        delete RemoveHead();
}

// Shows the gathered lines in the order they were added and empties the list. Without a world
// screen the lines are still removed and deleted, just not shown. The result counts the text
// area's lines, so a wrapped line counts more than once.
int32_t CDialogTextLineList::ShowAll()
{
    const DialogPanel panel;
    int32_t nLines = 0;
    while (!IsEmpty()) {
        CDialogTextLine* pLine = RemoveHead();
        if (CZvVtxScreenWorld* pWorld = WorldScreen())
            nLines += panel.LinesOf(pWorld->DisplayDialogText(pLine->m_name, pLine->m_text, pLine->m_nameColour,
                                                              pLine->m_textColour, pLine->m_value, 0));
        delete pLine;
    }
    return nLines;
}

// ---- Dialogue --------------------------------------------------------------------------------

BOOL CGameDialog::SetState(int32_t index, CGameObject* speaker)
{
    CGameDialogState* pState = GetState(index);
    if (pState == nullptr) {
        m_currentState = 0;
        return FALSE;
    }
    m_currentState = index;
    m_active = 1;
    // Reset before the state is shown, so a choice made in the previous state cannot be applied to
    // this one.
    m_chosen = -1;
    pState->Display(speaker, m_initiatorColor);
    return TRUE;
}

// Tries the states in trigger order and stops at the first that holds, so a lower trigger index
// takes precedence. The state is not shown from here; it is sent as a message with its index. When
// none holds, the participants are dropped and the result is FALSE.
BOOL CGameDialog::FindStartingState(CGameObject* speaker)
{
    CScriptCompiler compiler;
    for (int i = 0; i < m_orderedStates.GetSize(); ++i) {
        CGameDialogState* pState = m_orderedStates.GetAt(i);
        if (pState->m_triggerUncompiled) {
            // A trigger of one character or none never starts a dialogue.
            if (pState->m_triggerText.GetLength() <= 1)
                continue;
            pState->m_triggerText = SplitStatementsIntoLines(pState->m_triggerText);
            if (const CScriptCondition* compiled = compiler.CompileConditionText(pState->m_triggerText))
                pState->m_condition.AppendCopies(*compiled);
            // The condition is kept, so later starts only evaluate it again.
            pState->m_triggerUncompiled = 0;
        }
        if (pState->IsTriggerTrue(speaker)) {
            PostGameMessage(new CMessageDialogState(pState->m_stateIndex, speaker->m_id, speaker->m_id));
            return TRUE;
        }
    }
    if (speaker != nullptr)
        PostGameMessage(new CMessagePlaySoundSetEntry(kSoundSetNoDialog, 1, 1, -1, speaker->m_id, speaker->m_id));
    m_participants.RemoveAll();
    return FALSE;
}

// One step of the dialogue. While no state is active it only counts down. Otherwise it brings the
// button in line with the state, takes the speaker, and passes m_chosen to the state, which does
// nothing for -1. The dialogue ends if the state or the speaker can no longer be found.
void CGameDialog::Update()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    if (!m_active) {
        UpdateCountdown(pWorld);
        return;
    }
    m_countdown = 6;
    CGameDialogState* pState = GetState(m_currentState);
    if (pState == nullptr) {
        pWorld->EndDialog(1, 1);
        return;
    }
    const DialogPanel panel;
    // A button that is being pressed is left alone, so its state does not change in the middle of
    // a click.
    if (panel.pButton != nullptr && !panel.pButton->m_bPressed) {
        const BOOL bActive = panel.pButton->m_bActive != 0;
        if (pState->m_buttonActive && !bActive && InDialogMode())
            panel.pButton->SetActive(TRUE);
        else if ((!pState->m_buttonActive && bActive) || !InDialogMode())
            panel.pButton->SetActive(FALSE);
    }
    CGameObject* pSpeaker = nullptr;
    // LinkDialog may change m_speakerId while this object is held. The copy makes sure that
    // GiveDeny releases the id that was actually taken.
    const int32_t nSpeakerId = m_speakerId;
    if (TakeDeny(nSpeakerId, &pSpeaker) != CGameObjectRegistry::kDone) {
        pWorld->EndDialog(1, 1);
        return;
    }
    const int32_t nChosen = m_chosen;
    CDialogNextState* pNext = pState->ChooseResponse(pSpeaker, nChosen, m_initiatorColor, m_initiatorName);
    BOOL bEnded = FALSE;
    if (pState->m_responseTaken) {
        if (pNext != nullptr) {
            // Posted before LinkDialog, while the current state and the speaker are still those in
            // which the response was chosen.
            PostGameMessage(new CMessageDialogResponse(m_initiatorName, m_currentState, nChosen,
                                                       static_cast<int32_t>(m_initiatorColor), nSpeakerId,
                                                       nSpeakerId));
            LinkDialog(pNext->m_dialog, pSpeaker);
            // Uses the member and not the copy, because the next state belongs to the speaker that
            // LinkDialog has just picked. It also has to follow the start message that LinkDialog
            // posts for a new dialogue, since the state number refers to that one.
            PostGameMessage(new CMessageDialogState(pNext->m_state, m_speakerId, m_speakerId));
            delete pNext;
            pNext = nullptr;
        } else {
            pState->EchoResponse(nChosen, static_cast<int32_t>(m_initiatorColor), m_initiatorName);
            bEnded = TRUE;
        }
        // The response is carried out once, whatever the next state does.
        m_chosen = -1;
        pState->m_responseTaken = 0;
    }
    GiveDeny(nSpeakerId);
    // The end waits until the speaker has been given back.
    if (bEnded)
        pWorld->EndDialog(1, 1);
}

// Ends a talk in which no state becomes active. Six calls bring the count from 6 to 0 and the
// seventh ends it. In a session only every eleventh call counts, which makes 77. Calls outside
// dialogue mode are not counted, and an active state sets the count back to 6.
void CGameDialog::UpdateCountdown(CZvVtxScreenWorld* pWorld)
{
    if (!InDialogMode())
        return;
    if (InSession()) {
        m_tickCounter = (m_tickCounter + 1) % 11;
        if (m_tickCounter != 0)
            return;
    }
    if (m_countdown <= 0) {
        m_countdown = 6;
        pWorld->EndDialog(1, 1);
        return;
    }
    --m_countdown;
}

// A creature that joins stops what it does and takes the dialogue pose; one
// that was about to wait for the dialogue (action 111) keeps its current
// action for afterwards.
void CGameDialog::AddParticipant(int32_t nId)
{
    if (IsParticipant(nId))
        return;
    // Entered before the object is looked up, so an id that cannot be reached still counts as a
    // participant and is sent the closing messages.
    m_participants.AddTail(nId);
    CGameObject* pObject = nullptr;
    if (TakeShare(nId, &pObject) != CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pSprite = static_cast<CGameSprite*>(pObject);
        // Only instant actions may stand before the waiting one. A queue of an instant action and
        // then 111 keeps the current action; if any other action comes first, the search stops and
        // the current action is dropped.
        for (POSITION pos = pSprite->m_actionQueue.GetHeadPosition(); pos != nullptr;) {
            CScriptAction* pAction = pSprite->m_actionQueue.GetNext(pos);
            if (pAction->m_id == kActionWaitForDialog) {
                // The copy must be queued before SetCurrentAction below overwrites the current
                // action.
                pSprite->m_actionQueue.AddHead(new CScriptAction(pSprite->m_curAction));
                break;
            }
            if (!pSprite->IsInstantAction(pAction->m_id))
                break;
        }
        pSprite->SetCurrentAction(CScriptAction());
        if (HasDialogAnimation(*pSprite))
            pSprite->SetSequence(kSequenceDialog);
    }
    GiveShare(nId);
}

// Tells the participants that the talk is over and forgets them. The states and the resource name
// stay, so loading the same dialogue again needs no parsing.
void CGameDialog::EndDialog()
{
    m_active = 0;
    m_chosen = -1;
    for (POSITION pos = m_participants.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = m_participants.GetNext(pos);
        PostGameMessage(new CMessageAddTrigger(CScriptTrigger(kTriggerDialogEnded, 0), nId, nId));
        PostGameMessage(new CMessageSetTalkWait(0, -1, nId, nId));
    }
    m_participants.RemoveAll();
}

// On kDone the caller holds a share and must release it for the id chosen here, which is the
// link's speaker while a link is set.
BYTE CGameDialog::GetCurrentSpeaker(CGameObject** ppObject)
{
    return TakeShare(m_linkState != 0 ? m_linkSpeakerId : m_speakerId, ppObject);
}

void CGameDialog::SetResponseColor()
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    CGameDialogState* pState = GetState(m_currentState);
    const DialogPanel panel;
    if (!m_active || pWorld == nullptr || pState == nullptr || panel.pText == nullptr)
        return;
    for (int32_t i = 0; i < pState->GetSize(); ++i)
        if (pState->GetAt(i)->m_textLine != nullptr)
            panel.pText->SetStringColor(pState->GetAt(i)->m_textLine, GetResponseColour());
}

// Harsher than AddParticipant: the whole action queue is deleted and nothing is kept for
// afterwards.
void CGameDialog::FreezeCreature(int32_t nId)
{
    CGameObject* pObject = nullptr;
    if (TakeDeny(nId, &pObject) != CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
        auto* pSprite = static_cast<CGameSprite*>(pObject);
        pSprite->SetCurrentAction(CScriptAction());
        while (!pSprite->m_actionQueue.IsEmpty())
            delete pSprite->m_actionQueue.RemoveHead();
        pSprite->SetSequence(kSequenceDialog);
    }
    GiveDeny(nId);
}

// The nearest object with that dialogue, else a creature carrying an item
// with it; each found one becomes the link. Null when nobody has it.
CGameObject* CGameDialog::FindLinkSpeaker(const CResourceName& cNext, CGameObject* speaker, CGameArea* pArea)
{
    // The range is 700 or the smaller side of the area, whichever is less: a 640 by 480 area gives
    // 480. The result is at most 700, so it fits the 16-bit type.
    const int16_t nRange = static_cast<int16_t>(std::min<int32_t>(
        700, std::min<int32_t>(pArea->viewport.worldWidth, pArea->viewport.worldHeight)));
    int32_t nFound = pArea->FindNearestObjectWithDialog(speaker->m_id, cNext, nRange);
    CGameObject* pFound = nullptr;
    if (nFound != -1) {
        if (TakeShare(nFound, &pFound) != CGameObjectRegistry::kDone) {
            // Clearing m_active tells LinkDialog that the found object vanished. Without it, null
            // would read as nobody having the dialogue, and a stand-by speaker would be made.
            m_active = 0;
            return nullptr;
        }
        GiveShare(nFound);
        if (pFound->GetObjectType() == CGameObject::TYPE_CREATURE) {
            // A creature speaks under its own name, so no link is needed. Other objects are
            // recorded with state 5, and the carrier of an item with state 10 along with the name
            // reference that Display shows in place of the creature's.
            m_linkState = 0;
        } else {
            m_linkResourceName = cNext;
            m_linkSelector = pFound->GetAIType();
            m_linkSpeakerId = nFound;
            pFound->GetPosition(m_linkPosition);
            m_linkState = 5;
        }
        return pFound;
    }
    int32_t nName = -1;
    // The first search starts from the speaker, this one from the initiator.
    nFound = pArea->FindNearestCreatureWithItem(m_initiatorId, cNext, nRange, nName);
    if (nFound != -1 && TakeShare(nFound, &pFound) == CGameObjectRegistry::kDone) {
        GiveShare(nFound);
        m_linkResourceName = cNext;
        m_linkSelector = pFound->GetAIType();
        m_linkSpeakerId = nFound;
        m_linkName = static_cast<DWORD>(nName);
        pFound->GetPosition(m_linkPosition);
        m_linkState = 10;
        return pFound;
    }
    return nullptr;
}

namespace {

// The stand-by speaker "DLGPROXY" at the speaker's place, answering with the
// next dialogue; null when its creature resource cannot be read.
CGameSprite* MakeProxySpeaker(const CResourceName& cNext, CGameObject* speaker)
{
    static const CResourceName kProxy("DLGPROXY");
    CTypedResourceHolder<CCreResource, 1009> holder;
    holder.SetResourceName(kProxy);
    if (holder.GetResourceObject() == nullptr || g_pObjectRegistry == nullptr)
        return nullptr;
    const void* pData = holder.Demand();
    const uint32_t nSize = pData != nullptr ? holder.GetResourceObject()->GetSize() : 0;
    // Built as every creature is, with the animation it stands and talks in.
    CGameSprite* pSprite = CGameSprite::Create(static_cast<const BYTE*>(pData), nSize);
    holder.Release();
    if (pSprite == nullptr)
        return nullptr;
    const int32_t nId = pSprite->m_id;
    CGameObject* pHeld = nullptr;
    // The new creature is held while it is placed in the area and given its dialogue and pose.
    if (TakeDeny(nId, &pHeld) != CGameObjectRegistry::kDone)
        return nullptr;
    pSprite->SetResourceName(kProxy);
    POINT pos;
    speaker->GetPosition(pos);
    pSprite->AddToArea(speaker->GetArea(), pos, 0, pSprite->GetListType());
    // With this name set, LinkDialog recognises the stand-by speaker as the right one when a later
    // transition names the same dialogue.
    pSprite->m_dialog = cNext;
    pSprite->SetSequence(kSequenceDialog);
    GiveDeny(nId);
    return pSprite;
}

} // namespace

// Decides who speaks next. The same dialogue keeps the speaker. For another one the order is: the
// present speaker if the dialogue is its own, the present link if it matches, the nearest object
// or item carrier that has it, and last a stand-by speaker. If nobody is found, m_speakerId does
// not change.
void CGameDialog::LinkDialog(const CResourceName& cNext, CGameObject* speaker)
{
    if (speaker == nullptr)
        return;
    CGameObject* pNewSpeaker = speaker;
    if (!(cNext == m_resourceName)) {
        pNewSpeaker = nullptr;
        if (m_linkState == 0 && speaker->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pSprite = static_cast<CGameSprite*>(speaker);
            if (cNext == pSprite->m_dialog || cNext == pSprite->m_partyDialog)
                pNewSpeaker = speaker;
        } else if (m_linkState != 0 && cNext == m_linkResourceName) {
            CGameObject* pLink = nullptr;
            if (TakeShare(m_linkSpeakerId, &pLink) == CGameObjectRegistry::kDone) {
                GiveShare(m_linkSpeakerId);
                pNewSpeaker = pLink;
            }
        }
        // The area searched: the speaker's, or the initiator's while linked.
        CGameArea* pArea = speaker->GetArea();
        if (m_linkState != 0) {
            CGameObject* pInitiator = nullptr;
            if (TakeShare(m_initiatorId, &pInitiator) == CGameObjectRegistry::kDone) {
                pArea = pInitiator->GetArea();
                GiveShare(m_initiatorId);
            }
        }
        if (pNewSpeaker == nullptr && pArea != nullptr) {
            pNewSpeaker = FindLinkSpeaker(cNext, speaker, pArea);
            if (pNewSpeaker == nullptr && !m_active)
                return;   // the found object is gone: the countdown ends the dialogue
        }
        if (pNewSpeaker == nullptr)
            pNewSpeaker = MakeProxySpeaker(cNext, speaker);
        if (pNewSpeaker == nullptr)
            return;
    }
    // Transitions within one dialogue need no start message; only a change of resource does.
    const BOOL bChanged = !(cNext == m_resourceName);
    m_speakerId = pNewSpeaker->m_id;
    if (bChanged)
        PostGameMessage(new CMessageStartDialog(cNext.GetString(), m_speakerId, m_initiatorId,
                                                m_initiatorId));
}

// Picks one line for a creature that talks without a partner, so it is both initiator and speaker.
// The states that hold now are gathered, and nCounter, which the caller keeps between calls, steps
// through them. FALSE means that none holds, and then the counter is unchanged.
BOOL CGameDialog::PickStateText(const CResourceName& cName, CGameSprite* pCreature, int32_t& nCounter,
                                CTalkEntry& text)
{
    if (pCreature == nullptr)
        return FALSE;
    LoadDialog(cName, pCreature->m_id, pCreature->m_id);
    CScriptCompiler compiler;
    CTypedPtrArray<CPtrArray, CGameDialogState*> candidates;
    for (int i = 0; i < m_orderedStates.GetSize(); ++i) {
        CGameDialogState* pState = m_orderedStates.GetAt(i);
        if (pState->m_triggerUncompiled && pState->m_triggerText.GetLength() > 1) {
            pState->m_triggerText = SplitStatementsIntoLines(pState->m_triggerText);
            if (const CScriptCondition* compiled = compiler.CompileConditionText(pState->m_triggerText))
                pState->m_condition.AppendCopies(*compiled);
            pState->m_triggerUncompiled = 0;
        }
        // A state without trigger text always holds.
        if (pState->m_triggerText.IsEmpty() || pState->IsTriggerTrue(pCreature))
            candidates.Add(pState);
    }
    const int32_t nCount = candidates.GetSize();
    if (nCount == 0)
        return FALSE;
    // A negative counter asks for a random start. One past the end wraps: with 3 candidates, 3
    // becomes 0, and the caller gets back 1. The number of candidates can differ from call to
    // call, because the triggers are evaluated anew each time.
    if (nCounter < 0)
        nCounter = GetRandomInRange(nCount, 0);
    else if (nCounter >= nCount)
        nCounter %= nCount;
    CGameDialogState* pChosen = candidates.GetAt(nCounter);
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(pChosen->m_text, text);
    // Nobody chooses a response here, so the journal entry of the first transition is added
    // together with the text.
    if (pChosen->GetSize() > 0 && (pChosen->GetAt(0)->m_flags & CGameDialogTransition::FlagHasJournal) &&
        Game() != nullptr)
        Game()->m_journal.AddEntry(pChosen->GetAt(0)->m_journal);
    ++nCounter;
    return TRUE;
}
