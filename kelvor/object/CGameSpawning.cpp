#include "object/CGameSpawning.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::WriteLE16;

namespace {

constexpr uint32_t kPosition = 32;
constexpr uint32_t kNameCount = 116;
constexpr uint32_t kDayChance = 140;
constexpr uint32_t kNightChance = 142;

} // namespace

CGameSpawning::CGameSpawning(const uint8_t* pRecord) : CGameSpawning()
{
    std::memcpy(m_record, pRecord, RecordSize);
    for (uint32_t chance : {kDayChance, kNightChance})
        if (ReadLE16(m_record + chance) == 0)
            WriteLE16(m_record + chance, 100);
}

CGameSpawning* CGameSpawning::Create(CGameArea* pArea, const uint8_t* pRecord)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pSpawn = static_cast<CGameSpawning*>(areaobject::Register(new CGameSpawning(pRecord)));
    if (pSpawn != nullptr)
        pSpawn->AddToArea(pArea, POINT{ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2)}, 0,
                          LIST_FRONT);
    return pSpawn;
}

void CGameSpawning::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_SPAWN_POINT;
    out.record.assign(m_record, m_record + RecordSize);
}

uint16_t CGameSpawning::GetNameCount() const
{
    return std::min<uint16_t>(ReadLE16(m_record + kNameCount), MaxNames);
}

uint16_t CGameSpawning::GetDayChance() const
{
    return ReadLE16(m_record + kDayChance);
}

uint16_t CGameSpawning::GetNightChance() const
{
    return ReadLE16(m_record + kNightChance);
}
