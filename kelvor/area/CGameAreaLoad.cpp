// The area's load, unload and save: the area file read into a living area,
// the area emptied again, the saved image built, the progress they report
// and the debug dump.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "app/KvResTypes.h"
#include "area/CGameAreaFile.h"
#include "area/CGameMaze.h"
#include "area/CMapNote.h"
#include "area/CSpawnList.h"
#include "area/CVariableDatabase.h"
#include "area/CWeather.h"
#include "animation/ObjAnimation.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "script/CCompiledScript.h"
#include "object/CGameContainer.h"
#include "object/CGameDoor.h"
#include "object/AreaObjectOutline.h"
#include "object/CGameItemList.h"
#include "object/CGameSound.h"
#include "object/CGameSpawning.h"
#include "object/CGameStatic.h"
#include "object/CGameTiledObject.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <cstring>
#include <memory>
#include <new>

using platform::ReadLE16;
using platform::ReadLE16s;
using platform::ReadLE32;
using platform::WriteLE32;

namespace {

// The progress amount for one whole load or one whole save; the two steps below are shares of it.
constexpr uint32_t kAreaWork = 3000000;
// An area without tiled objects reports 22 steps: five before the actors, eight for them, two up
// to the entrances, one for each of six object blocks and one at the end. A new report needs this
// divisor adjusted.
constexpr uint32_t kLoadStep = kAreaWork / 22;    // 136,363
// The three object lists report four steps each and the parts after them 13, together 25.
constexpr uint32_t kSaveStep = kAreaWork / 25;    // 120,000
constexpr RECT kViewRect = {0, 0, 1280, 727};
// The clock counts ticks, while the times stored in the area file are in seconds.
constexpr uint32_t kTicksPerSecond = 15;
// At 15 ticks a second this is 7200 seconds; split into 24 hours, an hour has 4500 ticks.
constexpr uint32_t kTicksPerDay = 108000;


// The read side of an area image: its header fields, the running remainder
// the reader takes every part off, and the progress it reports.
class CAreaImageReader {
public:
    // The image is not copied, so the data must outlive the reader.
    CAreaImageReader(CGameArea& area, const uint8_t* pData, uint32_t size, uint8_t showProgress)
        : m_area(area), m_data(pData), m_remainder(size), m_showProgress(showProgress)
    {
    }

    // Field offsets count from the start of the image, not from the area's own header copy, which
    // begins 8 bytes later.
    uint32_t U32(uint32_t field) const { return ReadLE32(m_data + field); }
    uint16_t U16(uint32_t field) const { return ReadLE16(m_data + field); }
    const uint8_t* At(uint32_t offset) const { return m_data + offset; }
    // Takes a part's size off the remainder, which must not fall below 0.
    void Take(uint64_t size)
    {
        // The remainder is signed and 64 bits wide, so taking too much shows as a negative number
        // instead of wrapping: 100 left and 120 taken gives -20 and trips the assertion.
        m_remainder -= static_cast<int64_t>(size);
        DK_ASSERT(m_remainder >= 0);
    }
    int64_t Remainder() const { return m_remainder; }
    // Services the music stream and, when progress is shown, reports amount.
    void Report(uint32_t amount)
    {
        // The music is serviced even when no progress is shown, since a long load would otherwise
        // leave it unattended.
        ServiceFrameMusic();
        if (m_showProgress)
            m_area.AdvanceProgress(amount, 0);
    }
    // The per-object step of a block of count records (one step for none).
    void ReportBlock(uint32_t count, uint32_t steps = 1)
    {
        // A block without objects never reaches ReportObject, so its whole share is reported here
        // and the total stays the same.
        if (count == 0)
            Report(steps * kLoadStep);
    }
    // The count must not be 0; the callers are loops over that count. The division drops the rest:
    // three objects report 45,454 each, 136,362 of the 136,363 in a step.
    void ReportObject(uint32_t count, uint32_t steps = 1) { Report(steps * kLoadStep / count); }

private:
    CGameArea& m_area;
    const uint8_t* m_data;
    int64_t m_remainder;
    uint8_t m_showProgress;
};

// The variables the variable database declares under the area's name.
void DeclareVariables(CGameArea& area, const CString& sName)
{
    // Old variables go first, so that a second load does not keep values from the area as it was
    // before.
    area.variables.Clear();
    CVariableDatabase database("var.var", sName, TRUE);
    for (INT_PTR i = 0; i < database.GetSize(); ++i) {
        CGameVariable variable;
        variable.SetName(database.GetRecord(i)->GetName());
        variable.m_intValue = database.GetRecord(i)->value;
        area.variables.AddVariable(variable);
    }
}

// The master-area table lists the area among its cells or names.
BOOL IsMasterArea(CVtxGame* pGame, const CString& sName)
{
    C2daPosition cell;
    // Without a game there is no table to search and the area does not count as a master area.
    return pGame != nullptr && pGame->m_ruleTables.MastArea.Find(sName, cell, TRUE);
}

// The song block and its defaults: no block gives ten song slots of -1 and
// silent backgrounds; a volume above 100 is lowered to 100.
void ReadSongs(CGameArea& area, const CAreaImageReader& image)
{
    // Clearing the block gives everything beyond the first 40 bytes, where the ten slots lie, the
    // value 0 when the file has no song block.
    std::memset(area.songs, 0, sizeof area.songs);
    const uint32_t offset = image.U32(areafile::SongBlockOffset);
    if (offset == 0) {
        for (int i = 0; i < 10; ++i)
            WriteLE32(area.songs + 4 * i, 0xFFFFFFFFu);
        return;
    }
    std::memcpy(area.songs, image.At(offset), sizeof area.songs);
    // The two volumes are 32-bit values at bytes 56 and 76 of the block. Only values above 100 are
    // rewritten.
    for (uint32_t volume : {56u, 76u})
        if (ReadLE32(area.songs + volume) > 100)
            WriteLE32(area.songs + volume, 100);
}

void ReadNotes(CGameArea& area, const CAreaImageReader& image)
{
    // The list owns its notes. Unload empties it only while a tile map is held, so leftovers are
    // deleted here before new notes are added.
    while (!area.automapNotes.IsEmpty())
        delete area.automapNotes.RemoveHead();
    const uint32_t offset = image.U32(areafile::NotesOffset);
    if (offset == 0)
        return;
    for (uint32_t n = 0; n < image.U32(areafile::NoteCount); ++n) {
        auto* pNote = new CMapNote;
        pNote->ReadRecord(image.At(offset + n * areafile::NoteSize));
        area.automapNotes.AddTail(pNote);
    }
}

// Variables of the file replace the declared ones of the same name; a name
// the database did not declare is added, so that no saved variable is lost.
void ReadVariables(CGameArea& area, CAreaImageReader& image)
{
    for (uint32_t n = 0; n < image.U16(areafile::VariableCount); ++n) {
        // Each record is taken off the remainder before it is read, so a count too large for the
        // image is caught at the record that passes the end.
        image.Take(areafile::VariableSize);
        CGameVariable variable;
        variable.ReadRecord(image.At(image.U32(areafile::VariablesOffset) + n * areafile::VariableSize));
        // A stored name may fill all its characters without a closing zero; the extra byte
        // supplies one for the search.
        char name[CGameVariable::NameLength + 1] = {};
        std::memcpy(name, variable.m_name, CGameVariable::NameLength);
        if (CGameVariable* pDeclared = area.variables.FindVariable(name))
            *pDeclared = variable;
        else
            area.variables.AddVariable(variable);
    }
}

void ReadEntrances(CGameArea& area, CAreaImageReader& image)
{
    for (uint32_t n = 0; n < image.U32(areafile::EntranceCount); ++n) {
        image.Take(areafile::EntranceSize);
        const uint8_t* pRecord = image.At(image.U32(areafile::EntrancesOffset) + n * areafile::EntranceSize);
        // The list owns the entrance, and Unload deletes it.
        auto* pEntrance = new CAreaEntrance;
        // Name in bytes 0 to 31, then x, y and facing at 32, 34 and 36. What follows from byte 38
        // is carried along unread. Marshal writes the same offsets, so the two must change
        // together.
        std::memcpy(pEntrance->m_name, pRecord, sizeof pEntrance->m_name);
        pEntrance->m_x = ReadLE16(pRecord + 32);
        pEntrance->m_y = ReadLE16(pRecord + 34);
        pEntrance->m_facing = ReadLE16(pRecord + 36);
        std::memcpy(pEntrance->m_carried, pRecord + 38, sizeof pEntrance->m_carried);
        area.entrances.AddTail(pEntrance);
    }
}

// The creature of an actor entry, from the creature resource it names or
// from its embedded creature file; null when there is none to build.
CGameSprite* BuildActor(CAreaImageReader& image, const uint8_t* pRecord)
{
    const CResourceName resource = CResourceName::FromField(pRecord + areafile::ActorResource);
    const uint32_t fileSize = ReadLE32(pRecord + areafile::ActorFileSize);
    // An empty resource name means that the creature file lies inside the image, at the offset and
    // with the size given in the entry.
    if (resource.IsEmpty())
        return CGameSprite::CreateForAreaActor(image.At(ReadLE32(pRecord + areafile::ActorFileOffset)), fileSize,
                                               pRecord);
    CCreatureResourceHolder holder(resource);
    const BYTE* pData = holder.Demand();
    if (pData == nullptr)
        return nullptr;
    CGameSprite* pCreature = CGameSprite::CreateForAreaActor(pData, holder.GetDataSize(), pRecord);
    // The data is given back only after the creature has been built from it. A Demand that gave
    // null needs no Release.
    holder.Release();
    return pCreature;
}

// The list a creature joins: the back list for a dead creature whose
// animation lies flat, else the list its animation gives.
uint8_t ListTypeOf(CGameSprite* pCreature)
{
    // The base statistics are kept as raw bytes that start at BASE_STATS_OFFSET, so the offset of
    // the field is reduced by it.
    const uint32_t stateFlags =
        ReadLE32(pCreature->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
    // Both conditions are needed: a dead creature whose animation cannot go to the back list stays
    // in the list for its kind of movement.
    if ((stateFlags & CComputedStats::STATE_DEAD) && pCreature->GetAnimation().CanMoveToBackList())
        return CGameArea::LIST_BACK;
    return pCreature->GetAnimation().GetMovementKind();
}

// Actor entries: the creatures whose time has not run out. A creature
// resource may only be named in an area file that was never saved.
void ReadActors(CGameArea& area, CAreaImageReader& image, CVtxGame* pGame, uint32_t elapsed)
{
    const uint32_t count = image.U16(areafile::ActorCount);
    // Actors carry eight steps of the progress, and an area without any reports all eight here.
    image.ReportBlock(count, 8);
    const uint32_t now = pGame != nullptr ? pGame->m_clock.m_gameTime : 0;
    for (uint32_t n = 0; n < count; ++n) {
        // Reported before the skips below, so actors that are left out still advance the progress.
        image.ReportObject(count, 8);
        image.Take(areafile::ActorSize);
        const uint8_t* pRecord = image.At(image.U32(areafile::ActorsOffset) + n * areafile::ActorSize);
        // A named resource must come without an embedded file and with a saved time of 0.
        // Otherwise the embedded file, which lies outside the entry, is taken off the remainder as
        // well.
        if (pRecord[areafile::ActorResource] != 0)
            DK_ASSERT(image.U32(areafile::SavedTime) == 0 && ReadLE32(pRecord + areafile::ActorFileSize) == 0);
        else
            image.Take(ReadLE32(pRecord + areafile::ActorFileSize));
        // Byte 56 holds the second at which the creature goes; 0xFFFFFFFF means that it stays.
        // With 100 stored, the creature is left out from tick 1500 on. The product is taken in 64
        // bits because large second counts times 15 do not fit in 32.
        const uint32_t expiry = ReadLE32(pRecord + 56);
        if (expiry != 0xFFFFFFFF && uint64_t(expiry) * kTicksPerSecond <= now)
            continue;
        CGameSprite* pCreature = BuildActor(image, pRecord);
        if (pCreature == nullptr)
            continue;
        pCreature->SetResourceName(CResourceName::FromField(pRecord + areafile::ActorResource));
        // The entry holds the position as signed 16-bit numbers at bytes 32 and 34.
        pCreature->AddToArea(&area, POINT{ReadLE16s(pRecord + 32), ReadLE16s(pRecord + 34)}, 0, ListTypeOf(pCreature));
        pCreature->ApplyAreaActorEntry(pRecord);
        // Creatures with an allegiance of up to 30 join the game's controlled creatures, which the
        // rubber band offers for selection after the party.
        if (pCreature->m_typeAI.m_allegiance <= 30 && pGame != nullptr)
            pGame->AddControlledCreature(pCreature->GetId());
        // The script name is entered only if SkipTime returns true, after the creature has gone
        // through the time that passed since the save.
        if (pCreature->SkipTime(static_cast<int32_t>(elapsed)))
            areaobject::EnterName(&area, pCreature->m_scriptName, pCreature->GetId());
    }
}

// The static animations, each entered in its animation groups.
void ReadStatics(CGameArea& area, CAreaImageReader& image, uint32_t elapsed)
{
    const uint32_t count = image.U32(areafile::StaticCount);
    // These lists exist only during the load. They gather the members of each group while the
    // statics are created one by one.
    CGameStaticGroupList firstGroups;
    CGameStaticGroupList secondGroups;
    for (uint32_t n = 0; n < count; ++n) {
        image.Take(areafile::StaticSize);
        CGameStatic* pStatic = CGameStatic::Create(&area, image.At(image.U32(areafile::StaticsOffset) + n * areafile::StaticSize));
        if (pStatic != nullptr) {
            const uint32_t flags = pStatic->GetFlags();
            // Bit 0x100 alone is not enough; 0x400 or 0x800 must be set too, and 0x400 decides the
            // last argument. The second grouping works alike with 0x1000 and 0x2000.
            if ((flags & 0x100) && (flags & 0xC00))
                firstGroups.AddStatic(pStatic, pStatic->GetFirstGroup(), (flags & 0x400) != 0);
            if (flags & 0x3000)
                secondGroups.AddStatic(pStatic, pStatic->GetSecondGroup(), (flags & 0x1000) != 0);
            pStatic->SkipTime(static_cast<int32_t>(elapsed));
        }
        image.ReportObject(count);
    }
    // This must follow the loop: a group can be shared out or linked only when its last member is
    // in the list.
    firstGroups.ShareLuminanceRanges();
    secondGroups.LinkSynchronizedGroups();
    image.ReportBlock(count);
}

// Every object block after the variables and entrances, in the file's order.
void ReadObjectBlocks(CGameArea& area, CAreaImageReader& image, const CString& sAreaName, uint32_t elapsed)
{
    // One vertex table serves all outlines in the image. The records refer into it, and its total
    // count goes along to each Create.
    const uint8_t* pVertices = image.At(image.U32(areafile::VerticesOffset));
    const uint32_t vertexCount = image.U16(areafile::VertexCount);
    // Takes the vertices of a record's lists off the remainder. The counts are read from the
    // record, so this comes after the record itself has been taken.
    auto takeLists = [&image](const uint8_t* pRecord, std::initializer_list<areafile::VertexListField> lists) {
        for (const areafile::VertexListField& list : lists)
            image.Take(uint64_t(areafile::VertexSize) * ReadLE16(pRecord + list.count));
    };

    const uint32_t doors = image.U32(areafile::DoorCount);
    for (uint32_t n = 0; n < doors; ++n) {
        image.Take(areafile::DoorSize);
        uint8_t record[areafile::DoorSize];
        std::memcpy(record, image.At(image.U32(areafile::DoorsOffset) + n * areafile::DoorSize), sizeof record);
        takeLists(record, {areafile::DoorLists[0], areafile::DoorLists[1], areafile::DoorLists[2], areafile::DoorLists[3]});
        if (CGameDoor* pDoor = CGameDoor::Create(&area, record, pVertices, vertexCount))
            pDoor->SkipTime(static_cast<int32_t>(elapsed));
        image.ReportObject(doors);
    }
    image.ReportBlock(doors);

    const uint32_t regions = image.U16(areafile::RegionCount);
    for (uint32_t n = 0; n < regions; ++n) {
        image.Take(areafile::RegionSize);
        uint8_t record[areafile::RegionSize];
        // A copy is needed because the image is read-only, while the maze rule is given the record
        // as writable data before the region is built from it.
        std::memcpy(record, image.At(image.U32(areafile::RegionsOffset) + n * areafile::RegionSize), sizeof record);
        takeLists(record, {areafile::RegionOutline});
        // The maze areas turn their regions into the rooms of the maze.
        const int32_t rule = area.ApplyMazeRegionRule(sAreaName, record);
        // Rule 0 switches the region off and rule 1 switches it on. With other results the flag
        // stays as the file gave it. This is settled before the skipped time is applied.
        if (CGameTrigger* pRegion = CGameTrigger::Create(&area, record, pVertices, vertexCount)) {
            if (rule == 0)
                pRegion->m_triggerFlags |= CGameTrigger::FLAG_DEACTIVATED;
            else if (rule == 1)
                pRegion->m_triggerFlags &= ~CGameTrigger::FLAG_DEACTIVATED;
            pRegion->SkipTime(static_cast<int32_t>(elapsed));
        }
        image.ReportObject(regions);
    }
    image.ReportBlock(regions);

    const uint32_t tiled = image.U32(areafile::TiledObjectCount);
    for (uint32_t n = 0; n < tiled; ++n) {
        image.Take(areafile::TiledObjectSize);
        const uint8_t* pRecord = image.At(image.U32(areafile::TiledObjectsOffset) + n * areafile::TiledObjectSize);
        takeLists(pRecord, {areafile::TiledObjectLists[0], areafile::TiledObjectLists[1]});
        if (CGameTiledObject* pObject = CGameTiledObject::Create(&area, pRecord, pVertices, vertexCount))
            pObject->SkipTime(static_cast<int32_t>(elapsed));
        // This block has no ReportBlock after its loop, so an area without tiled objects reports
        // nothing for it, which the divisor of kLoadStep allows for.
        image.ReportObject(tiled);
    }

    const uint32_t spawns = image.U32(areafile::SpawnPointCount);
    for (uint32_t n = 0; n < spawns; ++n) {
        image.ReportObject(spawns);
        image.Take(areafile::SpawnPointSize);
        const uint8_t* pRecord = image.At(image.U32(areafile::SpawnPointsOffset) + n * areafile::SpawnPointSize);
        // The spawn point's name is the text at the start of its record, and it is entered only
        // when SkipTime returns true, as for the actors.
        if (CGameSpawning* pSpawn = CGameSpawning::Create(&area, pRecord))
            if (pSpawn->SkipTime(static_cast<int32_t>(elapsed)))
                areaobject::EnterName(&area, reinterpret_cast<const char*>(pRecord), pSpawn->GetId());
    }
    image.ReportBlock(spawns);

    const uint32_t sounds = image.U16(areafile::SoundCount);
    for (uint32_t n = 0; n < sounds; ++n) {
        image.Take(areafile::SoundSize);
        const uint8_t* pRecord = image.At(image.U32(areafile::SoundsOffset) + n * areafile::SoundSize);
        CGameSound* pSound = CGameSound::Create(&area, pRecord);
        image.ReportObject(sounds);
        // Progress has already been reported for this sound, so one that could not be created
        // still counts.
        if (pSound != nullptr && pSound->SkipTime(static_cast<int32_t>(elapsed)))
            areaobject::EnterName(&area, reinterpret_cast<const char*>(pRecord), pSound->GetId());
    }
    image.ReportBlock(sounds);

    ReadStatics(area, image, elapsed);

    // All containers share one item table, as the outlines share the vertices. The items of each
    // container are taken off the remainder in the loop below.
    const uint8_t* pItems = image.At(image.U32(areafile::ItemsOffset));
    const uint32_t itemCount = image.U16(areafile::ItemCount);
    const uint32_t containers = image.U16(areafile::ContainerCount);
    for (uint32_t n = 0; n < containers; ++n) {
        image.Take(areafile::ContainerSize);
        uint8_t record[areafile::ContainerSize];
        std::memcpy(record, image.At(image.U32(areafile::ContainersOffset) + n * areafile::ContainerSize),
                    sizeof record);
        takeLists(record, {areafile::ContainerOutline});
        image.Take(uint64_t(areafile::ItemSize) * ReadLE32(record + areafile::ContainerItemCount));
        if (CGameContainer* pContainer = CGameContainer::Create(&area, record, pVertices, vertexCount, pItems, itemCount))
            pContainer->SkipTime(static_cast<int32_t>(elapsed));
        image.ReportObject(containers);
    }
    image.ReportBlock(containers);
}

// The area's script object runs the area script under the area's name; a
// script that cannot be had leaves it without blocks.
void BuildAreaScriptObject(CGameArea& area, const uint8_t* pScriptName, const CString& sAreaName)
{
    // Without a script object the area still loads; areaScriptObjectId then stays at -1, which
    // CopyAreaScriptName tests for.
    CGameAreaScriptRunner* pRunner = CGameAreaScriptRunner::Create();
    if (pRunner == nullptr)
        return;
    pRunner->SetScript(0, new CCompiledScript(CResourceName::FromField(pScriptName)));
    std::memset(pRunner->m_scriptName, 0, sizeof pRunner->m_scriptName);
    std::strncpy(pRunner->m_scriptName, sAreaName, sizeof pRunner->m_scriptName);
    // The id, not the pointer, is kept: the save looks the object up again and copes with its
    // having gone.
    area.areaScriptObjectId = pRunner->GetId();
    pRunner->AddToArea(&area, POINT{0, 0}, 0, CGameArea::LIST_BACK);
}

// The tile map and the viewport on it; a missing tile map ends the program.
void LoadTileMap(CGameArea& area, const CString& sName)
{
    CResource* pWed = g_pDravek != nullptr ? g_pDravek->m_dimm.GetResourceObject(CResourceName(sName), 1001) : nullptr;
    if (pWed == nullptr) {
        const CString sMessage = "Missing WED file: " + sName;
        DK_ASSERT_MSG(FALSE, static_cast<LPCSTR>(sMessage));
        return;
    }
    // Unload cancels this request and gives the resource back. It also takes a set wedResource as
    // the sign that the object lists have to be emptied.
    pWed->Request();
    area.wedResource = static_cast<CWedResource*>(pWed);
    // The 16 bits at byte 64 of the header are the area's flags, the same field the debug dump
    // reads.
    area.viewport.FInit(area.wedResource, static_cast<uint16_t>(ReadLE16(area.header + 64)), 0);
    if (area.game != nullptr)
        area.viewport.SetVRamPool(&area.game->m_tileMemoryPool);
    // The view rectangle is laid down before the first position is set in it.
    area.viewport.InitViewport(kViewRect);
    area.viewport.SetViewPosition(0, 0, TRUE);
    area.lastViewPos = {0, 0};
}

} // namespace

// ---------------------------------------------------------------------------
// Load

void CGameArea::Unmarshal(const uint8_t* pData, uint32_t size, uint8_t showProgress, const CString& sAreaName)
{
    CAreaImageReader image(*this, pData, size, showProgress);
    if (showProgress == 1)
        AdvanceProgress(0, 1);
    // A loaded area is emptied first; so are the parts a load that stopped
    // early left behind.
    Unload();
    game = Game();
    // Progress amounts are spread over the load between the slow parts, so the display moves while
    // the area is built.
    image.Report(kLoadStep);

    DK_ASSERT(pData != nullptr && size > areafile::HeaderFirstPart);
    // Every block, list and file the image names must lie inside it before
    // anything of it is read.
    if (const char* szPart = areafile::FindDamagedPart(pData, size)) {
        CString sMessage;
        sMessage.Format("Damaged area file %s: %s", static_cast<LPCSTR>(sAreaName), szPart);
        DK_ASSERT_MSG(FALSE, static_cast<LPCSTR>(sMessage));
    }
    // The header is counted in two parts; the second is taken further down, before the fields that
    // follow the first are used.
    image.Take(areafile::HeaderFirstPart);
    DK_ASSERT(image.Remainder() > 0);
    // The first 8 bytes of the image are not kept, so an image offset is 8 less in this copy.
    // Marshal allows for that when it writes the saved time.
    std::memcpy(header, pData + 8, sizeof header);

    const uint32_t now = game != nullptr ? game->m_clock.m_gameTime : 0;
    const uint32_t savedTime = image.U32(areafile::SavedTime);
    // A saved time of 0 marks an area never saved, for which no time is skipped. Otherwise the
    // seconds become ticks: saved at second 1000 and loaded at tick 15300 gives 15301 - 15000 =
    // 301.
    const uint32_t elapsed = savedTime != 0 ? now + 1 - savedTime * kTicksPerSecond : 0;

    const CString sName = CResourceName::FromField(header).GetString();
    DeclareVariables(*this, sName);
    // The companion resources carry the area's name with an ending: LM for the light map, HT for
    // the height map and SR for the search map. The two maps that can be absent are demanded only
    // if they exist, and Unload releases them under the same test.
    lightMap.SetResRef(CResourceName(sName + "LM"));
    if (lightMap.GetResource() != nullptr)
        lightMap.DemandResource();
    heightMap.SetResRef(CResourceName(sName + "HT"));
    if (heightMap.GetResource() != nullptr)
        heightMap.DemandResource();
    image.Report(kLoadStep);

    searchMap.Load(this, sName + "SR");
    // The game keeps a plain pointer to this area, which the weather step at the end of the load
    // compares with.
    if (IsMasterArea(game, sName))
        game->m_masterArea = this;
    image.Report(kLoadStep);

    // The search map must be loaded by now, since its size sets the number of cells. The cells
    // start at 0, and an empty map still gets one byte, so null always means that the memory was
    // refused.
    const size_t cells = static_cast<size_t>(searchMap.width) * searchMap.height;
    occupancy = new (std::nothrow) uint8_t[cells == 0 ? 1 : cells]();
    if (occupancy == nullptr)
        return;

    LoadTileMap(*this, sName);
    image.Report(kLoadStep);

    image.Take(areafile::HeaderSecondPart);
    // Not used by the load itself; Marshal writes it back unchanged.
    m_keptHeaderValue = image.U32(areafile::KeptValue);
    // The visibility map is set up for this area before the saved explored bits are put into it.
    visibility.Init(this);
    if (image.U32(areafile::ExploredSize) != 0)
        visibility.UnmarshalExplored(image.At(image.U32(areafile::ExploredOffset)), image.U32(areafile::ExploredSize));

    if (image.U32(areafile::SongBlockOffset) != 0)
        image.Take(areafile::SongBlockSize);
    ReadSongs(*this, image);
    if (image.U32(areafile::NotesOffset) != 0)
        image.Take(uint64_t(areafile::NoteSize) * image.U32(areafile::NoteCount));
    ReadNotes(*this, image);
    musicDelay = 10;
    // The part of the day decides the song type: ticks 27000 to 94499 give 0, which is hour 6 up
    // to hour 21 of 24, and the rest gives 1. At tick 210000 the time of day is 102000, so the
    // type is 1.
    const uint32_t timeOfDay = now % kTicksPerDay;
    songType = timeOfDay >= 27000 && timeOfDay < 94500 ? 0 : 1;
    // An area without the second block has zeros here, which the save then copies.
    std::memset(headerB, 0, sizeof headerB);
    if (const uint32_t offset = image.U32(areafile::SecondBlockOffset)) {
        image.Take(areafile::SecondBlockSize);
        std::memcpy(headerB, pData + offset, sizeof headerB);
    }

    // The load stops here if the object cannot be made. Loaded is still 0 then, and the next load
    // empties what was built so far.
    markerObject = CGameItemList::Create();
    if (markerObject == nullptr)
        return;
    markerObject->AddToArea(this, POINT{-1, -1}, 0, LIST_BACK);
    image.Report(kLoadStep);

    ReadActors(*this, image, game, elapsed);
    // This must come after DeclareVariables, since values from the file take the place of the
    // declared ones.
    ReadVariables(*this, image);
    image.Report(kLoadStep);
    ReadEntrances(*this, image);
    image.Report(kLoadStep);
    ReadObjectBlocks(*this, image, sAreaName, elapsed);
    BuildAreaScriptObject(*this, image.At(areafile::AreaScriptName), sAreaName);
    // A maze room is filled once. It is marked only after it has been populated, and the mark
    // keeps later loads from filling it again.
    if (std::strstr(static_cast<LPCSTR>(sAreaName), "AR13") != nullptr && !GetGameMaze()->IsRoomPopulated(sAreaName)) {
        PopulateMazeRoom(sAreaName, elapsed);
        GetGameMaze()->MarkRoomPopulated(sAreaName);
    }

    // Holds the edge scroll off at first, so a pointer resting on the border does not move the
    // view at once.
    settleTicks = 8;
    // Set only when all objects are in place. OnMouseMove ignores the area until then, and a load
    // that stopped early leaves it at 0.
    loaded = 1;
    partyCount = PartyNotCounted;
    image.Report(kLoadStep);
    if (game != nullptr && game->m_masterArea == this && WorldScreen() != nullptr)
        WorldScreen()->m_weather.StopOnAreaLoad(this);

    // The area's INI text holds its spawn rules; a name that cannot be a
    // resource name has none.
    if (sAreaName.GetLength() <= 8)
        iniFile.LoadFromResource(CResourceName(sAreaName));
    else
        iniFile.Clear();
    // The new rules are built from the INI text read just above, so they come after it.
    delete spawnList;
    spawnList = new CSpawnList(iniFile);
}


// ---------------------------------------------------------------------------
// Unload

namespace {

// Every object of a list (ids) leaves the area, each taken exclusively for
// the game tick; an id that cannot be taken is dropped.
void EmptyObjectList(CPtrList& list)
{
    while (!list.IsEmpty()) {
        // The lists store ids in the form of pointers. Taking the id off first makes the loop end
        // even if the object cannot be obtained or removes itself from the area's lists.
        const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(list.RemoveHead()));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry == nullptr ||
            g_pObjectRegistry->GetDenyWait(id, 0, &pObject, INFINITE) != CGameObjectRegistry::kDone)
            continue;
        pObject->RemoveFromArea();
        g_pObjectRegistry->ReleaseDeny(id, 0);
    }
}

} // namespace

void CGameArea::Unload()
{
    // Held until the last line, so others that take this lock do not see the area half emptied.
    mainLock.Lock();
    // The lists are emptied only while a tile map is held. The steps after this block run in any
    // case, so they must cope with parts that were never loaded.
    if (wedResource != nullptr) {
        // The count is marked unknown while the creatures leave and set to 0 once the lists are
        // empty.
        partyCount = PartyNotCounted;
        objectListLock.Lock();
        // The item-list object is deleted with the back list, before the
        // creatures that lie there: none may reach it while it goes.
        markerObject = nullptr;
        EmptyObjectList(objectsFront);
        EmptyObjectList(objectsSorted);
        EmptyObjectList(objectsBack);
        // Objects still waiting to join a list leave the same way, so that
        // none keeps the area after it is gone.
        for (CPtrList& pending : pendingAdd)
            EmptyObjectList(pending);
        // The script object went with the lists; its id may be given again.
        areaScriptObjectId = -1;
        while (!floatingTexts.IsEmpty())
            delete floatingTexts.RemoveHead();
        while (!automapNotes.IsEmpty())
            delete automapNotes.RemoveHead();
        // These lists hold only ids of objects that were to leave. The objects have gone with the
        // lists above, so the ids are simply forgotten.
        for (CPtrList& pending : pendingRemove)
            pending.RemoveAll();
        objectListLock.Unlock();
        partyCount = 0;
        // The viewport lets go of the tile map before the request for it is cancelled and the
        // resource is given back.
        viewport.Unload();
        wedResource->CancelRequest();
        if (g_pDravek != nullptr)
            g_pDravek->m_dimm.ReleaseResourceObject(wedResource);
        wedResource = nullptr;
    }
    // A running path search must end before the search map and the occupancy below are freed. The
    // lock is held during the wait, so a search must not need mainLock to finish.
    while (pathSearchActive.load() != 0)
        Sleep(1);
    visibility.Free();
    searchMap.Unload();
    if (heightMap.GetResource() != nullptr)
        heightMap.ReleaseResource();
    if (lightMap.GetResource() != nullptr)
        lightMap.ReleaseResource();
    // The pointers freed from here on are set to null, so another Unload finds nothing to free
    // twice.
    delete nightLightMap;
    nightLightMap = nullptr;
    delete[] occupancy;
    occupancy = nullptr;
    while (!entrances.IsEmpty())
        delete entrances.RemoveHead();
    // The spawn rules live as long as the load that read them.
    delete spawnList;
    spawnList = nullptr;
    loaded = 0;
    mainLock.Unlock();
}

// ---------------------------------------------------------------------------
// Save

namespace {

// The object types each list may hold in a saved area: the ones written,
// and the ones passed over; any other is an assertion.
struct ListRule {
    // Types that CollectRecord turns into records for the image.
    std::initializer_list<uint8_t> written;
    // Types that may be in the list but leave nothing in the file.
    std::initializer_list<uint8_t> passed;
};

bool Holds(std::initializer_list<uint8_t> types, uint8_t type)
{
    for (uint8_t t : types)
        if (t == type)
            return true;
    return false;
}

bool IsPartyMember(CVtxGame* pGame, int32_t id)
{
    // Without a game nobody is a party member, so no creature is left out.
    for (int16_t n = 0; pGame != nullptr && n < pGame->m_partyCount; ++n)
        if (pGame->m_partyIds[n] == id)
            return true;
    return false;
}

// The object's record for the image; party members of the sorted and back
// lists stay with the saved game.
void CollectRecord(CGameObject* pObject, areafile::CAreaImageWriter& writer, bool skipParty, CVtxGame* pGame)
{
    areafile::CAreaObjectRecord record;
    switch (pObject->GetObjectType()) {
    case CGameObject::TYPE_AMBIENT_SOUND: static_cast<CGameSound*>(pObject)->Marshal(record); break;
    case CGameObject::TYPE_SPAWN_POINT: static_cast<CGameSpawning*>(pObject)->Marshal(record); break;
    case CGameObject::TYPE_CONTAINER: static_cast<CGameContainer*>(pObject)->Marshal(record); break;
    case CGameObject::TYPE_DOOR: static_cast<CGameDoor*>(pObject)->Marshal(record); break;
    case CGameObject::TYPE_STATIC_ANIMATION: static_cast<CGameStatic*>(pObject)->Marshal(record); break;
    case CGameObject::TYPE_TRIGGER_REGION: static_cast<CGameTrigger*>(pObject)->Marshal(record); break;
    case CGameObject::TYPE_TILED_OBJECT: static_cast<CGameTiledObject*>(pObject)->Marshal(record); break;
    case CGameObject::TYPE_CREATURE: {
        // Leaving here adds no record, so the member is not stored in the area as well as in the
        // saved game.
        if (skipParty && IsPartyMember(pGame, pObject->GetId()))
            return;
        BYTE* pEntry = nullptr;
        BYTE* pFile = nullptr;
        // Both arrays are allocated for the caller. They are copied into the record and deleted
        // below; the length of the creature file is read from the entry just written.
        static_cast<CGameSprite*>(pObject)->WriteAreaActor(&pEntry, &pFile);
        record.objectType = CGameObject::TYPE_CREATURE;
        record.record.assign(pEntry, pEntry + areafile::ActorSize);
        record.creatureFile.assign(pFile, pFile + ReadLE32(pEntry + areafile::ActorFileSize));
        delete[] pEntry;
        delete[] pFile;
        break;
    }
    // Other types add no record, so a type newly allowed in a ListRule also needs a case here.
    default: return;
    }
    writer.objects.push_back(std::move(record));
}

// Walks a list from its last element to its first.
void CollectList(CGameArea& area, CPtrList& list, const ListRule& rule, bool skipParty,
                 areafile::CAreaImageWriter& writer, uint8_t showProgress)
{
    // Taken once before the walk, as the divisor for the progress of each object.
    const INT_PTR count = list.GetCount();
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) {
        const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(list.GetPrev(pos)));
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        const uint8_t type = pObject->GetObjectType();
        // With skipParty set, CollectRecord may still decide against a creature; the progress
        // below counts it all the same.
        if (Holds(rule.written, type))
            CollectRecord(pObject, writer, skipParty, area.GetGame());
        else
            DK_ASSERT(Holds(rule.passed, type));
        g_pObjectRegistry->ReleaseShareFast(id);
        ServiceFrameMusic();
        // A list is worth four steps however long it is: with 7 objects each reports 480,000 / 7 =
        // 68,571.
        if (showProgress == 1)
            area.AdvanceProgress(4 * kSaveStep / static_cast<uint32_t>(count), 0);
    }
    // An empty list reports its four steps at once, so that the total of the save stays the same.
    if (count == 0 && showProgress == 1)
        area.AdvanceProgress(4 * kSaveStep, 0);
}

// The name of the compiled script the area's script object holds, while
// that object is still registered.
void CopyAreaScriptName(const CGameArea& area, uint8_t* pName)
{
    CGameObject* pObject = nullptr;
    // In these cases the name is left as the caller passed it.
    if (area.areaScriptObjectId == -1 || g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->GetShareFast(area.areaScriptObjectId, &pObject) != CGameObjectRegistry::kDone)
        return;
    if (auto* pRunner = dynamic_cast<CGameAIBase*>(pObject)) {
        // The load puts the area script into slot 0, but the first slot that holds a script is
        // taken, so the name is found in another slot too.
        for (CCompiledScript* pScript : pRunner->m_scripts)
            if (pScript != nullptr) {
                pScript->m_resourceName.CopyTo(pName);
                break;
            }
    }
    g_pObjectRegistry->ReleaseShareFast(area.areaScriptObjectId);
}

// Grows the block by size zero bytes and lets write fill them. The size must not be 0, and the
// pointer holds only during the call, since the next growth may move the block.
template <class T>
void AppendRecord(std::vector<uint8_t>& block, uint32_t size, T write)
{
    const size_t at = block.size();
    block.resize(at + size);
    write(&block[at]);
}

} // namespace

void CGameArea::Marshal(uint8_t** ppData, uint32_t* pSize, uint8_t showProgress)
{
    DK_ASSERT(ppData != nullptr && pSize != nullptr);
    if (showProgress == 1)
        AdvanceProgress(0, 1);
    *ppData = nullptr;
    *pSize = 0;
    // In a network session only the host builds an image. The others report the whole work as done
    // and return null with size 0, so callers must be ready for that.
    if (g_pDravek != nullptr && g_pDravek->m_network.IsSessionActive() && !g_pDravek->m_network.IsHost()) {
        AdvanceProgress(kAreaWork, 0);
        return;
    }
    CVtxGame* pGame = GetGame();
    // The clock is stored in whole seconds: tick 15010 becomes 1000. It goes into the live header,
    // which is copied into the writer further down, so this has to come first. A nonzero value is
    // also what tells the next load that the area has been saved.
    WriteLE32(header + areafile::SavedTime - 8, pGame != nullptr ? pGame->m_clock.m_gameTime / kTicksPerSecond : 0);

    areafile::CAreaImageWriter writer;
    using O = CGameObject;
    // Party members are not skipped in this list, unlike in the two below.
    CollectList(*this, objectsFront, {{O::TYPE_AMBIENT_SOUND, O::TYPE_SPAWN_POINT, O::TYPE_CREATURE}, {O::TYPE_OBJECT}},
                false, writer, showProgress);
    CollectList(*this, objectsSorted,
                {{O::TYPE_DOOR, O::TYPE_STATIC_ANIMATION, O::TYPE_CREATURE, O::TYPE_TRIGGER_REGION, O::TYPE_TILED_OBJECT},
                 {O::TYPE_OBJECT, O::TYPE_AIBASE}},
                true, writer, showProgress);
    CollectList(*this, objectsBack,
                {{O::TYPE_AMBIENT_SOUND, O::TYPE_CONTAINER, O::TYPE_SPAWN_POINT, O::TYPE_CREATURE, O::TYPE_TRIGGER_REGION},
                 {O::TYPE_OBJECT, O::TYPE_AIBASE, O::TYPE_ITEM_LIST}},
                true, writer, showProgress);

    // The array is allocated for the caller: its bytes are copied into the writer and then
    // deleted. Null means that there is nothing to store.
    uint8_t* pExplored = nullptr;
    uint32_t exploredSize = 0;
    visibility.MarshalExplored(&pExplored, &exploredSize);
    if (pExplored != nullptr)
        writer.explored.assign(pExplored, pExplored + exploredSize);
    delete[] pExplored;
    CGameVariable* pVariables = nullptr;
    uint16_t variableCount = 0;
    // The variables come back as a new array with its count; the array is deleted after each one
    // has been written as a record.
    variables.Marshal(pVariables, variableCount);
    for (uint16_t n = 0; n < variableCount; ++n)
        AppendRecord(writer.variables, areafile::VariableSize, [&](uint8_t* p) { pVariables[n].WriteRecord(p); });
    delete[] pVariables;
    for (POSITION pos = entrances.GetHeadPosition(); pos != nullptr;) {
        const CAreaEntrance* pEntrance = entrances.GetNext(pos);
        AppendRecord(writer.entrances, areafile::EntranceSize, [&](uint8_t* p) {
            // The layout that ReadEntrances reads, including the carried bytes, so that they
            // survive a load followed by a save.
            std::memcpy(p, pEntrance->m_name, sizeof pEntrance->m_name);
            platform::WriteLE16(p + 32, pEntrance->m_x);
            platform::WriteLE16(p + 34, pEntrance->m_y);
            platform::WriteLE16(p + 36, pEntrance->m_facing);
            std::memcpy(p + 38, pEntrance->m_carried, sizeof pEntrance->m_carried);
        });
    }
    for (POSITION pos = automapNotes.GetHeadPosition(); pos != nullptr;) {
        const CMapNote* pNote = automapNotes.GetNext(pos);
        AppendRecord(writer.notes, areafile::NoteSize, [&](uint8_t* p) { pNote->WriteRecord(p); });
    }
    // The header, songs and second block are copied as they stand in the area, which carries
    // fields this code does not interpret into the new file.
    std::memcpy(writer.header, header, sizeof header);
    std::memcpy(writer.songs, songs, sizeof songs);
    std::memcpy(writer.secondBlock, headerB, sizeof headerB);
    writer.keptValue = m_keptHeaderValue;
    CopyAreaScriptName(*this, writer.areaScript);

    // The size is asked for only when all parts are in the writer, and Write must then fill
    // exactly that many bytes.
    const uint64_t size = writer.GetSize();
    DK_ASSERT(size <= 0xFFFFFFFFu);
    // The image starts as zeros. The caller receives it through ppData and has to free it with
    // delete[].
    uint8_t* pImage = new (std::nothrow) uint8_t[size]();
    DK_ASSERT(pImage != nullptr);
    const uint64_t written = writer.Write(pImage);
    DK_ASSERT(written == size);
    // One step for each of the 13 parts laid down after the objects.
    for (int step = 0; step < 13; ++step) {
        ServiceFrameMusic();
        if (showProgress == 1)
            AdvanceProgress(kSaveStep, 0);
    }
    *ppData = pImage;
    *pSize = static_cast<uint32_t>(size);
}

// ---------------------------------------------------------------------------
// Progress and the debug dump

void CGameArea::AdvanceProgress(uint32_t amount, uint8_t start)
{
    if (g_pDravek == nullptr)
        return;
    const int32_t now = static_cast<int32_t>(GetTickCount());
    if (start == 1) {
        // Setting both times back makes the first call of a load or save draw and send at once,
        // without waiting out the intervals.
        lastProgressDraw = now - 250;
        lastProgressSend = now - 5000;
    }
    CProgressStatus& status = g_pDravek->m_progressStatus;
    // The amount is counted on each call; the time limits below hold back only the sending and the
    // drawing.
    status.m_progress += amount;
    // Sent at most once a second. The time is noted even without a session.
    if (now - lastProgressSend >= 1000) {
        lastProgressSend = now;
        if (g_pDravek->m_network.IsSessionActive())
            g_pDravek->SendProgress();
    }
    // Drawn at most four times a second, so many small objects do not each cost the pause below.
    if (now - lastProgressDraw >= 250) {
        g_pDravek->m_audioMixer.UpdateMusic();
        g_pDravek->m_frameDue.store(1);
        lastProgressDraw = now;
        g_pDravek->m_dimm.m_stop.store(1);
        g_pDravek->m_dimm.m_busy.store(1);
        // The pause gives other threads time to run. At one in 250 milliseconds it costs at most
        // about a tenth of the load.
        Sleep(25);
    }
}

void CGameArea::DebugDump(const CString& sText, uint8_t onScreen)
{
    // The lines are gathered first, so that the log and the screen show the same text.
    CStringArray lines;
    CString sLine;
    auto line = [&](const CString& text) { lines.Add(text); };
    line("DEBUG DUMP: CGameArea");
    line(sText);
    // The name field has 8 characters and need not end in a zero, so the format limits the length.
    sLine.Format("Name: %.*s", 8, reinterpret_cast<const char*>(resourceName.GetData()));
    line(sLine);
    line("Outdoor: FALSE");
    line((ReadLE16(header + 64) & 0x400) ? "Day/Night: TRUE" : "Day/Night: FALSE");
    line("Extended Night: FALSE");
    line("Weather: FALSE");
    line("Area Type: NORMAL");
    const char* const probabilities[] = {"Rain", "Snow", "Fog", "Lightning"};
    for (int n = 0; n < 4; ++n) {
        // The four chances are 16-bit values in a row, at bytes 66, 68, 70 and 72 of the header.
        sLine.Format("%s Probability: %d%%", probabilities[n], ReadLE16(header + 66 + 2 * n));
        line(sLine);
    }
    for (POSITION pos = entrances.GetHeadPosition(); pos != nullptr;) {
        const CAreaEntrance* pEntrance = entrances.GetNext(pos);
        if (pEntrance == nullptr)
            continue;
        sLine.Format("    Entry Point: x=%d, y=%d, Scriptname=%.*s", pEntrance->m_x, pEntrance->m_y, 32,
                     pEntrance->m_name);
        line(sLine);
    }
    // The log gets the lines with their breaks: the heading and the text
    // after an empty line, the name after another, and one at the end.
    CFile& log = GetLogFile();
    for (INT_PTR n = 0; n < lines.GetSize(); ++n) {
        const char* szBefore = (n == 0 || n == 2) ? "\n" : "";
        const char* szAfter = n == 1 ? "" : "\n";
        WriteToLogFile(log, CString(szBefore) + lines[n] + szAfter);
    }
    WriteToLogFile(log, "\n");
    FlushLogFile(log);
    if (onScreen && WorldScreen() != nullptr)
        for (INT_PTR n = 0; n < lines.GetSize(); ++n)
            WorldScreen()->DisplayDialogTextDefault(CString(), lines[n], -1, 0);
}

// ---------------------------------------------------------------------------
// CAreaResourceHolder

CAreaResourceHolder::CAreaResourceHolder(const CString& sAreaName)
{
    // If this or the lookup below gives nothing, the holder stays without a resource, and the
    // other methods test for that.
    if (g_pDravek == nullptr)
        return;
    CResource* pResource = g_pDravek->m_dimm.GetResourceObject(CResourceName(sAreaName), 1010);
    if (pResource == nullptr)
        return;
    resource = static_cast<CAreResource*>(pResource);
    name = CResourceName(sAreaName);
    // The destructor cancels this request; demanded records that there is one to cancel.
    resource->Request();
    demanded = 1;
}

CAreaResourceHolder::~CAreaResourceHolder()
{
    if (resource == nullptr || name.IsEmpty())
        return;
    // The request is cancelled while the resource is still held, and only then is the resource
    // given back.
    if (demanded)
        resource->CancelRequest();
    if (g_pDravek != nullptr)
        g_pDravek->m_dimm.ReleaseResourceObject(resource);
}

const uint8_t* CAreaResourceHolder::Demand()
{
    // Null means that there is no data. A caller that got data pairs this with Release.
    return resource != nullptr ? static_cast<const uint8_t*>(resource->Demand()) : nullptr;
}

uint32_t CAreaResourceHolder::GetDataSize()
{
    // The size is read between a Demand and a Release of its own, so a Demand the caller already
    // holds stays in force. If the data cannot be had, the size is 0 and nothing is released.
    if (resource == nullptr || resource->Demand() == nullptr)
        return 0;
    const uint32_t size = resource->GetSize();
    resource->Release();
    return size;
}

void CAreaResourceHolder::Release()
{
    if (resource != nullptr)
        resource->Release();
}
