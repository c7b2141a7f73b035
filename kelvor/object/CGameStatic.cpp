#include "object/CGameStatic.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;

namespace {

constexpr uint32_t kPosition = 32;
constexpr uint32_t kFlags = 52;
constexpr uint32_t kHeight = 56;
constexpr uint32_t kFirstGroup = 60;
constexpr uint32_t kSecondGroup = 62;

} // namespace

CGameStatic::CGameStatic(const uint8_t* pRecord) : CGameStatic()
{
    std::memcpy(m_record, pRecord, RecordSize);
}

CGameStatic* CGameStatic::Create(CGameArea* pArea, const uint8_t* pRecord)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pStatic = static_cast<CGameStatic*>(areaobject::Register(new CGameStatic(pRecord)));
    if (pStatic != nullptr)
        pStatic->AddToArea(pArea,
                           POINT{ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2) + pStatic->GetHeight()},
                           0, LIST_SORTED);
    return pStatic;
}

void CGameStatic::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_STATIC_ANIMATION;
    out.record.assign(m_record, m_record + RecordSize);
    WriteLE16(out.record.data() + kPosition, static_cast<uint16_t>(m_pos.x));
    WriteLE16(out.record.data() + kPosition + 2, static_cast<uint16_t>(m_pos.y - GetHeight()));
}

uint32_t CGameStatic::GetFlags() const
{
    return ReadLE32(m_record + kFlags);
}

uint16_t CGameStatic::GetHeight() const
{
    return ReadLE16(m_record + kHeight);
}

uint16_t CGameStatic::GetFirstGroup() const
{
    return ReadLE16(m_record + kFirstGroup);
}

uint16_t CGameStatic::GetSecondGroup() const
{
    return ReadLE16(m_record + kSecondGroup);
}

void CGameStaticGroupList::AddStatic(CGameStatic* pStatic, uint16_t group, bool option)
{
    members.push_back(Member{group, pStatic->GetId(), option});
}
