// A spell: the name change with its load request, and the accessors, each of
// which demands the spell data for its own call.
#include "game/CSpell.h"

#include "app/KvResTypes.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "resource/DkDimm.h"
#include "util/ByteOrder.h"

namespace {

// A demand on the spell data for one read. Data is null without a resource
// object or when the data cannot be loaded or is no spell; the resource's
// parse has then checked that the header (up to offset 113) is there.
class CSpellRead {
public:
    explicit CSpellRead(CSplResource* pResource) : m_pResource(pResource)
    {
        if (m_pResource != nullptr)
            m_pData = static_cast<const BYTE*>(m_pResource->Demand());
    }
    ~CSpellRead()
    {
        if (m_pResource != nullptr)
            m_pResource->Release();
    }
    CSpellRead(const CSpellRead&) = delete;
    CSpellRead& operator=(const CSpellRead&) = delete;

    const BYTE* Data() const { return m_pData; }
    CSplResource* Resource() const { return m_pResource; }
    // A field, or 0 without data.
    uint16_t U16(uint32_t offset) const { return m_pData != nullptr ? platform::ReadLE16(m_pData + offset) : 0; }
    uint32_t U32(uint32_t offset) const { return m_pData != nullptr ? platform::ReadLE32(m_pData + offset) : 0; }

private:
    CSplResource* m_pResource;
    const BYTE* m_pData = nullptr;
};

// A new effect from a 48-byte record; the caller places and owns it.
CGameEffect* BuildEffect(const BYTE* pRecord)
{
    if (pRecord == nullptr)
        return nullptr;
    CGameEffectRecord record;
    ReadEffectRecord(pRecord, record);
    return CGameEffect::CreateEffect(record, POINT{-1, -1}, -1, POINT{-1, -1});
}

} // namespace

CSpell::CSpell(const CResourceName& name)
{
    SetResRef(name, TRUE);
}

CSpell::~CSpell()
{
    SetResRef(CResourceName(), FALSE);
}

void CSpell::SetResRef(const CResourceName& name, BOOL bRequest)
{
    if (m_pResource != nullptr) {
        if (m_requested)
            m_pResource->CancelRequest();
        if (g_pDravek != nullptr)
            g_pDravek->m_dimm.ReleaseResourceObject(m_pResource);
    }
    m_pResource = nullptr;
    m_requested = 0;
    m_name = name;
    if (name.IsEmpty() || g_pDravek == nullptr)
        return;
    m_pResource = static_cast<CSplResource*>(g_pDravek->m_dimm.GetResourceObject(name, ResourceType));
    if (m_pResource != nullptr && bRequest) {
        m_pResource->Request();
        m_requested = 1;
    }
}

bool CSpell::Demand()
{
    if (m_name.IsEmpty() || m_pResource == nullptr)
        return false;
    m_pResource->Demand();
    return true;
}

bool CSpell::Release()
{
    if (m_name.IsEmpty() || m_pResource == nullptr)
        return false;
    m_pResource->Release();
    return true;
}

uint16_t CSpell::GetAbilityCount()
{
    if (m_name.IsEmpty())
        return 0;
    return CSpellRead(m_pResource).U16(AbilityCountOffset);
}

bool CSpell::GetIcon(CResourceName& icon)
{
    if (m_name.IsEmpty())
        return false;
    CSpellRead read(m_pResource);
    if (read.Data() != nullptr)
        icon = CResourceName::FromField(read.Data() + IconOffset);
    return true;
}

// The header is checked by the resource's parse to reach past this field.
CResourceName CSpell::GetExtraName()
{
    if (m_name.IsEmpty())
        return CResourceName();
    CSpellRead read(m_pResource);
    return read.Data() != nullptr ? CResourceName::FromField(read.Data() + ExtraNameOffset) : CResourceName();
}

BYTE* CSpell::GetAbility(int32_t ability)
{
    if (m_name.IsEmpty())
        return nullptr;
    CSpellRead read(m_pResource);
    return read.Data() != nullptr ? read.Resource()->GetAbility(ability) : nullptr;
}

CGameEffect* CSpell::GetAbilityEffect(int32_t ability, int32_t n)
{
    if (m_name.IsEmpty())
        return nullptr;
    CSpellRead read(m_pResource);
    return read.Data() != nullptr ? BuildEffect(read.Resource()->GetAbilityEffect(ability, n)) : nullptr;
}

uint16_t CSpell::GetLevel()
{
    return m_name.IsEmpty() ? 0 : CSpellRead(m_pResource).U16(LevelOffset);
}

uint32_t CSpell::GetUsabilityFlags()
{
    return m_name.IsEmpty() ? 0 : CSpellRead(m_pResource).U32(UsabilityFlagsOffset);
}

DWORD CSpell::GetName()
{
    return m_name.IsEmpty() ? 0 : CSpellRead(m_pResource).U32(NameOffset);
}

DWORD CSpell::GetDescription()
{
    return m_name.IsEmpty() ? 0 : CSpellRead(m_pResource).U32(DescriptionOffset);
}

uint16_t CSpell::GetSpellType()
{
    return m_name.IsEmpty() ? 0 : CSpellRead(m_pResource).U16(SpellTypeOffset);
}

CGameEffect* CSpell::GetCastingEffect(int32_t n)
{
    if (m_name.IsEmpty())
        return nullptr;
    CSpellRead read(m_pResource);
    return read.Data() != nullptr ? BuildEffect(read.Resource()->GetCastingEffect(n)) : nullptr;
}

uint16_t CSpell::GetCastingEffectCount()
{
    return m_name.IsEmpty() ? 0 : CSpellRead(m_pResource).U16(CastingEffectCountOffset);
}

uint16_t CSpell::GetCastingGraphics()
{
    return m_name.IsEmpty() ? 0 : CSpellRead(m_pResource).U16(CastingGraphicsOffset);
}

CResourceName CSpell::GetCastingSound()
{
    if (m_name.IsEmpty())
        return CResourceName();
    CSpellRead read(m_pResource);
    return read.Data() != nullptr ? CResourceName::FromField(read.Data() + CastingSoundOffset) : CResourceName();
}
