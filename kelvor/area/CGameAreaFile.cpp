// The area file's layout: the check of an image before it is read, and the
// writer that lays a saved image down block by block.
#include "area/CGameAreaFile.h"

#include "object/CGameObject.h"
#include "util/ByteOrder.h"

#include <cstring>
#include <iterator>
#include <tuple>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace areafile {

namespace {

// The bounds of one image: every test works in 64 bits, so that no offset
// plus count can wrap.
class CImageBounds {
public:
    CImageBounds(const uint8_t* pData, uint32_t size) : m_data(pData), m_size(size) {}

    // The offset is tested first, so the subtraction cannot go below zero. With a size of 1000,
    // offset 990 and length 20 fail because only 10 bytes remain, while offset 1000 with length 0
    // still fits.
    bool Fits(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }
    // Reads without a bounds test, so it is for header fields only, once the image is known to
    // hold a whole header.
    uint32_t U32(uint32_t at) const { return ReadLE32(m_data + at); }
    uint16_t U16(uint32_t at) const { return ReadLE16(m_data + at); }
    // A block of count records at the header's offset field; an empty
    // block's offset is not used.
    bool BlockFits(uint32_t offsetField, uint32_t count, uint32_t recordSize) const
    {
        // The product needs 64 bits: 21474837 doors of 200 bytes make 4294967400, which would wrap
        // to 104 in 32 bits and seem to fit.
        return count == 0 || Fits(U32(offsetField), uint64_t(count) * recordSize);
    }
    // Performs no test of its own; the block that holds the offset must have passed BlockFits
    // before.
    const uint8_t* At(uint32_t offset) const { return m_data + offset; }

private:
    // Borrowed from the caller, whose image must outlive this object.
    const uint8_t* m_data;
    uint32_t m_size;
};

// Both values count vertices, not bytes. In a table of 10, a list starting at 6 with 4 vertices
// passes and one with 5 fails. An empty list is tested too, so its first index may equal the
// table's count but not exceed it.
bool ListFits(const uint8_t* pRecord, VertexListField field, uint32_t tableCount)
{
    return uint64_t(ReadLE32(pRecord + field.first)) + ReadLE16(pRecord + field.count) <= tableCount;
}

// Every record of a block whose lists must all lie in the vertex table.
template <size_t N>
bool ListsFit(const CImageBounds& image, uint32_t offsetField, uint32_t count, uint32_t recordSize,
              const VertexListField (&fields)[N], uint32_t vertexCount)
{
    for (uint32_t n = 0; n < count; ++n) {
        // The 32-bit arithmetic cannot wrap here, because BlockFits has already shown that the
        // offset plus all the records stays within the image's 32-bit size.
        const uint8_t* pRecord = image.At(image.U32(offsetField) + n * recordSize);
        for (const VertexListField& field : fields)
            if (!ListFits(pRecord, field, vertexCount))
                return false;
    }
    return true;
}

// One row ties a block's two header fields to its record size, so that a single loop can check
// every block that has a record count.
struct BlockEntry {
    const char* name;
    uint32_t offsetField;
    uint32_t countField;
    // Selects the width of the count field. The actor count at 88 and the region count at 90 are
    // neighbours, so a 32-bit read of the first would take the second as its upper half.
    bool count16;
    uint32_t recordSize;
};

// The order decides which name is reported when several blocks are damaged, since the search stops
// at the first.
constexpr BlockEntry Blocks[] = {
    {"actors", ActorsOffset, ActorCount, true, ActorSize},
    {"regions", RegionsOffset, RegionCount, true, RegionSize},
    {"spawn points", SpawnPointsOffset, SpawnPointCount, false, SpawnPointSize},
    {"entrances", EntrancesOffset, EntranceCount, false, EntranceSize},
    {"containers", ContainersOffset, ContainerCount, true, ContainerSize},
    {"items", ItemsOffset, ItemCount, true, ItemSize},
    {"vertices", VerticesOffset, VertexCount, true, VertexSize},
    {"ambient sounds", SoundsOffset, SoundCount, true, SoundSize},
    {"variables", VariablesOffset, VariableCount, true, VariableSize},
    {"doors", DoorsOffset, DoorCount, false, DoorSize},
    {"static animations", StaticsOffset, StaticCount, false, StaticSize},
    {"tiled objects", TiledObjectsOffset, TiledObjectCount, false, TiledObjectSize},
    {"automap notes", NotesOffset, NoteCount, false, NoteSize},
};

uint32_t CountOf(const CImageBounds& image, const BlockEntry& block)
{
    return block.count16 ? image.U16(block.countField) : image.U32(block.countField);
}

const char* FindDamagedBlock(const CImageBounds& image)
{
    for (const BlockEntry& block : Blocks)
        if (!image.BlockFits(block.offsetField, CountOf(image, block), block.recordSize))
            return block.name;
    // These two blocks have a fixed length and no count, so a zero offset is what marks them as
    // absent.
    for (auto [field, name, length] : {std::tuple{SongBlockOffset, "song block", SongBlockSize},
                                       std::tuple{SecondBlockOffset, "second block", SecondBlockSize}})
        if (image.U32(field) != 0 && !image.Fits(image.U32(field), length))
            return name;
    // The explored block is measured in bytes, and its size plays the part of the count: when it
    // is zero the offset is not looked at.
    if (image.U32(ExploredSize) != 0 && !image.Fits(image.U32(ExploredOffset), image.U32(ExploredSize)))
        return "explored block";
    return nullptr;
}

// The embedded creature files and every object's vertex and item ranges;
// the blocks themselves fit already.
const char* FindDamagedRange(const CImageBounds& image)
{
    for (uint32_t n = 0; n < image.U16(ActorCount); ++n) {
        const uint8_t* pActor = image.At(image.U32(ActorsOffset) + n * ActorSize);
        // A size of zero means that the actor has no embedded file, and its offset is then
        // ignored.
        const uint32_t fileSize = ReadLE32(pActor + ActorFileSize);
        if (fileSize != 0 && !image.Fits(ReadLE32(pActor + ActorFileOffset), fileSize))
            return "creature file";
    }
    const uint32_t vertices = image.U16(VertexCount);
    if (!ListsFit(image, DoorsOffset, image.U32(DoorCount), DoorSize, DoorLists, vertices))
        return "door vertices";
    // ListsFit takes its fields as an array reference, so a kind with a single outline is wrapped
    // in an array of one.
    const VertexListField regionLists[] = {RegionOutline};
    if (!ListsFit(image, RegionsOffset, image.U16(RegionCount), RegionSize, regionLists, vertices))
        return "region vertices";
    const VertexListField containerLists[] = {ContainerOutline};
    if (!ListsFit(image, ContainersOffset, image.U16(ContainerCount), ContainerSize, containerLists, vertices))
        return "container vertices";
    if (!ListsFit(image, TiledObjectsOffset, image.U32(TiledObjectCount), TiledObjectSize, TiledObjectLists,
                  vertices))
        return "tiled object vertices";
    for (uint32_t n = 0; n < image.U16(ContainerCount); ++n) {
        const uint8_t* pContainer = image.At(image.U32(ContainersOffset) + n * ContainerSize);
        // Items are named by record index, not by byte offset. With 5 items, a container starting
        // at 3 with 2 items just fits. Both fields are 32 bits wide, so the sum is made in 64.
        if (uint64_t(ReadLE32(pContainer + ContainerFirstItem)) + ReadLE32(pContainer + ContainerItemCount) >
            image.U16(ItemCount))
            return "container items";
    }
    return nullptr;
}

} // namespace

// Works in three stages, each relying on the one before: the header must be there before its
// fields are read, and the blocks must fit before the records inside them are followed. The name
// returned is a string literal, so the caller has nothing to free.
const char* FindDamagedPart(const uint8_t* pData, uint32_t size)
{
    if (pData == nullptr || size < HeaderSize)
        return "header";
    const CImageBounds image(pData, size);
    if (const char* szBlock = FindDamagedBlock(image))
        return szBlock;
    return FindDamagedRange(image);
}

// ---------------------------------------------------------------------------
// The writer

namespace {

// GetSize counts this many bytes for an object, whereas Write copies the whole of its record
// vector. The two agree only when the record has exactly this length. A type not listed adds no
// record bytes, and Write lays down no record for it.
uint32_t RecordSizeOf(uint8_t objectType)
{
    switch (objectType) {
    case CGameObject::TYPE_STATIC_ANIMATION: return StaticSize;
    case CGameObject::TYPE_AMBIENT_SOUND: return SoundSize;
    case CGameObject::TYPE_SPAWN_POINT: return SpawnPointSize;
    case CGameObject::TYPE_CREATURE: return ActorSize;
    case CGameObject::TYPE_DOOR: return DoorSize;
    case CGameObject::TYPE_TRIGGER_REGION: return RegionSize;
    case CGameObject::TYPE_TILED_OBJECT: return TiledObjectSize;
    case CGameObject::TYPE_CONTAINER: return ContainerSize;
    default: return 0;
    }
}

// The fields of a record that index its vertex lists, in list order.
std::vector<VertexListField> ListFieldsOf(uint8_t objectType)
{
    switch (objectType) {
    case CGameObject::TYPE_DOOR: return {std::begin(DoorLists), std::end(DoorLists)};
    case CGameObject::TYPE_TRIGGER_REGION: return {RegionOutline};
    case CGameObject::TYPE_CONTAINER: return {ContainerOutline};
    case CGameObject::TYPE_TILED_OBJECT: return {std::begin(TiledObjectLists), std::end(TiledObjectLists)};
    default: return {};
    }
}

// The kinds whose vertex lists make up the vertex table, in table order.
constexpr uint8_t VertexOrder[] = {CGameObject::TYPE_CONTAINER, CGameObject::TYPE_DOOR,
                                   CGameObject::TYPE_TRIGGER_REGION, CGameObject::TYPE_TILED_OBJECT};

// The front of the image as it is laid down: a cursor and the header.
class CImageCursor {
public:
    explicit CImageCursor(uint8_t* pOut) : m_out(pOut) {}

    void Put(const void* pBytes, uint64_t length)
    {
        // An empty vector may give a null data pointer, which memcpy does not allow even for a
        // length of zero.
        if (length != 0)
            std::memcpy(m_out + m_at, pBytes, length);
        m_at += length;
    }
    // Leaves the skipped bytes as they are, which is why the output must be zeroed beforehand.
    void Skip(uint64_t length) { m_at += length; }
    uint32_t At() const { return static_cast<uint32_t>(m_at); }
    uint64_t Written() const { return m_at; }
    // Writes at a fixed place in the header and leaves the cursor alone, so fields can be filled
    // in while later blocks are laid down.
    void Header32(uint32_t field, uint32_t value) { WriteLE32(m_out + field, value); }
    void Header16(uint32_t field, uint32_t value) { WriteLE16(m_out + field, static_cast<uint16_t>(value)); }
    // Sets the block's offset and count, when it has records.
    void Block(uint32_t offsetField, uint32_t countField, bool count16, uint32_t count)
    {
        // Both fields then keep the zeros of the cleared output, which FindDamagedBlock accepts as
        // an empty block.
        if (count == 0)
            return;
        // The offset is the cursor's present place, so Block must be called just before the
        // records are put down.
        Header32(offsetField, At());
        if (count16)
            Header16(countField, count);
        else
            Header32(countField, count);
    }

private:
    uint8_t* m_out;
    uint64_t m_at = 0;
};

} // namespace

// Adds up the same parts that Write lays down; a block added to one must be added to the other, or
// the caller's buffer will not match. With no objects and empty vectors the result is 284 + 144 +
// 228 = 656.
uint64_t CAreaImageWriter::GetSize() const
{
    uint64_t size = HeaderSize + SongBlockSize + SecondBlockSize + explored.size() + variables.size() +
                    entrances.size() + notes.size();
    for (const CAreaObjectRecord& object : objects) {
        // Items and creature files are counted for every object, but Write lays items down for
        // containers only and creature files for creatures only. Other kinds must leave them empty
        // for the size to be exact.
        size += RecordSizeOf(object.objectType) + object.items.size() + object.creatureFile.size();
        for (const auto& list : object.vertexLists)
            size += list.size();
    }
    return size;
}

// The cursor only moves forward, and each block's header fields are set as it is reached. Data
// that records point at goes down before those records, because its place or index must be known
// first. The parts themselves stay unchanged: records are rewritten in copies.
uint64_t CAreaImageWriter::Write(uint8_t* pOut) const
{
    CImageCursor image(pOut);
    image.Put("AREAV1.0", 8);
    image.Put(header, sizeof header);
    // The cursor stands at 8 + 76 = 84 here, so 200 bytes are passed over and the song block
    // begins at 284.
    image.Skip(HeaderSize - image.At());   // the block table, filled below
    // This value and the script name lie inside the skipped part of the header, so they are
    // written by position.
    image.Header32(KeptValue, keptValue);
    std::memcpy(pOut + AreaScriptName, areaScript, sizeof areaScript);

    image.Header32(SongBlockOffset, image.At());
    image.Put(songs, sizeof songs);
    image.Header32(SecondBlockOffset, image.At());
    image.Put(secondBlock, sizeof secondBlock);
    if (!explored.empty()) {
        image.Header32(ExploredOffset, image.At());
        image.Header32(ExploredSize, static_cast<uint32_t>(explored.size()));
        image.Put(explored.data(), explored.size());
    }

    // Counts in a first pass, because the header entry needs the count and must be made while the
    // cursor is still at the block's start. Records keep the order they have in objects.
    auto putRecords = [&](uint8_t type, uint32_t offsetField, uint32_t countField, bool count16) {
        uint32_t count = 0;
        for (const CAreaObjectRecord& object : objects)
            count += object.objectType == type ? 1 : 0;
        image.Block(offsetField, countField, count16, count);
        for (const CAreaObjectRecord& object : objects)
            if (object.objectType == type)
                image.Put(object.record.data(), object.record.size());
    };
    putRecords(CGameObject::TYPE_STATIC_ANIMATION, StaticsOffset, StaticCount, false);
    putRecords(CGameObject::TYPE_AMBIENT_SOUND, SoundsOffset, SoundCount, true);
    putRecords(CGameObject::TYPE_SPAWN_POINT, SpawnPointsOffset, SpawnPointCount, false);

    // Actors: the creature files first, each record pointing at its own.
    std::vector<CAreaObjectRecord> actors;
    for (const CAreaObjectRecord& object : objects) {
        if (object.objectType != CGameObject::TYPE_CREATURE)
            continue;
        actors.push_back(object);
        // If the files start at 656 and are 1000 and 500 bytes long, the records get offsets 656
        // and 1656 and the actor block begins at 2156. An actor without a file gets size 0, so its
        // offset is not used by the check.
        WriteLE32(actors.back().record.data() + ActorFileOffset, image.At());
        WriteLE32(actors.back().record.data() + ActorFileSize, static_cast<uint32_t>(object.creatureFile.size()));
        image.Put(object.creatureFile.data(), object.creatureFile.size());
    }
    image.Block(ActorsOffset, ActorCount, true, static_cast<uint32_t>(actors.size()));
    for (const CAreaObjectRecord& actor : actors)
        image.Put(actor.record.data(), actor.record.size());

    // The vertex table; each record's index fields are rewritten to it.
    std::vector<CAreaObjectRecord> indexed(objects);
    uint32_t vertexCount = 0;
    for (const CAreaObjectRecord& object : objects)
        for (const auto& list : object.vertexLists)
            vertexCount += static_cast<uint32_t>(list.size() / VertexSize);
    image.Block(VerticesOffset, VertexCount, true, vertexCount & 0xFFFF);
    // Counts vertices already laid down. A container with 4 vertices gets index 0; a door after it
    // with lists of 4, 4, 2 and 0 gets 4, 8, 12 and 14.
    uint32_t running = 0;
    for (uint8_t type : VertexOrder) {
        for (CAreaObjectRecord& object : indexed) {
            if (object.objectType != type)
                continue;
            const std::vector<VertexListField> fields = ListFieldsOf(type);
            // Stops at the shorter of the two, so index fields without a matching list keep what
            // the object put there.
            for (size_t n = 0; n < fields.size() && n < object.vertexLists.size(); ++n) {
                // Only the first index is rewritten. The count in the record stays as the object
                // wrote it and must already match the length of the list.
                WriteLE32(object.record.data() + fields[n].first, running);
                image.Put(object.vertexLists[n].data(), object.vertexLists[n].size());
                running += static_cast<uint32_t>(object.vertexLists[n].size() / VertexSize);
            }
        }
    }

    // Does the work of putRecords on the rewritten copies, so it may be called for a kind only
    // after all of that kind's index fields are set.
    auto putIndexed = [&](uint8_t type, uint32_t offsetField, uint32_t countField, bool count16) {
        uint32_t count = 0;
        for (const CAreaObjectRecord& object : indexed)
            count += object.objectType == type ? 1 : 0;
        image.Block(offsetField, countField, count16, count);
        for (const CAreaObjectRecord& object : indexed)
            if (object.objectType == type)
                image.Put(object.record.data(), object.record.size());
    };
    putIndexed(CGameObject::TYPE_DOOR, DoorsOffset, DoorCount, false);
    putIndexed(CGameObject::TYPE_TRIGGER_REGION, RegionsOffset, RegionCount, true);
    putIndexed(CGameObject::TYPE_TILED_OBJECT, TiledObjectsOffset, TiledObjectCount, false);

    // The item table; each container's record points at its first item.
    uint32_t itemCount = 0;
    for (const CAreaObjectRecord& object : indexed)
        itemCount += static_cast<uint32_t>(object.items.size() / ItemSize);
    // The block entry comes before the loop that puts the items, while the cursor is at the first
    // one. The total covers all objects, so only containers may carry items.
    image.Block(ItemsOffset, ItemCount, true, itemCount);
    uint32_t firstItem = 0;
    for (CAreaObjectRecord& object : indexed) {
        if (object.objectType != CGameObject::TYPE_CONTAINER)
            continue;
        // Containers with 3, 0 and 2 items get first indexes 0, 3 and 3; the empty one shares its
        // index with the next.
        WriteLE32(object.record.data() + ContainerFirstItem, firstItem);
        WriteLE32(object.record.data() + ContainerItemCount, static_cast<uint32_t>(object.items.size() / ItemSize));
        image.Put(object.items.data(), object.items.size());
        firstItem += static_cast<uint32_t>(object.items.size() / ItemSize);
    }
    // Containers come after the other indexed kinds because their records need the item indexes as
    // well as the vertex indexes.
    putIndexed(CGameObject::TYPE_CONTAINER, ContainersOffset, ContainerCount, true);

    // These last three blocks arrive as ready records, and their counts come from the byte length,
    // so each vector must hold whole records. An empty one sets no header fields and lays down
    // nothing.
    image.Block(VariablesOffset, VariableCount, true, static_cast<uint32_t>(variables.size() / VariableSize));
    image.Put(variables.data(), variables.size());
    image.Block(EntrancesOffset, EntranceCount, false, static_cast<uint32_t>(entrances.size() / EntranceSize));
    image.Put(entrances.data(), entrances.size());
    image.Block(NotesOffset, NoteCount, false, static_cast<uint32_t>(notes.size() / NoteSize));
    image.Put(notes.data(), notes.size());
    return image.Written();
}

} // namespace areafile
