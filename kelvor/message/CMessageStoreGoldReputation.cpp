#include "message/CMessage.h"

#include "app/CKelvorDravek.h"
#include "game/CStore.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <algorithm>
#include <cstdint>

// Party-wide state alike on every machine: a store opened and left, the
// party's gold, and a reputation change already made here.

// ---- "X" ---------------------------------------------------------------------

void CMessageStartStore::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.WriteResourceName(m_store);
    writer.WriteSelector(m_owner);
    writer.WriteSelector(m_customer);
    writer.Finish(data, size);
}

BOOL CMessageStartStore::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadResourceName(m_store) &&
           reader.ReadSelector(m_owner) && reader.ReadSelector(m_customer);
}

// The store screen opens the store by name on this machine; a name that no
// store here answers (the message came from another machine) is refused.
void CMessageStartStore::Run()
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr || !CStore::Exists(m_store))
        return;
    g_pKelvorDravek->m_pScreenWorld->StartStore(m_owner, m_customer, m_store, 0);
}

// ---- "Z" ---------------------------------------------------------------------

void CMessageEndStore::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.Finish(data, size);
}

BOOL CMessageEndStore::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId);
}

void CMessageEndStore::Run()
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pScreenWorld == nullptr)
        return;
    g_pKelvorDravek->SelectEngine(g_pKelvorDravek->m_pScreenWorld);
    g_pKelvorDravek->m_pScreenWorld->EndStore();
}

// ---- "f" ---------------------------------------------------------------------

// No target reference: the amount and the mode alone.
void CMessagePartyGold::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteI32(m_amount);
    writer.WriteU8(m_mode);
    writer.Finish(data, size);
}

BOOL CMessagePartyGold::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadI32(m_amount) && reader.ReadU8(m_mode);
}

namespace {

// The gold after an addition, held to what the 32-bit gold can hold (it may
// still go below 0), so that no amount from a script or a peer wraps it.
int32_t AddedGold(int32_t nGold, int32_t nAmount)
{
    const int64_t nSum = int64_t{nGold} + nAmount;
    return static_cast<int32_t>(std::clamp<int64_t>(nSum, INT32_MIN, INT32_MAX));
}

} // namespace

// Mode 1 adds, any other mode sets.
void CMessagePartyGold::Run()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    if (m_mode == 1)
        pGame->m_partyGold = AddedGold(pGame->m_partyGold, m_amount);
    else
        pGame->m_partyGold = m_amount;
    if (CGameScreen* pScreen = GetActiveGameScreen())
        pScreen->OnPartyGoldChanged();
}

// ---- "k" ---------------------------------------------------------------------

void CMessageChangeReputation::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_change);
    writer.Finish(data, size);
}

// The target is kept only when its reference is known.
BOOL CMessageChangeReputation::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    int32_t nTargetId;
    CMessageReader::Reference kind;
    if (!reader.ReadReference(nTargetId, kind) || !reader.ReadI16(m_change))
        return FALSE;
    if (kind == CMessageReader::REFERENCE_KNOWN)
        m_targetId = nTargetId;
    return TRUE;
}

// Applies the change with the layer's guard raised, so that it is not sent
// back.
void CMessageChangeReputation::Run()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    CGameMessageLayer* pLayer = g_pKelvorDravek->GetMessageLayer();
    pLayer->m_bApplyingReputation = 1;
    pGame->ChangeReputation(m_change);
    pLayer->m_bApplyingReputation = 0;
}
