/*
 * Turns area-file records into the forms that area objects hold and draw, and back again. A vertex
 * list becomes a POINT outline, which can be thinned, packed into polygon vertices and filled over
 * the pieces of its bounding box. Boxes and vertices are 16-bit in the file and wider in memory,
 * so the writers keep only the low 16 bits. Registration gives an object the id under which its
 * script name can then be entered in the area.
 */
#include "object/AreaObjectOutline.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "object/CGameObject.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::WriteLE16;

namespace areaobject {

std::vector<POINT> ReadVertexList(const uint8_t* pTable, uint32_t tableCount, uint32_t first, uint32_t count)
{
    // The sum is taken in 64 bits because a 32-bit one could wrap: first 0xFFFFFFFF with count 2
    // would give 1 and pass.
    DK_ASSERT(uint64_t(first) + count <= tableCount);
    std::vector<POINT> list;
    if (uint64_t(first) + count > tableCount || pTable == nullptr)
        return list;
    list.reserve(count);
    for (uint32_t n = 0; n < count; ++n) {
        const uint8_t* pVertex = pTable + 4 * (uint64_t(first) + n);
        list.push_back(POINT{ReadLE16(pVertex), ReadLE16(pVertex + 2)});
    }
    return list;
}

std::vector<POINT> ReadRecordVertexList(const uint8_t* pRecord, const areafile::VertexListField& field,
                                        const uint8_t* pTable, uint32_t tableCount)
{
    return ReadVertexList(pTable, tableCount, platform::ReadLE32(pRecord + field.first),
                          ReadLE16(pRecord + field.count));
}

std::vector<uint8_t> WriteVertexList(const std::vector<POINT>& list)
{
    std::vector<uint8_t> bytes(4 * list.size());
    for (size_t n = 0; n < list.size(); ++n) {
        WriteLE16(&bytes[4 * n], static_cast<uint16_t>(list[n].x));
        WriteLE16(&bytes[4 * n + 2], static_cast<uint16_t>(list[n].y));
    }
    return bytes;
}

namespace {

bool OnOneLine(const POINT& a, const POINT& b, const POINT& c)
{
    if (a.x == b.x && b.x == c.x)
        return true;
    if (a.y == b.y && b.y == c.y)
        return true;
    const int32_t dx1 = b.x - a.x;
    const int32_t dx2 = c.x - b.x;
    // A repeated vertex or a vertical step beside a sloped one counts as no line; leaving here
    // also keeps the divisions below from dividing by 0.
    if (dx1 == 0 || dx2 == 0)
        return false;
    // Slopes are compared in truncated thousandths: steps of (3, 1) and (6, 2) both give 333. Very
    // flat bends are lost too, as (1500, 1) and (1500, -1) both give 0.
    return (b.y - a.y) * 1000 / dx1 == (c.y - b.y) * 1000 / dx2;
}

} // namespace

void ReduceOutline(std::vector<POINT>& outline)
{
    std::vector<POINT> kept;
    kept.reserve(outline.size());
    for (const POINT& vertex : outline) {
        // The test uses the last two kept vertices, so a long run shrinks step by step: x = 0, 1,
        // 2, 3 on one row leaves 0 and 3. The first and last vertices stay, as the closing edge is
        // not tested.
        if (kept.size() >= 2 && OnOneLine(kept[kept.size() - 2], kept.back(), vertex))
            kept.pop_back();
        kept.push_back(vertex);
    }
    outline.swap(kept);
}

std::vector<RECT> SplitBoundingBox(const RECT& box)
{
    const int32_t width = box.right - box.left;
    const int32_t height = box.bottom - box.top;
    if (width <= BoxPieceSize && height <= BoxPieceSize)
        return {box};
    // A width of 400 gives 400 / 160 + 1 = 3 columns, 160, 160 and 80 wide; the std::min below
    // cuts the last one at the box edge.
    const int32_t columns = width > BoxPieceSize ? width / BoxPieceSize + 1 : 1;
    const int32_t rows = height > BoxPieceSize ? height / BoxPieceSize + 1 : 1;
    std::vector<RECT> pieces;
    pieces.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
            const int32_t left = box.left + BoxPieceSize * column;
            const int32_t top = box.top + BoxPieceSize * row;
            pieces.push_back(RECT{left, top, left + std::min(BoxPieceSize, box.right - left),
                                  top + std::min(BoxPieceSize, box.bottom - top)});
        }
    return pieces;
}

std::vector<CPolygonVertex> BuildVertexArray(const std::vector<POINT>& outline)
{
    std::vector<CPolygonVertex> vertices;
    vertices.reserve(outline.size());
    for (const POINT& point : outline)
        vertices.push_back(CPolygonVertex{static_cast<uint16_t>(point.x), static_cast<uint16_t>(point.y)});
    return vertices;
}

// Each piece that meets the view is copied from the view into the scratch
// surface, filled there and copied back: the polygon filler works on one
// locked rectangle at a time. An outline of fewer than three vertices
// encloses nothing and is not filled.
void DrawOutlinePieces(CGameArea* pArea, int32_t target, const std::vector<RECT>& pieces,
                       const std::vector<CPolygonVertex>& vertices, COLORREF colour)
{
    DK_ASSERT(pArea != nullptr);
    if (pArea == nullptr || vertices.size() < 3)
        return;
    CVantorix& view = pArea->viewport;
    const RECT visible = view.GetWorldViewRect();
    CScreenPolygon polygon;
    polygon.SetVertices(vertices.data(), static_cast<int>(vertices.size()));
    for (const RECT& piece : pieces) {
        const RECT part = {std::max(piece.left, visible.left), std::max(piece.top, visible.top),
                           std::min(piece.right, visible.right), std::min(piece.bottom, visible.bottom)};
        // Also skips the pieces without width or height that SplitBoundingBox can produce.
        if (part.left >= part.right || part.top >= part.bottom)
            continue;
        const RECT local = {0, 0, part.right - part.left, part.bottom - part.top};
        const POINT at = {part.left, part.top};
        // The view must be copied before the lock, because the fill tints the pixels already
        // there. When the copy fails, no lock is attempted.
        if (!view.DrawCell(local, 1, target, at, POINT{0, 0}) || !view.LockBackBuffer(local))
            continue;
        polygon.Fill(view.surfaceDesc.lpSurface, view.surfaceDesc.lPitch, part, colour, PolygonFillTint, at);
        // The scratch surface has to be unlocked before it can be drawn back into the target.
        if (view.UnlockBackBuffer(nullptr, POINT{0, 0}))
            view.DrawSurface(target, local, at.x, at.y, 0, 0, 0);
    }
}

RECT ReadBox(const uint8_t* pField)
{
    // An inclusive right of 99 becomes 100, so right - left is the true width; WriteBox takes the
    // 1 off again.
    return RECT{ReadLE16(pField), ReadLE16(pField + 2), ReadLE16(pField + 4) + 1, ReadLE16(pField + 6) + 1};
}

void WriteBox(uint8_t* pField, const RECT& box)
{
    WriteLE16(pField, static_cast<uint16_t>(box.left));
    WriteLE16(pField + 2, static_cast<uint16_t>(box.top));
    WriteLE16(pField + 4, static_cast<uint16_t>(box.right - 1));
    WriteLE16(pField + 6, static_cast<uint16_t>(box.bottom - 1));
}

void CopyRanges(uint8_t* pTo, const uint8_t* pFrom, std::initializer_list<FieldRange> ranges)
{
    // Each range sits at the same offset in both records, and nothing here checks it against their
    // size.
    for (const FieldRange& range : ranges)
        std::memcpy(pTo + range.offset, pFrom + range.offset, range.width);
}

void EnterName(CGameArea* pArea, const char* szScriptName, int32_t id)
{
    if (pArea == nullptr)
        return;
    // The extra zero byte ends a name that fills its whole field. The copy has a fixed length, so
    // the source must have NameLength readable bytes.
    char name[CGameVariable::NameLength + 1] = {};
    std::memcpy(name, szScriptName, CGameVariable::NameLength);
    CGameVariable entry;
    entry.SetName(name);
    entry.m_intValue = id;
    pArea->nameTable.AddVariable(entry);
}

CGameObject* Register(CGameObject* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    int32_t nId = -1;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->Add(&nId, pObject, INFINITE) != CGameObjectRegistry::kDone) {
        delete pObject;
        return nullptr;
    }
    // The id is known only once Add has succeeded, so whatever needs it, such as EnterName, must
    // come after this.
    pObject->m_id = nId;
    return pObject;
}

} // namespace areaobject
