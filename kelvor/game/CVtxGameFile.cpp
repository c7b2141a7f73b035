// The saved-game file ("GAMEV1.1") and the progress step of the long game
// operations.
//
// The file is an 8-byte signature, a 176-byte header, then: the party
// records with their creature images, the non-party (global) records with
// theirs, the maze image, the global and special variables, the journal, the
// bestiary flags and the protagonist's unallocated ability points. Every
// section the reader takes is checked against the image first; a damaged
// file is refused without reading past its end.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CGameMaze.h"
#include "frame/DkAssert.h"
#include "game/CVtxGameHolds.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "gamescreens/VtxScreenJournal.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kRedrawInterval = 250;      // ms
constexpr DWORD kBroadcastInterval = 1000;  // ms

// Layout.
constexpr uint32_t kHeaderEnd = 184;
constexpr uint32_t kRecordSize = CGameSprite::PARTY_RECORD_SIZE;
constexpr uint32_t kVariableSize = CGameVariable::RecordSize;
constexpr uint32_t kJournalRecordSize = 12;
constexpr uint32_t kReservedEntrySize = 20;
constexpr uint32_t kBestiarySize = CVtxScreenJournal::kBeastCount;
constexpr uint32_t kPointsSize = 4;
constexpr uint32_t kTimeUnit = 15;          // ticks per stored unit of game time

// Header fields.
constexpr uint32_t kGameTime = 0x08;
constexpr uint32_t kFormation = 0x0C;
constexpr uint32_t kFormationButtons = 0x0E;
constexpr uint32_t kPartyGold = 0x18;
constexpr uint32_t kVisibleMember = 0x1C;
constexpr uint32_t kWeather = 0x1E;
constexpr uint32_t kPartyOffset = 0x20;
constexpr uint32_t kPartyCount = 0x24;
constexpr uint32_t kReservedCount = 0x2C;
constexpr uint32_t kGlobalsOffset = 0x30;
constexpr uint32_t kGlobalsCount = 0x34;
constexpr uint32_t kVariablesOffset = 0x38;
constexpr uint32_t kVariablesCount = 0x3C;
constexpr uint32_t kCurrentArea = 0x40;
constexpr uint32_t kCurrentAreaEntry = 0x48;
constexpr uint32_t kJournalCount = 0x4C;
constexpr uint32_t kJournalOffset = 0x50;
constexpr uint32_t kMazeOffset = 0x54;
constexpr uint32_t kReputation = 0x58;
constexpr uint32_t kMasterArea = 0x5C;
constexpr uint32_t kSpecialsOffset = 0x64;
constexpr uint32_t kSpecialsCount = 0x68;
constexpr uint32_t kBestiaryOffset = 0x6C;
constexpr uint32_t kVisibleArea = 0x70;

// Party-record fields this file uses.
constexpr uint32_t kRecordImageOffset = 4;
constexpr uint32_t kRecordImageLength = 8;
constexpr uint32_t kRecordResource = 12;

// Progress amounts.
constexpr DWORD kWriteCreatureTotal = 2187500;
constexpr DWORD kWriteStep = 312500;
constexpr DWORD kWriteStepAlone = 2500000;
constexpr DWORD kReadCreatureTotal = 4375000;
constexpr DWORD kReadStep = 156250;
constexpr DWORD kReadStepAlone = 1250000;
constexpr DWORD kPartyRecordWork = 3000000;
constexpr DWORD kPartyAreaWork = 22000000;
constexpr DWORD kAreaLoadWork = 25000000;
constexpr DWORD kServiceWaitMs = 60;

void AddToProgressTotal(DWORD nAmount)
{
    if (g_pDravek != nullptr)
        g_pDravek->m_progressStatus.AddToTotal(nAmount);
}

CWeather* Weather()
{
    return WorldScreen() != nullptr
               ? &WorldScreen()->m_weather
               : nullptr;
}

// One collected record with the creature image that the creature handed
// back; the image is kept beside the record, never in its 32-bit field.
struct CCollectedRecord {
    BYTE record[kRecordSize] = {};
    BYTE* image = nullptr;
    uint32_t size = 0;
};

// Fills the record of one creature; FALSE when the registry refuses it.
BOOL CollectRecord(int32_t nId, CCollectedRecord& cOut)
{
    CGameSprite* pCreature = vtxgame::ShareCreature(nId);
    if (pCreature == nullptr)
        return FALSE;
    pCreature->WritePartyRecord(cOut.record, FALSE, &cOut.image);
    cOut.size = platform::ReadLE32(cOut.record + kRecordImageLength);
    vtxgame::ReleaseShare(nId);
    return TRUE;
}

// Copies the records to nAt and their images behind the end; frees the
// images.
void PlaceRecords(BYTE* pData, uint32_t nAt, uint32_t& nEnd, std::vector<CCollectedRecord>& records)
{
    for (CCollectedRecord& cRecord : records) {
        if (cRecord.size != 0) {
            std::memcpy(pData + nEnd, cRecord.image, cRecord.size);
            platform::WriteLE32(cRecord.record + kRecordImageOffset, nEnd);
            nEnd += cRecord.size;
        }
        delete[] cRecord.image;
        cRecord.image = nullptr;
        std::memcpy(pData + nAt, cRecord.record, kRecordSize);
        nAt += kRecordSize;
    }
}

// The variables of a table as stored records, and their count.
std::vector<BYTE> MarshalVariables(CVariableHash& cTable, uint16_t& nCount)
{
    CGameVariable* pRecords = nullptr;
    cTable.Marshal(pRecords, nCount);
    std::vector<BYTE> bytes(static_cast<size_t>(nCount) * kVariableSize);
    for (uint16_t i = 0; i < nCount; ++i)
        pRecords[i].WriteRecord(bytes.data() + static_cast<size_t>(i) * kVariableSize);
    delete[] pRecords;
    return bytes;
}

// The reader's view of the image: the running count of what it has taken,
// and whether a section lies inside the image.
class CGameFileReader {
public:
    CGameFileReader(const BYTE* pData, DWORD nSize) : m_data(pData), m_size(nSize) {}

    // The running count grows by n; FALSE once it passes the image's size.
    BOOL Take(uint64_t n)
    {
        m_count += n;
        return m_count <= m_size;
    }
    // Whether nCount items of nItem bytes at nOffset lie inside the image.
    BOOL Holds(uint32_t nOffset, uint64_t nCount, uint64_t nItem) const
    {
        return nOffset <= m_size && nCount * nItem <= m_size - static_cast<uint64_t>(nOffset);
    }
    uint32_t U32(uint32_t nAt) const { return platform::ReadLE32(m_data + nAt); }
    uint16_t U16(uint32_t nAt) const { return platform::ReadLE16(m_data + nAt); }
    const BYTE* At(uint32_t nAt) const { return m_data + nAt; }
    uint64_t Count() const { return m_count; }
    DWORD Size() const { return m_size; }

private:
    const BYTE* m_data;
    DWORD m_size;
    uint64_t m_count = 8;
};

// Whether the party and global record counts fit the file: no more party
// members than character slots, and every record inside the image. The
// counts size the progress total before the records are read, so a damaged
// count is refused first.
BOOL RecordCountsFit(const CGameFileReader& cReader)
{
    const uint32_t nParty = cReader.U32(kPartyCount);
    const uint32_t nGlobals = cReader.U32(kGlobalsCount);
    return nParty <= static_cast<uint32_t>(CVtxGame::kCharacterSlotCount) &&
           (nParty == 0 || cReader.Holds(cReader.U32(kPartyOffset), nParty, kRecordSize)) &&
           (nGlobals == 0 || cReader.Holds(cReader.U32(kGlobalsOffset), nGlobals, kRecordSize));
}

// Copies every stored variable over the table's record of the same name; a
// name the table lacks is added.
BOOL ReadVariables(CGameFileReader& cReader, uint32_t nOffset, uint32_t nCount, CVariableHash& cTable)
{
    if (nCount != 0 && !cReader.Holds(nOffset, nCount, kVariableSize))
        return FALSE;
    for (uint32_t i = 0; i < nCount; ++i) {
        if (!cReader.Take(kVariableSize))
            return FALSE;
        CGameVariable cVariable;
        cVariable.ReadRecord(cReader.At(nOffset + i * kVariableSize));
        char szName[CGameVariable::NameLength + 1] = {};
        std::memcpy(szName, cVariable.m_name, CGameVariable::NameLength);
        if (CGameVariable* pStored = cTable.FindVariable(szName))
            *pStored = cVariable;
        else
            cTable.AddVariable(cVariable);
    }
    return TRUE;
}

// Builds the creature of a record: from the creature resource it names, or
// from the image embedded in the file. Null when the record or its image is
// damaged or the creature cannot be built.
CGameSprite* BuildRecordCreature(CGameFileReader& cReader, const BYTE* pRecord)
{
    const CResourceName cResource = CResourceName::FromField(pRecord + kRecordResource);
    const uint32_t nOffset = platform::ReadLE32(pRecord + kRecordImageOffset);
    const uint32_t nLength = platform::ReadLE32(pRecord + kRecordImageLength);
    if (cResource.IsValid()) {
        if (nLength != 0)
            return nullptr;
        CCreatureResourceHolder cHolder(cResource);
        const BYTE* pData = cHolder.Demand();
        CGameSprite* pCreature = pData != nullptr ? CGameSprite::Create(pData, cHolder.GetDataSize()) : nullptr;
        cHolder.Release();
        return pCreature;
    }
    if (!cReader.Take(nLength) || !cReader.Holds(nOffset, nLength, 1))
        return nullptr;
    return CGameSprite::Create(cReader.At(nOffset), nLength);
}

// The object-name table finds the creature by its script name.
void AddObjectName(CVtxGame& cGame, CGameSprite* pCreature)
{
    CGameVariable cName;
    cName.SetName(pCreature->GetScriptName());
    cName.m_intValue = pCreature->GetId();
    cGame.m_objectNameTable.AddVariable(cName);
}

// The progress amounts and the host's service of resource demands while a
// game file is read.
struct CReadProgress {
    BOOL show = FALSE;
    DWORD creature = 0;
    DWORD step = 0;
};

// After each record the host answers the players' waiting resource demands,
// so that clients loading the same game get its data meanwhile.
void ServiceWhileReading(CVtxGame& cGame, const CReadProgress& cProgress)
{
    if (!cProgress.show)
        return;
    cGame.AdvanceProgress(cProgress.creature, FALSE);
    if (!IsLayerSessionOpen() || !LayerNetwork().IsHost() || g_pKelvorDravek == nullptr)
        return;
    CGameMessageLayer& cLayer = *g_pKelvorDravek->GetMessageLayer();
    for (;;) {
        int32_t nSlot = -1;
        DWORD nSize = 0;
        BYTE* pMessage = cLayer.FetchMessageFromAnyPlayer(layer::kResources, layer::kResourceDemand, nSlot, nSize);
        if (pMessage == nullptr)
            break;
        cLayer.SendDemandedResource(nSlot, pMessage, nSize);
        LayerNetwork().FreeMessage(pMessage);
    }
    g_pDravek->m_frameDue.store(1);
    Sleep(kServiceWaitMs);
}

// The running count takes the next record, which is copied out (the
// creature code may change it); FALSE past the image.
BOOL TakeRecord(CVtxGame& cGame, CGameFileReader& cReader, const CReadProgress& cProgress, uint32_t nAt,
                BYTE (&record)[kRecordSize])
{
    if (!cReader.Take(kRecordSize))
        return FALSE;
    ServiceFrameMusic();
    ServiceWhileReading(cGame, cProgress);
    std::memcpy(record, cReader.At(nAt), kRecordSize);
    return TRUE;
}

// The non-party records: the global creatures.
BOOL ReadGlobalCreatures(CVtxGame& cGame, CGameFileReader& cReader, const CReadProgress& cProgress)
{
    const uint32_t nOffset = cReader.U32(kGlobalsOffset);
    const uint32_t nCount = cReader.U32(kGlobalsCount);
    if (nCount != 0 && !cReader.Holds(nOffset, nCount, kRecordSize))
        return FALSE;
    for (uint32_t i = 0; i < nCount; ++i) {
        BYTE record[kRecordSize];
        if (!TakeRecord(cGame, cReader, cProgress, nOffset + i * kRecordSize, record))
            return FALSE;
        CGameSprite* pCreature = BuildRecordCreature(cReader, record);
        if (pCreature == nullptr)
            return FALSE;
        pCreature->ReadPartyRecord(record, FALSE, FALSE);
        cGame.m_formerPartyMembers.AddTail(pCreature->GetId());
        AddObjectName(cGame, pCreature);
    }
    return TRUE;
}

// The party records: each member is built, joins the party and is placed.
BOOL ReadPartyMembers(CVtxGame& cGame, CGameFileReader& cReader, const CReadProgress& cProgress)
{
    const uint32_t nOffset = cReader.U32(kPartyOffset);
    const uint32_t nCount = cReader.U32(kPartyCount);
    const uint16_t nVisibleMember = cReader.U16(kVisibleMember);
    if (nCount > CVtxGame::kCharacterSlotCount || (nCount != 0 && !cReader.Holds(nOffset, nCount, kRecordSize)))
        return FALSE;
    for (uint32_t i = 0; i < nCount; ++i) {
        BYTE record[kRecordSize];
        if (!TakeRecord(cGame, cReader, cProgress, nOffset + i * kRecordSize, record))
            return FALSE;
        cGame.m_partyConstructionFlag = 1;
        CGameSprite* pCreature = BuildRecordCreature(cReader, record);
        cGame.m_partyConstructionFlag = 0;
        if (pCreature == nullptr)
            return FALSE;
        if (cProgress.show && i >= 1)
            AddToProgressTotal(kPartyAreaWork);
        cGame.EnablePortraitButton(static_cast<BYTE>(i), TRUE);
        pCreature->ReadPartyRecord(record, TRUE, cProgress.show);
        if (i == nVisibleMember && pCreature->m_pArea != nullptr)
            cGame.m_visibleAreaIndex = pCreature->m_pArea->areaSlot;
        const int32_t nId = pCreature->GetId();
        if (vtxgame::DenyCreature(nId) != nullptr) {
            pCreature->m_dialog = cGame.m_ruleTables.INTERDIA.GetAtByName("FILE", pCreature->GetScriptName());
            AddObjectName(cGame, pCreature);
            vtxgame::ReleaseDeny(nId);
        }
    }
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// Writing

void CVtxGame::WriteGameFile(BYTE*& pData, DWORD& nSize, BOOL bShowProgress)
{
    const int32_t nCreatures = m_partyCount + static_cast<int32_t>(m_formerPartyMembers.GetCount());
    const DWORD nCreatureAmount = nCreatures > 0 ? kWriteCreatureTotal / static_cast<DWORD>(nCreatures) : 0;
    const DWORD nStepAmount = nCreatures > 0 ? kWriteStep : kWriteStepAlone;
    auto advance = [this, bShowProgress](DWORD nAmount) {
        if (bShowProgress)
            AdvanceProgress(nAmount, FALSE);
    };
    if (bShowProgress)
        AdvanceProgress(0, TRUE);

    // Party records, in character-slot order.
    std::vector<CCollectedRecord> party;
    party.reserve(kCharacterSlotCount);
    uint64_t nTotal = kHeaderEnd;
    uint16_t nVisibleMember = 0;
    for (int32_t nId : m_fixedCharacterSlots) {
        if (nId == -1)
            continue;
        ServiceFrameMusic();
        advance(nCreatureAmount);
        party.emplace_back();
        const BOOL bCollected = CollectRecord(nId, party.back());
        DK_ASSERT(bCollected);
        nTotal += kRecordSize + party.back().size;
        CGameSprite* pCreature = vtxgame::ShareCreature(nId);
        if (pCreature != nullptr) {
            if (pCreature->m_pArea != nullptr && pCreature->m_pArea == GetVisibleArea())
                nVisibleMember = static_cast<uint16_t>(party.size() - 1);
            vtxgame::ReleaseShare(nId);
        }
    }
    DK_ASSERT(static_cast<int32_t>(party.size()) == m_partyCount);

    // Global creatures from the head of the list; an id that no longer
    // names a creature is left out and the count says what was written.
    std::vector<CCollectedRecord> globals;
    globals.reserve(static_cast<size_t>(m_formerPartyMembers.GetCount()));
    for (POSITION pos = m_formerPartyMembers.GetHeadPosition(); pos != nullptr;) {
        const int32_t nId = m_formerPartyMembers.GetNext(pos);
        ServiceFrameMusic();
        advance(nCreatureAmount);
        globals.emplace_back();
        if (!CollectRecord(nId, globals.back())) {
            globals.pop_back();
            continue;
        }
        nTotal += kRecordSize + globals.back().size;
    }

    uint16_t nGlobalVariables = 0;
    uint16_t nSpecialVariables = 0;
    const std::vector<BYTE> globalVariables = MarshalVariables(m_globalVariables, nGlobalVariables);
    const std::vector<BYTE> specialVariables = MarshalVariables(m_specialVariables, nSpecialVariables);
    const uint32_t nJournal = static_cast<uint32_t>(m_journal.GetCount());
    nTotal += CGameMaze::kImageSize + globalVariables.size() + specialVariables.size() +
              uint64_t{kJournalRecordSize} * nJournal + kBestiarySize + kPointsSize;
    advance(nStepAmount);
    ServiceFrameMusic();

    nSize = static_cast<DWORD>(nTotal);
    pData = new BYTE[nSize]();
    std::memcpy(pData, "GAMEV1.1", 8);

    // Header.
    platform::WriteLE32(pData + kGameTime, m_clock.m_gameTime / kTimeUnit);
    m_worldMapPosition.m_currentArea.CopyTo(pData + kCurrentArea);
    platform::WriteLE32(pData + kCurrentAreaEntry, static_cast<uint32_t>(m_worldMapPosition.m_currentAreaEntry));
    platform::WriteLE16(pData + kFormation, static_cast<uint16_t>(formation));
    platform::WriteLE16(pData + kVisibleMember, nVisibleMember);
    if (CGameArea* pVisible = GetVisibleArea())
        pVisible->resourceName.CopyTo(pData + kVisibleArea);
    platform::WriteLE32(pData + kPartyGold, static_cast<uint32_t>(m_partyGold));
    if (CWeather* pWeather = Weather())
        platform::WriteLE16(pData + kWeather, pWeather->GetPackedState());
    platform::WriteLE32(pData + kReputation, static_cast<uint32_t>(static_cast<int32_t>(m_reputation)));
    if (m_masterArea != nullptr)
        m_masterArea->resourceName.CopyTo(pData + kMasterArea);
    platform::WriteLE32(pData + kPartyOffset, kHeaderEnd);
    platform::WriteLE32(pData + kPartyCount, static_cast<uint32_t>(party.size()));

    // Records and their images.
    uint32_t nEnd = kHeaderEnd + kRecordSize * static_cast<uint32_t>(party.size());
    PlaceRecords(pData, kHeaderEnd, nEnd, party);
    const uint32_t nGlobalsAt = nEnd;
    nEnd += kRecordSize * static_cast<uint32_t>(globals.size());
    platform::WriteLE32(pData + kGlobalsOffset, nGlobalsAt);
    platform::WriteLE32(pData + kGlobalsCount, static_cast<uint32_t>(globals.size()));
    PlaceRecords(pData, nGlobalsAt, nEnd, globals);

    platform::WriteLE32(pData + kMazeOffset, nEnd);
    std::memcpy(pData + nEnd, GetGameMaze()->m_image, CGameMaze::kImageSize);
    nEnd += CGameMaze::kImageSize;

    if (nGlobalVariables != 0) {
        platform::WriteLE32(pData + kVariablesOffset, nEnd);
        platform::WriteLE32(pData + kVariablesCount, nGlobalVariables);
        std::memcpy(pData + nEnd, globalVariables.data(), globalVariables.size());
        nEnd += static_cast<uint32_t>(globalVariables.size());
    }
    if (nSpecialVariables != 0) {
        platform::WriteLE32(pData + kSpecialsOffset, nEnd);
        platform::WriteLE32(pData + kSpecialsCount, nSpecialVariables);
        std::memcpy(pData + nEnd, specialVariables.data(), specialVariables.size());
        nEnd += static_cast<uint32_t>(specialVariables.size());
    }

    platform::WriteLE32(pData + kJournalOffset, nEnd);
    platform::WriteLE32(pData + kJournalCount, nJournal);
    if (nJournal != 0)
        m_journal.Marshal(pData + nEnd);
    nEnd += kJournalRecordSize * nJournal;
    advance(nStepAmount);

    platform::WriteLE32(pData + kBestiaryOffset, nEnd);
    if (CVtxScreenJournal* pJournal = JournalScreen())
        pJournal->WriteBeastKnown(pData + nEnd);
    nEnd += kBestiarySize;

    const int32_t nProtagonist = m_fixedCharacterSlots[0];
    int32_t nPoints = 0;
    if (CGameSprite* pProtagonist = vtxgame::DenyCreature(nProtagonist)) {
        nPoints = pProtagonist->m_unallocatedPoints;
        vtxgame::ReleaseDeny(nProtagonist);
    }
    platform::WriteLE32(pData + nEnd, static_cast<uint32_t>(nPoints));
    nEnd += kPointsSize;
    DK_ASSERT(nEnd == nSize);
}

// ---------------------------------------------------------------------------
// Reading

BOOL CVtxGame::ReadGameFile(const BYTE* pData, DWORD nSize, BOOL bShowProgress)
{
    if (pData == nullptr || nSize <= kHeaderEnd)
        return FALSE;
    CGameFileReader cReader(pData, nSize);
    cReader.Take(kHeaderEnd - 8);
    if (!RecordCountsFit(cReader))
        return FALSE;

    m_clock.m_gameTime = cReader.U32(kGameTime) * kTimeUnit;
    m_clock.ApplyTimeOfDay();
    formation = static_cast<int16_t>(cReader.U16(kFormation));
    for (int i = 0; i < kFormationButtonCount; ++i)
        m_formationButtons[i] = static_cast<int16_t>(cReader.U16(kFormationButtons + 2 * i));
    m_worldMapPosition.m_currentArea.SetFromField(cReader.At(kCurrentArea));
    m_worldMapPosition.m_currentAreaEntry = static_cast<int32_t>(cReader.U32(kCurrentAreaEntry));
    m_partyGold = static_cast<int32_t>(cReader.U32(kPartyGold));
    m_reputation = static_cast<int16_t>(cReader.U32(kReputation));

    const uint32_t nRecords = cReader.U32(kPartyCount) + cReader.U32(kGlobalsCount);
    const CResourceName cMasterArea = CResourceName::FromField(cReader.At(kMasterArea));
    CReadProgress cProgress;
    cProgress.show = bShowProgress;
    cProgress.creature = nRecords > 0 ? kReadCreatureTotal / nRecords : 0;
    cProgress.step = nRecords > 0 ? kReadStep : kReadStepAlone;
    auto advance = [this, bShowProgress](DWORD nAmount) {
        if (bShowProgress)
            AdvanceProgress(nAmount, FALSE);
    };
    if (bShowProgress) {
        AdvanceProgress(0, TRUE);
        if (cReader.U32(kPartyCount) > 1)
            AddToProgressTotal(kPartyRecordWork * (cReader.U32(kPartyCount) - 1));
        advance(cProgress.step);
        if (cMasterArea.IsValid())
            AddToProgressTotal(kAreaLoadWork);
    }
    if (CWeather* pWeather = Weather())
        pWeather->SetPackedState(cReader.U16(kWeather));

    if (!ReadGlobalCreatures(*this, cReader, cProgress))
        return FALSE;
    const uint32_t nMazeAt = cReader.U32(kMazeOffset);
    if (!cReader.Holds(nMazeAt, 1, CGameMaze::kImageSize) || !cReader.Take(CGameMaze::kImageSize))
        return FALSE;
    std::memcpy(GetGameMaze()->m_image, cReader.At(nMazeAt), CGameMaze::kImageSize);
    if (!ReadVariables(cReader, cReader.U32(kVariablesOffset), cReader.U32(kVariablesCount), m_globalVariables))
        return FALSE;
    ServiceFrameMusic();
    if (cMasterArea.IsValid()) {
        // The area loading makes it the master area by its "MastArea" row;
        // the saved name is kept as the master area in any case.
        if (CGameArea* pMaster = LoadArea(cMasterArea.GetString(), 255, 0, static_cast<BYTE>(bShowProgress)))
            m_masterArea = pMaster;
    }
    if (!ReadPartyMembers(*this, cReader, cProgress))
        return FALSE;
    UpdateActionBarForSelection();
    SetCharNameCreature(m_fixedCharacterSlots[0]);

    if (!cReader.Take(uint64_t{kReservedEntrySize} * cReader.U32(kReservedCount)))
        return FALSE;
    advance(cProgress.step);
    if (!ReadVariables(cReader, cReader.U32(kSpecialsOffset), cReader.U32(kSpecialsCount), m_specialVariables))
        return FALSE;
    advance(cProgress.step);

    m_journal.RemoveAll();
    const uint32_t nJournal = cReader.U32(kJournalCount);
    if (nJournal != 0) {
        const uint32_t nJournalAt = cReader.U32(kJournalOffset);
        if (!cReader.Holds(nJournalAt, nJournal, kJournalRecordSize) ||
            !cReader.Take(uint64_t{kJournalRecordSize} * nJournal))
            return FALSE;
        m_journal.Unmarshal(cReader.At(nJournalAt), static_cast<int32_t>(nJournal));
    }
    advance(cProgress.step);

    const uint32_t nBestiaryAt = cReader.U32(kBestiaryOffset);
    if (!cReader.Holds(nBestiaryAt, 1, kBestiarySize) || !cReader.Take(kBestiarySize))
        return FALSE;
    if (CVtxScreenJournal* pJournal = JournalScreen()) {
        pJournal->ClearBeastKnown();
        pJournal->ReadBeastKnown(cReader.At(nBestiaryAt));
    }
    advance(cProgress.step);

    // The ability points stand where the running count has got to.
    const uint64_t nPointsAt = cReader.Count();
    if (!cReader.Take(kPointsSize))
        return FALSE;
    const int32_t nProtagonist = m_fixedCharacterSlots[0];
    if (CGameSprite* pProtagonist = vtxgame::DenyCreature(nProtagonist)) {
        pProtagonist->m_unallocatedPoints = static_cast<int32_t>(cReader.U32(static_cast<uint32_t>(nPointsAt)));
        vtxgame::ReleaseDeny(nProtagonist);
    }
    if (CGameArea* pVisible = GetVisibleArea())
        pVisible->visibility.UpdateSightRange();
    return cReader.Count() == nSize;
}

// ---------------------------------------------------------------------------
// The progress step

DWORD CVtxGame::AdvanceProgress(DWORD nAmount, BOOL bRestart)
{
    const DWORD dwNow = GetTickCount();
    if (bRestart) {
        // The next step redraws and broadcasts at once.
        m_progressTimeStamps[0] = dwNow - kRedrawInterval;
        m_progressTimeStamps[1] = dwNow - 5000;
    }
    if (g_pDravek == nullptr)
        return dwNow - m_progressTimeStamps[0];
    CProgressStatus& cStatus = g_pDravek->m_progressStatus;
    cStatus.m_progress += nAmount;
    if (dwNow - m_progressTimeStamps[1] >= kBroadcastInterval) {
        m_progressTimeStamps[1] = dwNow;
        if (g_pDravek->m_network.IsSessionActive())
            g_pDravek->SendProgress();
    }
    const DWORD dwSinceRedraw = dwNow - m_progressTimeStamps[0];
    if (dwSinceRedraw >= kRedrawInterval) {
        g_pDravek->m_audioMixer.UpdateMusic();
        g_pDravek->m_frameDue.store(1);
        m_progressTimeStamps[0] = dwNow;
        // The resource service ends its pass and stays out while the frame
        // draws the display.
        g_pDravek->m_dimm.m_stop.store(1);
        g_pDravek->m_dimm.m_busy.store(1);
        Sleep(25);
    }
    return dwSinceRedraw;
}
