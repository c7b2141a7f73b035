#include "object/CGameSound.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "object/AreaObjectOutline.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kPosition = 32;
constexpr uint32_t kVolume = 46;
constexpr uint32_t kNameCount = 128;
constexpr uint32_t kInterval = 132;
constexpr uint32_t kVariation = 136;
constexpr uint32_t kFlags = 144;

} // namespace

CGameSound::CGameSound(const uint8_t* pRecord) : CGameSound()
{
    std::memcpy(m_record, pRecord, RecordSize);
    DK_ASSERT(ReadLE16(m_record + kNameCount) != 0);
    if (ReadLE16(m_record + kVolume) > 100)
        WriteLE16(m_record + kVolume, 100);
    const uint32_t interval = ReadLE32(m_record + kInterval);
    if (ReadLE32(m_record + kVariation) > interval / 2)
        WriteLE32(m_record + kVariation, interval / 2);
    if (ReadLE16(m_record + kNameCount) != 1)
        WriteLE32(m_record + kFlags, ReadLE32(m_record + kFlags) & ~FLAG_LOOPING);
}

CGameSound* CGameSound::Create(CGameArea* pArea, const uint8_t* pRecord)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    auto* pSound = static_cast<CGameSound*>(areaobject::Register(new CGameSound(pRecord)));
    if (pSound != nullptr)
        pSound->AddToArea(pArea, POINT{ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2)}, 0,
                          LIST_FRONT);
    return pSound;
}

void CGameSound::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_AMBIENT_SOUND;
    out.record.assign(m_record, m_record + RecordSize);
}

uint16_t CGameSound::GetNameCount() const
{
    return std::min<uint16_t>(ReadLE16(m_record + kNameCount), MaxNames);
}

uint32_t CGameSound::GetFlags() const
{
    return ReadLE32(m_record + kFlags);
}

void CGameSound::SetEnabled(BOOL enabled)
{
    const uint32_t flags = GetFlags();
    WriteLE32(m_record + kFlags, enabled ? flags | FLAG_ACTIVE : flags & ~FLAG_ACTIVE);
}
