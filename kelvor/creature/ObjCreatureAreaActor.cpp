// The creature's side of an area file's actor entry: the creature built
// with the entry's placement values, the entry's dialogue and script names
// applied, and the entry and creature file written for a saved area.
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "script/CCompiledScript.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kName = 0;
constexpr uint32_t kPosition = 32;
constexpr uint32_t kHome = 36;
constexpr uint32_t kKeptValue = 44;
constexpr uint32_t kFacing = 52;
constexpr uint32_t kExpiry = 56;
constexpr uint32_t kWanderRange = 60;
constexpr uint32_t kHomeRange = 62;
constexpr uint32_t kSchedule = 64;
constexpr uint32_t kDialog = 72;
constexpr uint32_t kScripts = 80;               // levels 0, 6, 4, 5, 7, 2
constexpr uint32_t kLevelTwoScript = 120;
constexpr uint32_t kFileSize = 140;
constexpr uint32_t kNoExpiry = 0xFFFFFFFF;
constexpr uint32_t kTicksPerSecond = 15;
constexpr int32_t kMargin = 100;

// Where the creature file keeps the names of the entry's six scripts
// (levels 0, 6, 4, 5, 7 and 2); 0 for level 2, which it keeps nowhere.
constexpr uint32_t kScriptFileOffsets[6] = {CGameSprite::OFS_SCRIPT_LEVEL0, CGameSprite::OFS_SCRIPT_LEVEL6,
                                            CGameSprite::OFS_SCRIPT_LEVEL4, CGameSprite::OFS_SCRIPT_LEVEL5,
                                            CGameSprite::OFS_SCRIPT_LEVEL7, 0};
constexpr int16_t kScriptLevels[6] = {0, 6, 4, 5, 7, 2};

} // namespace

CGameSprite* CGameSprite::CreateForAreaActor(const BYTE* pData, uint32_t nSize, const BYTE* pEntry)
{
    const uint32_t expiry = ReadLE32(pEntry + kExpiry);
    const uint16_t facing = ReadLE16(pEntry + kFacing);
    auto* pCreature = new CGameSprite(pData, nSize, ReadLE16(pEntry + kKeptValue),
                                      expiry == kNoExpiry ? kNoExpiry : expiry * kTicksPerSecond,
                                      ReadLE16(pEntry + kWanderRange), ReadLE16(pEntry + kHomeRange),
                                      ReadLE32(pEntry + kSchedule), ReadLE16(pEntry + kHome),
                                      ReadLE16(pEntry + kHome + 2), facing);
    int32_t nId = -1;
    if (!pCreature->ReadCreatureResource(pData, nSize, facing) || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&nId, pCreature, INFINITE) != CGameObjectRegistry::kDone) {
        delete pCreature;
        return nullptr;
    }
    pCreature->m_id = nId;
    pCreature->m_spawnedFlag = ReadLE16(pEntry + kKeptValue);
    pCreature->m_expiryTime = expiry == kNoExpiry ? kNoExpiry : expiry * kTicksPerSecond;
    pCreature->m_wanderRange = ReadLE16(pEntry + kWanderRange);
    pCreature->m_homeRange = ReadLE16(pEntry + kHomeRange);
    pCreature->m_scheduleHours = ReadLE32(pEntry + kSchedule);
    pCreature->m_homePoint = POINT{ReadLE16(pEntry + kHome), ReadLE16(pEntry + kHome + 2)};
    return pCreature;
}

// The dialogue and the scripts the entry names replace the creature's own,
// each script compiled from its resource; the stored names of the creature
// file follow, so that the next saved creature file carries them.
void CGameSprite::ApplyAreaActorEntry(const BYTE* pEntry)
{
    DK_ASSERT(pEntry != nullptr);
    if (pEntry[kDialog] != 0)
        m_dialog.SetFromField(pEntry + kDialog);
    for (int n = 0; n < 6; ++n) {
        const BYTE* pName = pEntry + kScripts + 8 * n;
        if (pName[0] == 0)
            continue;
        SetScript(kScriptLevels[n], new CCompiledScript(CResourceName::FromField(pName)));
        if (kScriptFileOffsets[n] != 0)
            std::memcpy(m_baseStats + (kScriptFileOffsets[n] - BASE_STATS_OFFSET), pName, 8);
    }
}

void CGameSprite::WriteAreaActor(BYTE** ppEntry, BYTE** ppCreatureData)
{
    DK_ASSERT(ppEntry != nullptr && ppCreatureData != nullptr);
    BYTE* pEntry = new BYTE[AREA_ACTOR_SIZE]();
    const CString& sName = GetName();
    std::memcpy(pEntry + kName, static_cast<LPCSTR>(sName), std::min<int>(sName.GetLength(), 32));
    int32_t width = kMargin;
    int32_t height = kMargin;
    if (m_pArea != nullptr) {
        width += m_pArea->viewport.worldWidth;
        height += m_pArea->viewport.worldHeight;
    }
    WriteLE16(pEntry + kPosition, static_cast<uint16_t>(std::clamp<int32_t>(m_pos.x, -kMargin, width)));
    WriteLE16(pEntry + kPosition + 2, static_cast<uint16_t>(std::clamp<int32_t>(m_pos.y, -kMargin, height)));
    WriteLE16(pEntry + kHome, static_cast<uint16_t>(m_homePoint.x));
    WriteLE16(pEntry + kHome + 2, static_cast<uint16_t>(m_homePoint.y));
    WriteLE16(pEntry + kKeptValue, m_spawnedFlag);
    WriteLE16(pEntry + kFacing, static_cast<uint16_t>(m_direction));
    WriteLE32(pEntry + kExpiry, m_expiryTime == kNoExpiry ? kNoExpiry : m_expiryTime / kTicksPerSecond);
    WriteLE16(pEntry + kWanderRange, m_wanderRange);
    WriteLE16(pEntry + kHomeRange, m_homeRange);
    WriteLE32(pEntry + kSchedule, m_scheduleHours);
    if (m_scripts[2] != nullptr && !m_scripts[2]->m_resourceName.IsEmpty())
        m_scripts[2]->m_resourceName.CopyTo(pEntry + kLevelTwoScript);
    uint32_t nSize = 0;
    int16_t nFacing = 0;
    WriteCreatureResource(ppCreatureData, &nSize, &nFacing, TRUE);
    WriteLE32(pEntry + kFileSize, nSize);
    *ppEntry = pEntry;
}
