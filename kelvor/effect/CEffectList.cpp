// The creature's effect lists: the pass over their elements, removal while
// a pass runs, and the stored form with relative durations.
#include "effect/CGameEffect.h"

#include "frame/DkAssert.h"
#include "game/CVtxGame.h"

namespace effectlist {

// The stored screen tint: it belongs to the moment and is not read back.
constexpr uint16_t kScreenTintOpcode = 195;

} // namespace effectlist

using effectlist::kScreenTintOpcode;

CEffectList::~CEffectList()
{
    Clear();
}

void CEffectList::Clear()
{
    while (!IsEmpty())
        delete RemoveHead();
}

// Takes the element at here out of the list, here being the element just
// passed by an iteration that goes on at pos. The current element of a
// running pass is never deleted under it: it is marked done and the pass
// removes it. A running pass never goes on with a deleted element.
void CEffectList::DiscardAt(POSITION here, POSITION pos)
{
    CGameEffect* pElement = GetAt(here);
    if (here == currentPosition) {
        pElement->done = 1;
        return;
    }
    if (nextPosition == here)
        nextPosition = pos;
    RemoveAt(here);
    delete pElement;
}

// Item removal calls this from inside opcode bodies, so it keeps the rules of
// the other removals during a pass.
int32_t CEffectList::RemoveEffect(CGameEffect* effect)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CGameEffect* pElement = GetNext(pos);
        if (pElement->Matches(*effect, 0)) {
            DiscardAt(here, pos);
            return 1;
        }
    }
    return 0;
}

void CEffectList::RemoveAllOfOpcode(uint16_t opcode, POSITION keptPosition, int32_t param2)
{
    bool bKeptSeen = false;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CGameEffect* pElement = GetNext(pos);
        if (here == keptPosition) {
            bKeptSeen = true;
            continue;
        }
        if (pElement->opcode != opcode || (param2 != -1 && pElement->param2 != param2))
            continue;
        DiscardAt(here, pos);
    }
    // The pass whose current element asked goes on with whatever follows it
    // now.
    if (bKeptSeen) {
        POSITION after = keptPosition;
        GetNext(after);
        nextPosition = after;
    }
}

void CEffectList::RemoveAll(POSITION keptPosition, int32_t dispellableOnly)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        CGameEffect* pElement = GetNext(pos);
        if (here == keptPosition)
            continue;
        if (dispellableOnly != 0 && (pElement->timing & CGameEffect::TIMING_DISPELLABLE) == 0)
            continue;
        DiscardAt(here, pos);
    }
    // A running pass ends after its current element.
    nextPosition = nullptr;
}

int32_t CEffectList::SetParam1OfOpcode(uint16_t opcode, int32_t value)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CGameEffect* pElement = GetNext(pos);
        if (pElement->opcode == opcode)
            pElement->param1 = value;
    }
    return 1;
}

// Each element's timing step runs once; a finished element goes. The
// positions are kept in the members, so that a step may remove other
// elements of the list (RemoveAllOfOpcode, RemoveAll, RemoveEffect) while the
// pass runs. Once a step answers 0 the later elements' steps do not run in
// this pass, but finished ones are still removed. permanentChanged tells the
// caller that a step changed the base statistics, and that the derived ones
// must be built again.
int32_t CEffectList::ProcessEffects(CGameSprite* target)
{
    int32_t nResult = 1;
    int32_t nAnyPermanent = 0;
    nextPosition = GetHeadPosition();
    currentPosition = nextPosition;
    while (nextPosition != nullptr) {
        CGameEffect* pEffect = GetNext(nextPosition);
        if (nResult != 0) {
            pEffect->permanentApplied = 0;
            nResult = pEffect->ProcessTiming(target) != 0 ? 1 : 0;
        }
        if (pEffect->permanentApplied != 0)
            nAnyPermanent = 1;
        if (currentPosition != nullptr && pEffect->done != 0) {
            RemoveAt(currentPosition);
            delete pEffect;
        }
        currentPosition = nextPosition;
    }
    nextPosition = nullptr;
    currentPosition = nullptr;
    permanentChanged = nAnyPermanent;
    return nResult;
}

int32_t CEffectList::IsImmune(CGameEffect* effect)
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CGameEffect* pElement = GetNext(pos);
        if (*pElement == *effect)
            return 1;
        if (pElement->matchOpcode != 0 && pElement->opcode == effect->opcode)
            return 1;
        if (pElement->matchOpcodeParam2 != 0 && pElement->opcode == effect->opcode &&
            pElement->param2 == effect->param2)
            return 1;
    }
    return 0;
}


int32_t CEffectList::AnyTimerDue()
{
    for (POSITION pos = GetHeadPosition(); pos != nullptr;)
        if (GetNext(pos)->IsTimerDue() != 0)
            return 1;
    return 0;
}

// An empty list stores nothing and leaves the out pointer as it was.
// Whatever the timing mode, the stored duration is the object's duration
// less the clock (wrapping, so a time already past stores negative).
uint32_t CEffectList::Marshal(uint8_t** data)
{
    DK_ASSERT(data != nullptr);
    const uint32_t nCount = static_cast<uint32_t>(GetCount());
    if (nCount == 0)
        return 0;
    const uint32_t nSize = nCount * CGameEffectRecord::RECORD_SIZE;
    uint8_t* pBuffer = new uint8_t[nSize];
    const uint32_t now = GameTime();
    uint8_t* p = pBuffer;
    for (POSITION pos = GetHeadPosition(); pos != nullptr; p += CGameEffectRecord::RECORD_SIZE) {
        CGameEffectRecord* pRecord = GetNext(pos)->GetRecord();
        pRecord->duration = static_cast<int32_t>(static_cast<uint32_t>(pRecord->duration) - now);
        WriteEffectRecord(*pRecord, p);
        delete pRecord;
    }
    *data = pBuffer;
    return nSize;
}

// The effect is built with the stored (relative) duration, so that its
// durationSeconds keeps that value, and the clock is added afterwards. A
// size that is no multiple of the record size is damaged data: the whole
// records are read and the rest ignored. A record whose opcode has no class
// gives no effect and is skipped.
void CEffectList::Unmarshal(const uint8_t* data, uint32_t size)
{
    if (data == nullptr)
        return;
    const uint32_t nWhole = size - size % CGameEffectRecord::RECORD_SIZE;
    const uint32_t now = GameTime();
    const POINT none = {-1, -1};
    for (uint32_t offset = 0; offset < nWhole; offset += CGameEffectRecord::RECORD_SIZE) {
        CGameEffectRecord record;
        ReadEffectRecord(data + offset, record);
        CGameEffect* pEffect = CGameEffect::CreateEffect(record, none, -1, none);
        if (pEffect == nullptr)
            continue;
        if (pEffect->opcode == kScreenTintOpcode) {
            delete pEffect;
            continue;
        }
        pEffect->duration += now;
        AddTail(pEffect);
    }
}
