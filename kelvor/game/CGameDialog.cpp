#include "game/CGameDialog.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "sound/AudioMixer.h"
#include "util/ByteOrder.h"

#include <cstring>

namespace {

// The header's fields.
constexpr uint32_t kStateCountAt = 8;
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
    uint32_t nOffset = 0;
    uint32_t nCount = 0;
    uint32_t nRecordSize = 0;

    // Whether the whole table lies inside a resource of nSize bytes
    // (computed in 64 bits).
    bool FitsIn(uint32_t nSize) const
    {
        return uint64_t{nOffset} + uint64_t{nCount} * nRecordSize <= nSize;
    }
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
    bool Get(uint32_t nIndex, CString& sText) const
    {
        if (nIndex == kNoIndex || nIndex >= m_table.nCount || !m_table.FitsIn(m_nSize))
            return false;
        const BYTE* pEntry = m_table.Record(m_pData, nIndex);
        const uint32_t nTextAt = platform::ReadLE32(pEntry);
        const uint32_t nLength = platform::ReadLE32(pEntry + 4);
        if (uint64_t{nTextAt} + nLength > m_nSize)
            return false;
        sText = CString(reinterpret_cast<const char*>(m_pData + nTextAt), static_cast<int>(nLength));
        return true;
    }

private:
    const BYTE* m_pData;
    uint32_t m_nSize;
    Table m_table;
};

void UpdateMusic()
{
    if (g_pDravek != nullptr)
        g_pDravek->m_audioMixer.UpdateMusic();
}

CGameDialogTransition* ReadTransition(const BYTE* pRecord, int32_t nIndex, const TextTable& triggers,
                                      const TextTable& actions)
{
    auto* pTransition = new CGameDialogTransition;
    pTransition->m_flags = platform::ReadLE32(pRecord);
    pTransition->m_index = nIndex;
    const uint32_t nFlags = pTransition->m_flags;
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
        pTransition->m_triggerUncompiled = 1;
    }
    if (nFlags & CGameDialogTransition::FlagHasAction) {
        CString sText;
        if (actions.Get(platform::ReadLE32(pRecord + 16), sText))
            pTransition->m_actionText = sText + "\n";
        pTransition->m_actionUncompiled = 1;
    }
    char szName[9] = {};
    std::memcpy(szName, pRecord + 20, 8);
    pTransition->m_nextDialog = CResourceName(szName);
    pTransition->m_nextState = static_cast<int32_t>(platform::ReadLE32(pRecord + 28));
    return pTransition;
}

} // namespace

// ---- Resource holder -------------------------------------------------------------------------

CDialogResourceHolder::~CDialogResourceHolder()
{
    while (m_bDemanded)
        Release();
}

const BYTE* CDialogResourceHolder::Demand()
{
    if (m_resource.GetResourceObject() == nullptr)
        return nullptr;
    const void* pData = m_resource.Demand();
    m_bDemanded = TRUE;
    return static_cast<const BYTE*>(pData);
}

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
    for (int i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    RemoveAll();
}

// ---- Dialogue --------------------------------------------------------------------------------

CGameDialog::~CGameDialog()
{
    Clear();
}

void CGameDialog::Clear()
{
    m_countdown = 6;
    m_tickCounter = 0;
    m_resourceName = CResourceName();
    m_active = 0;
    m_currentState = 0;
    m_chosen = -1;
    for (int i = 0; i < m_states.GetSize(); ++i)
        delete m_states.GetAt(i);
    m_states.RemoveAll();
    m_orderedStates.RemoveAll();
}

void CGameDialog::AddParticipant(int32_t nId)
{
    if (!IsParticipant(nId))
        m_participants.AddTail(nId);
}

BOOL CGameDialog::IsParticipant(int32_t nId) const
{
    for (POSITION pos = m_participants.GetHeadPosition(); pos != nullptr;)
        if (m_participants.GetNext(pos) == nId)
            return TRUE;
    return FALSE;
}

void CGameDialog::EndDialog()
{
    m_active = 0;
    m_chosen = -1;
    m_participants.RemoveAll();
}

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
    AddParticipant(nInitiatorId);
    AddParticipant(nSpeakerId);

    CVtxGame* pGame = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pVtxGame : nullptr;
    CGameObject* pObject = nullptr;
    const BOOL bHeld = pGame != nullptr && pGame->m_objectRegistry.GetShare(nInitiatorId, 0, &pObject, INFINITE) == 0;
    DK_ASSERT_MSG(bHeld, "CGameDialog::Parse: no initiator");
    if (!bHeld)
        return;
    if (CGameSprite* pSprite = dynamic_cast<CGameSprite*>(pObject))
        m_initiatorName = pSprite->GetName();
    pGame->m_objectRegistry.ReleaseShare(nInitiatorId, 0, INFINITE);
}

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
    UpdateMusic();
    const TextTable stateTriggers(pData, nSize, platform::ReadLE32(pData + kStateTriggerTableAt),
                                  platform::ReadLE32(pData + kStateTriggerCountAt));
    const TextTable transitionTriggers(pData, nSize, platform::ReadLE32(pData + kTransitionTriggerTableAt),
                                       platform::ReadLE32(pData + kTransitionTriggerCountAt));
    const TextTable actions(pData, nSize, platform::ReadLE32(pData + kActionTableAt),
                            platform::ReadLE32(pData + kActionCountAt));
    UpdateMusic();

    for (uint32_t n = 0; n < states.nCount; ++n) {
        const BYTE* pRecord = states.Record(pData, n);
        auto* pState = new CGameDialogState;
        pState->m_text = platform::ReadLE32(pRecord);
        pState->m_stateIndex = static_cast<int32_t>(n);
        const uint32_t nFirst = platform::ReadLE32(pRecord + 4);
        const uint32_t nCount = platform::ReadLE32(pRecord + 8);
        // Transitions outside the transition table are dropped.
        for (uint32_t k = 0; k < nCount; ++k) {
            const uint64_t nIndex = uint64_t{nFirst} + k;
            if (nIndex >= transitions.nCount)
                break;
            pState->Add(ReadTransition(transitions.Record(pData, static_cast<uint32_t>(nIndex)),
                                       static_cast<int32_t>(k), transitionTriggers, actions));
        }
        CString sTrigger;
        const uint32_t nTrigger = platform::ReadLE32(pRecord + 12);
        if (stateTriggers.Get(nTrigger, sTrigger)) {
            sTrigger.TrimLeft();
            pState->m_triggerText = sTrigger;
            pState->m_triggerIndex = nTrigger;
        }
        m_states.Add(pState);
        InsertOrdered(pState);
        if ((n + 1) % 8 == 0)
            UpdateMusic();
    }
    UpdateMusic();
    return m_states.GetSize() > 0;
}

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

void CGameDialogState::EchoResponse(int32_t chosen, int32_t colour, const CString& name)
{
    m_echoedChosen = chosen;
    m_echoedColour = colour;
    m_echoedName = name;
}

BOOL CGameDialog::SetState(int32_t index, CGameObject* /*speaker*/)
{
    if (GetState(index) == nullptr) {
        m_currentState = 0;
        return FALSE;
    }
    m_currentState = index;
    m_active = 1;
    m_chosen = -1;
    return TRUE;
}

CGameDialogState* CGameDialog::GetState(int32_t index) const
{
    if (index < 0 || index >= m_states.GetSize())
        return nullptr;
    return m_states[index];
}
