// The game state's character files ("CHR V1.0", type 1016): a creature's own
// creature file behind a 108-byte header that keeps its name and quick
// slots, exported to and imported from the characters folder.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "resource/DkDimm.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kCharacterType = 1016;
constexpr uint32_t kHeaderSize = 108;
constexpr int kNameLength = 32;

// Field offsets of the header.
enum : uint32_t {
    kName = 0x08,
    kImageOffset = 0x28,
    kImageLength = 0x2C,
    kWeaponSlots = 0x30,
    kWeaponAbilities = 0x38,
    kSpells = 0x40,
    kItemSlots = 0x58,
    kItemAbilities = 0x62,
};

// A character name becomes a resource name and a file name: a bare name of
// at most eight characters.
BOOL IsCharacterName(const CString& sName)
{
    return CVtxGame::IsSafeFolderName(sName) && sName.GetLength() <= 8;
}

// The character resource of the name, held for one export or import. When
// the resource manager does not know it, the file of that name in the
// characters folder is made known for as long as the hold lasts.
class CCharacterFileHold {
public:
    CCharacterFileHold(const CString& sFolder, const CString& sName) : m_folder(sFolder), m_name(sName)
    {
        CDimm& dimm = g_pDravek->m_dimm;
        m_pResource = dimm.GetResourceObject(m_name, kCharacterType);
        if (m_pResource == nullptr && dimm.AddLooseResource(m_folder, m_name, kCharacterType)) {
            m_addedEntry = TRUE;
            m_pResource = dimm.GetResourceObject(m_name, kCharacterType);
        }
        if (m_pResource != nullptr)
            m_pResource->Request();
    }
    ~CCharacterFileHold()
    {
        CDimm& dimm = g_pDravek->m_dimm;
        if (m_pResource != nullptr) {
            m_pResource->CancelRequest();
            dimm.ReleaseResourceObject(m_pResource);
        }
        if (m_addedEntry)
            dimm.RemoveLooseResource(m_folder, m_name, kCharacterType);
    }
    CCharacterFileHold(const CCharacterFileHold&) = delete;
    CCharacterFileHold& operator=(const CCharacterFileHold&) = delete;

    CChrResource* Get() const { return static_cast<CChrResource*>(m_pResource); }

private:
    CString m_folder;
    CResourceName m_name;
    CResource* m_pResource = nullptr;
    BOOL m_addedEntry = FALSE;
};

// The quick-slot numbers of the creature into the header.
void WriteQuickSlots(CGameSprite& cCreature, BYTE* pHeader)
{
    for (int i = 0; i < CGameSprite::NUM_QUICK_WEAPONS; ++i) {
        const CAbilityKey& cKey = cCreature.m_quickWeapons[i].m_key;
        platform::WriteLE16(pHeader + kWeaponSlots + 2 * i, static_cast<uint16_t>(cKey.m_slot));
        platform::WriteLE16(pHeader + kWeaponAbilities + 2 * i, static_cast<uint16_t>(cKey.m_ability));
    }
    for (int i = 0; i < CGameSprite::NUM_QUICK_SPELLS; ++i)
        cCreature.m_quickSpells[i].m_key.m_resRef.CopyTo(pHeader + kSpells + 8 * i);
    for (int i = 0; i < CGameSprite::NUM_QUICK_ITEMS; ++i) {
        const CAbilityKey& cKey = cCreature.m_quickItems[i].m_key;
        platform::WriteLE16(pHeader + kItemSlots + 2 * i, static_cast<uint16_t>(cKey.m_slot));
        platform::WriteLE16(pHeader + kItemAbilities + 2 * i, static_cast<uint16_t>(cKey.m_ability));
    }
}

// The quick buttons rebuilt from the header's slot and ability numbers and
// spell names. Only the ability keys are set here; the button pictures and
// counts are the creature's to fill when it refreshes its buttons.
void ReadQuickSlots(CGameSprite& cCreature, const BYTE* pHeader)
{
    for (int i = 0; i < CGameSprite::NUM_QUICK_WEAPONS; ++i) {
        CAbilityKey& cKey = cCreature.m_quickWeapons[i].m_key;
        cKey.m_slot = platform::ReadLE16s(pHeader + kWeaponSlots + 2 * i);
        cKey.m_ability = platform::ReadLE16s(pHeader + kWeaponAbilities + 2 * i);
        cKey.m_type = cKey.m_slot == -1 ? -1 : 2;
    }
    for (int i = 0; i < CGameSprite::NUM_QUICK_SPELLS; ++i) {
        CAbilityKey& cKey = cCreature.m_quickSpells[i].m_key;
        cKey.m_resRef.SetFromField(pHeader + kSpells + 8 * i);
        cKey.m_type = cKey.m_resRef.IsEmpty() ? -1 : 1;
    }
    for (int i = 0; i < CGameSprite::NUM_QUICK_ITEMS; ++i) {
        CAbilityKey& cKey = cCreature.m_quickItems[i].m_key;
        cKey.m_slot = platform::ReadLE16s(pHeader + kItemSlots + 2 * i);
        cKey.m_ability = platform::ReadLE16s(pHeader + kItemAbilities + 2 * i);
        cKey.m_type = cKey.m_slot == -1 ? -1 : 2;
    }
}

} // namespace

void CVtxGame::ExportCharacter(int32_t nObjectId, CString sFileName)
{
    if (!IsCharacterName(sFileName) || g_pDravek == nullptr)
        return;
    CGameObject* pObject = nullptr;
    if (m_objectRegistry.GetShare(nObjectId, 0, &pObject, INFINITE) != CGameObjectRegistry::kDone)
        return;
    if (pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        m_objectRegistry.ReleaseShare(nObjectId, 0, INFINITE);
        return;
    }
    CGameSprite& cCreature = *static_cast<CGameSprite*>(pObject);
    BYTE* pImage = nullptr;
    uint32_t nImageLength = 0;
    int16_t nFacing = 0;
    // A character leaves without the effects running on it here (and so
    // without its override weapon).
    cCreature.WriteCreatureResource(&pImage, &nImageLength, &nFacing, FALSE);
    DK_ASSERT(pImage != nullptr);

    const uint32_t nSize = kHeaderSize + nImageLength;
    BYTE* pFile = new BYTE[nSize]();
    std::memcpy(pFile, "CHR V1.0", 8);
    const CString& sName = cCreature.GetName();
    std::memcpy(pFile + kName, static_cast<LPCSTR>(sName), std::min(sName.GetLength(), kNameLength));
    platform::WriteLE32(pFile + kImageOffset, kHeaderSize);
    platform::WriteLE32(pFile + kImageLength, nImageLength);
    WriteQuickSlots(cCreature, pFile);
    std::memcpy(pFile + kHeaderSize, pImage, nImageLength);
    delete[] pImage;

    {
        CCharacterFileHold cHold(m_charactersFolder, sFileName);
        if (cHold.Get() != nullptr)
            cHold.Get()->WriteToFolder(m_charactersFolder, pFile, nSize);
    }
    delete[] pFile;
    m_objectRegistry.ReleaseShare(nObjectId, 0, INFINITE);
}

// -1 for a file that is not a whole character: shorter than a header and one
// byte of image, an image that does not start right behind the header or
// does not end at the file's end, or an image that builds no creature.
int32_t CVtxGame::ImportCharacter(CString sFileName)
{
    if (!IsCharacterName(sFileName) || g_pDravek == nullptr)
        return -1;
    CCharacterFileHold cHold(m_charactersFolder, sFileName);
    CChrResource* pResource = cHold.Get();
    if (pResource == nullptr)
        return -1;
    const BYTE* pData = static_cast<const BYTE*>(pResource->Demand());
    const uint32_t nSize = pData != nullptr ? pResource->GetSize() : 0;
    CGameSprite* pCreature = nullptr;
    if (nSize > kHeaderSize) {
        const uint32_t nOffset = platform::ReadLE32(pData + kImageOffset);
        const uint32_t nLength = platform::ReadLE32(pData + kImageLength);
        if (nOffset == kHeaderSize && nLength == nSize - kHeaderSize)
            pCreature = CGameSprite::Create(pData + nOffset, nLength);
    }
    if (pCreature != nullptr) {
        char szName[kNameLength + 1] = {};
        std::memcpy(szName, pData + kName, kNameLength);
        pCreature->m_name = szName;
        ReadQuickSlots(*pCreature, pData);
    }
    pResource->Release();
    return pCreature != nullptr ? pCreature->GetId() : -1;
}
