// Resource transfer: the host's areas, saved game, stores and world maps are
// the true ones; a client demands them and writes what it receives into a
// folder, where the resource manager then finds it. A client sends a changed
// store or world map back.
//
// The receiver writes a file under a name the peer chose: only bare
// resource names (at most 8 characters, no separator, no "..", no drive)
// and the handled types are accepted.
#include "message/CGameMessageLayer.h"

#include "app/CKelvorDravek.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayerSession.h"
#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"
#include "menuscreens/VtxScreenMultiPlayer.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr DWORD kTypeArea = 1010;
constexpr DWORD kTypeSavedGame = 1013;
constexpr DWORD kTypeStore = 1014;
constexpr DWORD kTypeWorldMap = 1015;
constexpr int kMaxResourceName = 8;

BOOL IsHandedOut(DWORD nType)
{
    return nType == kTypeArea || nType == kTypeSavedGame || nType == kTypeStore || nType == kTypeWorldMap;
}

BOOL IsChangeable(DWORD nType)
{
    return nType == kTypeStore || nType == kTypeWorldMap;
}

BOOL IsBareName(const char* p, DWORD n)
{
    if (n == 0 || n > static_cast<DWORD>(kMaxResourceName))
        return FALSE;
    for (DWORD i = 0; i < n; ++i)
        if (p[i] == '\\' || p[i] == '/' || p[i] == ':' || p[i] == 0 || (p[i] == '.' && i + 1 < n && p[i + 1] == '.'))
            return FALSE;
    return TRUE;
}

// The fields of "S","B" and "S","D": a name length byte, the name, the type,
// the data size and the data, all inside the message.
struct ResourceRecord {
    CString name;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
};

BOOL ReadResourceRecord(const BYTE* pMessage, DWORD nSize, ResourceRecord& record)
{
    const DWORD nHead = CGameMessageLayer::kHeaderSize;
    if (nSize < nHead + 1)
        return FALSE;
    const DWORD nName = pMessage[nHead];
    if (nSize < nHead + 9 + nName)
        return FALSE;
    const char* pName = reinterpret_cast<const char*>(pMessage + nHead + 1);
    if (!IsBareName(pName, nName))
        return FALSE;
    record.name = CString(pName, static_cast<int>(nName));
    record.type = layer::GetU32(pMessage + nHead + 1 + nName);
    record.size = layer::GetU32(pMessage + nHead + 5 + nName);
    if (record.size != nSize - (nHead + 9 + nName))
        return FALSE;
    record.data = pMessage + nHead + 9 + nName;
    return TRUE;
}

// Builds byte n, the name, dword type, dword s and the resource's data; the
// data is empty for a type that is not handed out or a resource that
// cannot be loaded.
std::vector<BYTE> BuildResourceRecord(const CString& sName, DWORD nType, BOOL bWithData)
{
    uint32_t nData = 0;
    const uint8_t* pData = nullptr;
    std::unique_ptr<CScopedResourceHolder> holder;
    if (bWithData) {
        holder = std::make_unique<CScopedResourceHolder>(static_cast<uint16_t>(nType), CResourceName(sName));
        pData = holder->DemandData<CResource>(nData);
    }
    const DWORD nName = static_cast<DWORD>(sName.GetLength());
    std::vector<BYTE> record(9 + nName + nData);
    record[0] = static_cast<BYTE>(nName);
    std::memcpy(record.data() + 1, static_cast<LPCSTR>(sName), nName);
    layer::PutU32(record.data() + 1 + nName, nType);
    layer::PutU32(record.data() + 5 + nName, nData);
    if (pData != nullptr) {
        std::memcpy(record.data() + 9 + nName, pData, nData);
        holder->GetResourceObject()->Release();
    }
    return record;
}

// Writes the data as the resource's file in the folder and points the
// resource at it.
void WriteResource(const ResourceRecord& record, const CString& sFolder)
{
    if (g_pDravek == nullptr)
        return;
    CDimm& dimm = g_pDravek->m_dimm;
    CResource* pResource = dimm.GetResourceObject(CResourceName(record.name), static_cast<uint16_t>(record.type));
    if (pResource == nullptr)
        return;
    pResource->WriteToFolder(sFolder, record.data, record.size);
    dimm.ReleaseResourceObject(pResource);
}

} // namespace

BOOL CGameMessageLayer::DemandResourceFromServer(const CString& sName, DWORD nType, BYTE bSend, BYTE bWait,
                                                 BYTE bTemporary)
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    const CString sHost = GetHostName();
    if (sHost.IsEmpty())
        return FALSE;
    if (bSend == 1) {
        const DWORD nName = static_cast<DWORD>(sName.GetLength());
        std::vector<BYTE> payload(4 + nName);
        layer::PutU32(payload.data(), nType);
        std::memcpy(payload.data() + 4, static_cast<LPCSTR>(sName), nName);
        SendToPlayer(sHost, layer::kResources, layer::kResourceDemand, payload.data(),
                     static_cast<DWORD>(payload.size()));
    }
    if (bWait == 1) {
        DWORD nSize = 0;
        BYTE* pAnswer = WaitForMessage(sHost, layer::kResources, layer::kResourceAnswer, FALSE, nSize);
        if (pAnswer == nullptr)
            return FALSE;
        ReceiveDemandedResource(pAnswer, nSize, bTemporary);
        LayerNetwork().FreeMessage(pAnswer);
    }
    return TRUE;
}

// The name is echoed as the client sent it; the lookup ignores case.
BOOL CGameMessageLayer::SendDemandedResource(int32_t nSlot, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine() || nSize < kHeaderSize + 4)
        return FALSE;
    const DWORD nName = nSize - kHeaderSize - 4;
    const char* pName = reinterpret_cast<const char*>(pMessage + kHeaderSize + 4);
    if (!IsBareName(pName, nName))
        return FALSE;
    CString sTo;
    LayerNetwork().GetPlayerNameOfSlot(nSlot, sTo);
    if (sTo.IsEmpty())
        return FALSE;
    const DWORD nType = layer::GetU32(pMessage + kHeaderSize);
    const std::vector<BYTE> record =
        BuildResourceRecord(CString(pName, static_cast<int>(nName)), nType, IsHandedOut(nType));
    return SendToPlayer(sTo, layer::kResources, layer::kResourceAnswer, record.data(),
                        static_cast<DWORD>(record.size()));
}

BOOL CGameMessageLayer::ReceiveDemandedResource(const BYTE* pMessage, DWORD nSize, BYTE bTemporary)
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    ResourceRecord record;
    if (!ReadResourceRecord(pMessage, nSize, record))
        return FALSE;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || !IsHandedOut(record.type))
        return TRUE;
    const CString sFolder = bTemporary == 1 ? pGame->m_temporaryFolder : pGame->GetMultiplayerSaveFolder();
    WriteResource(record, sFolder);
    return TRUE;
}

BOOL CGameMessageLayer::SendLoadArea(const CString& sName, DWORD nType, DWORD nOptions)
{
    if (!IsLayerSessionOpen())
        return FALSE;
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenMultiPlayer != nullptr &&
        g_pKelvorDravek->m_pScreenMultiPlayer->m_bStartingGame)
        return FALSE;
    const DWORD nName = static_cast<DWORD>(sName.GetLength());
    std::vector<BYTE> payload(8 + nName);
    layer::PutU32(payload.data(), nType);
    layer::PutU32(payload.data() + 4, nOptions);
    std::memcpy(payload.data() + 8, static_cast<LPCSTR>(sName), nName);
    return SendToAll(layer::kResources, layer::kResourceAreaLoad, payload.data(),
                     static_cast<DWORD>(payload.size()));
}

// Loads the area named when the type is an area; any other type changes
// nothing.
BOOL CGameMessageLayer::OnLoadArea(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || nSize < kHeaderSize + 8)
        return FALSE;
    const DWORD nName = nSize - kHeaderSize - 8;
    const char* pName = reinterpret_cast<const char*>(pMessage + kHeaderSize + 8);
    if (!IsBareName(pName, nName))
        return FALSE;
    const DWORD nType = layer::GetU32(pMessage + kHeaderSize);
    const DWORD nOptions = layer::GetU32(pMessage + kHeaderSize + 4);
    CVtxGame* pGame = Game();
    if (nType == kTypeArea && pGame != nullptr)
        pGame->LoadArea(CString(pName, static_cast<int>(nName)), static_cast<BYTE>(nOptions & 0xFF),
                        static_cast<BYTE>((nOptions >> 8) & 1), 0);
    return TRUE;
}

BOOL CGameMessageLayer::SendChangedResource(const CString& sName, DWORD nType)
{
    if (!IsLayerSessionOpen() || IsHostMachine())
        return FALSE;
    const CString sHost = GetHostName();
    if (sHost.IsEmpty())
        return FALSE;
    const std::vector<BYTE> record = BuildResourceRecord(sName, nType, IsChangeable(nType));
    return SendToPlayer(sHost, layer::kResources, layer::kResourceChanged, record.data(),
                        static_cast<DWORD>(record.size()));
}

// The changed store or world map replaces the host's file in the temporary
// folder, so that the next demand sends the changed contents.
BOOL CGameMessageLayer::OnChangedResource(int32_t /*nSlot*/, const BYTE* pMessage, DWORD nSize)
{
    if (!IsLayerSessionOpen() || !IsHostMachine())
        return FALSE;
    ResourceRecord record;
    if (!ReadResourceRecord(pMessage, nSize, record))
        return FALSE;
    CVtxGame* pGame = Game();
    if (pGame != nullptr && IsChangeable(record.type))
        WriteResource(record, pGame->m_temporaryFolder);
    return TRUE;
}
