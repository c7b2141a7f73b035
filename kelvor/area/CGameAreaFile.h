// The area file ("AREA" "V1.0", resource type 1010): the header's fields,
// the sizes of its blocks and records, the check of an image's layout
// before anything of it is read, and the records the save collects from the
// area's objects. The area's load and save (CGameArea::Unmarshal and
// CGameArea::Marshal) and the object classes' record code use these.
#pragma once

#include <cstdint>
#include <vector>

namespace areafile {

// Sizes of the fixed parts and of one record of each block.
constexpr uint32_t HeaderSize = 284;
constexpr uint32_t HeaderFirstPart = 84;     // signature and the area's `header` bytes
constexpr uint32_t HeaderSecondPart = 200;   // the block table
constexpr uint32_t SongBlockSize = 144;
constexpr uint32_t SecondBlockSize = 228;
constexpr uint32_t ActorSize = 272;
constexpr uint32_t RegionSize = 196;
constexpr uint32_t SpawnPointSize = 200;
constexpr uint32_t EntranceSize = 104;
constexpr uint32_t ContainerSize = 192;
constexpr uint32_t ItemSize = 20;
constexpr uint32_t VertexSize = 4;
constexpr uint32_t SoundSize = 212;
constexpr uint32_t VariableSize = 84;
constexpr uint32_t DoorSize = 200;
constexpr uint32_t StaticSize = 76;
constexpr uint32_t TiledObjectSize = 104;
constexpr uint32_t NoteSize = 532;
constexpr uint32_t NoteTextSize = 500;

// Header offsets.
enum HeaderField : uint32_t {
    TileMapName = 8,
    SavedTime = 16,
    ActorsOffset = 84,
    ActorCount = 88,             // u16
    RegionCount = 90,            // u16
    RegionsOffset = 92,
    SpawnPointsOffset = 96,
    SpawnPointCount = 100,
    EntrancesOffset = 104,
    EntranceCount = 108,
    ContainersOffset = 112,
    ContainerCount = 116,        // u16
    ItemCount = 118,             // u16
    ItemsOffset = 120,
    VerticesOffset = 124,
    VertexCount = 128,           // u16
    SoundCount = 130,            // u16
    SoundsOffset = 132,
    VariablesOffset = 136,
    VariableCount = 140,         // u16
    AreaScriptName = 148,
    ExploredSize = 156,
    ExploredOffset = 160,
    DoorCount = 164,
    DoorsOffset = 168,
    StaticCount = 172,
    StaticsOffset = 176,
    TiledObjectCount = 180,
    TiledObjectsOffset = 184,
    SongBlockOffset = 188,
    SecondBlockOffset = 192,
    KeptValue = 196,
    NotesOffset = 200,
    NoteCount = 204,
};

// Where an object record names a vertex list: the u32 index of its first
// vertex and the u16 count.
struct VertexListField {
    uint32_t first;
    uint32_t count;
};
constexpr VertexListField DoorLists[4] = {{44, 48}, {52, 50}, {72, 76}, {80, 78}};   // closed, open outline; closed, open cells
constexpr VertexListField RegionOutline = {44, 42};
constexpr VertexListField ContainerOutline = {80, 84};
constexpr VertexListField TiledObjectLists[2] = {{44, 48}, {52, 50}};                // closed, open cells
constexpr uint32_t ContainerFirstItem = 64;      // u32
constexpr uint32_t ContainerItemCount = 68;      // u32
constexpr uint32_t ActorResource = 128;          // 8-byte name
constexpr uint32_t ActorFileOffset = 136;
constexpr uint32_t ActorFileSize = 140;

// Checks that every block, every embedded creature file, the explored
// block, the vertex and item tables and every object's vertex and item
// ranges lie inside an image of size bytes. Answers null when they do, else
// the name of the first part that does not.
const char* FindDamagedPart(const uint8_t* pData, uint32_t size);

// One object's part of a saved image, handed by the object to the area's
// writer: its record, its vertex lists in the order the record names them
// (4-byte vertices), its 20-byte item records and its creature file. The
// writer rewrites the record's index fields to the shared tables.
class CAreaObjectRecord {
public:
    uint8_t objectType = 0;
    std::vector<uint8_t> record;
    std::vector<std::vector<uint8_t>> vertexLists;
    std::vector<uint8_t> items;
    std::vector<uint8_t> creatureFile;
};

// The saved image of an area, laid down from its parts in the file's block
// order (CGameArea::Marshal fills the parts, then asks for the image).
class CAreaImageWriter {
public:
    uint8_t header[HeaderFirstPart - 8] = {};
    uint8_t songs[SongBlockSize] = {};
    uint8_t secondBlock[SecondBlockSize] = {};
    uint32_t keptValue = 0;
    uint8_t areaScript[8] = {};
    std::vector<uint8_t> explored;
    std::vector<CAreaObjectRecord> objects;
    std::vector<uint8_t> variables;          // 84-byte records
    std::vector<uint8_t> entrances;          // 104-byte records
    std::vector<uint8_t> notes;              // 532-byte records

    // The image's size in bytes.
    uint64_t GetSize() const;
    // Lays the image down into pOut, which holds GetSize() bytes, all zero;
    // answers the bytes laid down.
    uint64_t Write(uint8_t* pOut) const;
};

} // namespace areafile
