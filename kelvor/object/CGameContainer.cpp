#include "object/CGameContainer.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "message/CMessageHighlight.h"

#include "game/CItem.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <cstring>

using platform::ReadLE16;
using platform::ReadLE16s;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

CGameContainer::~CGameContainer()
{
    for (int i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
}

CItem* CGameContainer::GetItem(int16_t slot) const
{
    if (slot < 0 || slot >= m_items.GetSize())
        return nullptr;
    return m_items[slot];
}

void CGameContainer::SetItem(int16_t slot, CItem* item)
{
    if (slot < 0)
        return;
    m_items.SetAtGrow(slot, item);
}

BOOL CGameContainer::PlaceItem(CItem* item, uint8_t compact, int16_t slot)
{
    DK_ASSERT(item != nullptr);
    DK_ASSERT(slot >= 0);
    PostGameMessage(new CMessageContainerItems(slot, compact, item, m_id, m_id));
    if (CVtxGame* pGame = GetMessageGame())
        pGame->AddDisposableItem(item);
    else
        delete item;
    return TRUE;
}

void CGameContainer::CompactItems()
{
    for (int i = m_items.GetSize() - 1; i >= 0; --i)
        if (m_items[i] == nullptr)
            m_items.RemoveAt(i);
}

// ---------------------------------------------------------------------------
// The area-file record

namespace {

constexpr uint32_t kPosition = 32;
constexpr uint32_t kType = 36;
constexpr uint32_t kFlags = 40;
constexpr uint32_t kTrapped = 48;
constexpr uint32_t kTrapDetected = 50;
constexpr uint32_t kBox = 56;
constexpr uint32_t kItemSize = 20;

// A pile without a box lies in the search-map cell around its position.
void GivePileItsCell(uint8_t* pRecord)
{
    for (uint32_t n = 0; n < 4; ++n)
        if (ReadLE16(pRecord + kBox + 2 * n) != 0)
            return;
    const uint16_t x = ReadLE16(pRecord + kPosition);
    const uint16_t y = ReadLE16(pRecord + kPosition + 2);
    WriteLE16(pRecord + kBox, static_cast<uint16_t>(x / 16 * 16));
    WriteLE16(pRecord + kBox + 2, static_cast<uint16_t>(y / 12 * 12));
    WriteLE16(pRecord + kBox + 4, static_cast<uint16_t>((x / 16 + 1) * 16 - 1));
    WriteLE16(pRecord + kBox + 6, static_cast<uint16_t>((y / 12 + 1) * 12 - 1));
}

CItem* ReadItem(const uint8_t* pItem)
{
    return new CItem(CResourceName::FromField(pItem), ReadLE16s(pItem + 10), ReadLE16s(pItem + 12),
                     ReadLE16s(pItem + 14), ReadLE16(pItem + 8), ReadLE32(pItem + 16));
}

void WriteItem(uint8_t* pItem, CItem& item)
{
    item.m_resRef.CopyTo(pItem);
    WriteLE16(pItem + 8, item.m_extraValue);
    WriteLE16(pItem + 10, static_cast<uint16_t>(item.m_usageCount1));
    WriteLE16(pItem + 12, static_cast<uint16_t>(item.m_usageCount2));
    WriteLE16(pItem + 14, static_cast<uint16_t>(item.m_usageCount3));
    WriteLE32(pItem + 16, item.m_flags);
}

} // namespace

CGameContainer::CGameContainer(uint8_t* pRecord, const uint8_t* pVertices, uint32_t vertexCount,
                               const uint8_t* pItems, uint32_t itemCount)
    : CGameContainer()
{
    if (ReadLE16(pRecord + kType) == TYPE_PILE)
        GivePileItsCell(pRecord);
    std::memcpy(m_record, pRecord, RecordSize);
    std::memcpy(m_scriptName, pRecord, sizeof m_scriptName);
    m_containerType = ReadLE16(pRecord + kType);
    m_flags = ReadLE32(pRecord + kFlags);
    m_trapped = ReadLE16(pRecord + kTrapped);
    m_trapDetected = ReadLE16(pRecord + kTrapDetected);
    m_box = areaobject::ReadBox(pRecord + kBox);
    m_outline = areaobject::ReadVertexList(pVertices, vertexCount, ReadLE32(pRecord + areafile::ContainerOutline.first),
                                           ReadLE16(pRecord + areafile::ContainerOutline.count));
    areaobject::ReduceOutline(m_outline);
    const uint32_t first = ReadLE32(pRecord + areafile::ContainerFirstItem);
    const uint32_t count = ReadLE32(pRecord + areafile::ContainerItemCount);
    DK_ASSERT(uint64_t(first) + count <= itemCount);
    for (uint32_t n = 0; n < count && uint64_t(first) + n < itemCount; ++n)
        m_items.Add(ReadItem(pItems + kItemSize * (uint64_t(first) + n)));
}

CGameContainer* CGameContainer::Create(CGameArea* pArea, uint8_t* pRecord, const uint8_t* pVertices,
                                       uint32_t vertexCount, const uint8_t* pItems, uint32_t itemCount)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pContainer = static_cast<CGameContainer*>(
        areaobject::Register(new CGameContainer(pRecord, pVertices, vertexCount, pItems, itemCount)));
    if (pContainer == nullptr)
        return nullptr;
    pContainer->AddToArea(pArea, POINT{ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2)}, 0, LIST_BACK);
    areaobject::EnterName(pArea, pContainer->m_scriptName, pContainer->GetId());
    return pContainer;
}

CGameContainer* CGameContainer::CreateGroundPile(CGameArea* pArea, const RECT& rect)
{
    DK_ASSERT(pArea != nullptr);
    auto* pPile = new CGameContainer;
    pPile->m_containerType = TYPE_PILE;
    WriteLE16(pPile->m_record + kType, TYPE_PILE);
    pPile->m_box = rect;
    pPile->m_outline = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}};
    pPile = static_cast<CGameContainer*>(areaobject::Register(pPile));
    if (pPile == nullptr)
        return nullptr;
    pPile->AddToArea(pArea, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, 0, LIST_BACK);
    return pPile;
}

void CGameContainer::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_CONTAINER;
    out.record.assign(RecordSize, 0);
    uint8_t* pRecord = out.record.data();
    areaobject::CopyRanges(pRecord, m_record, {{0, 40}, {44, 4}, {52, 4}, {72, 8}, {86, 46}});
    WriteLE16(pRecord + kPosition, static_cast<uint16_t>(m_pos.x));
    WriteLE16(pRecord + kPosition + 2, static_cast<uint16_t>(m_pos.y));
    WriteLE16(pRecord + kType, m_containerType);
    WriteLE32(pRecord + kFlags, m_flags);
    WriteLE16(pRecord + kTrapped, m_trapped);
    WriteLE16(pRecord + kTrapDetected, m_trapDetected);
    areaobject::WriteBox(pRecord + kBox, m_box);
    WriteLE16(pRecord + areafile::ContainerOutline.count, static_cast<uint16_t>(m_outline.size()));
    out.vertexLists = {areaobject::WriteVertexList(m_outline)};
    out.items.clear();
    for (int i = 0; i < m_items.GetSize(); ++i) {
        if (m_items[i] == nullptr)
            continue;
        const size_t at = out.items.size();
        out.items.resize(at + kItemSize);
        WriteItem(&out.items[at], *m_items[i]);
    }
}

void CGameContainer::SetHighlightTimer(uint16_t ticks)
{
    SendHighlightChange(m_id, m_highlightTicks, ticks);
    m_highlightTicks = ticks;
}
