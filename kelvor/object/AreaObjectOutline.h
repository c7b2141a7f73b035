// What the area objects share in reading and writing their area-file
// records: vertex lists read from and written to the file's shared vertex
// table, the reduction of an outline to the vertices that are not on a
// straight line through their neighbours, the inclusive bounding boxes of
// the file, the copy of the record fields an object keeps, and the entry of
// an object's script name in its area's name table.
#pragma once

#include "mfc/Afx.h"
#include "video/DkVidPoly.h"
#include "win32/Win32.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class CGameArea;
class CGameObject;

namespace areafile {
struct VertexListField;
}

namespace areaobject {

// count vertices (u16 x, u16 y) from index first of a table of tableCount
// vertices; the list must lie inside the table (an assertion).
std::vector<POINT> ReadVertexList(const uint8_t* pTable, uint32_t tableCount, uint32_t first, uint32_t count);
// The vertex list a record names by its first-index and count fields.
std::vector<POINT> ReadRecordVertexList(const uint8_t* pRecord, const areafile::VertexListField& field,
                                        const uint8_t* pTable, uint32_t tableCount);
// The list as 4-byte vertices.
std::vector<uint8_t> WriteVertexList(const std::vector<POINT>& list);

// Drops, walking the outline, the middle one of three consecutive kept
// vertices that share x, share y, or have equal slopes ((dy x 1000) / dx in
// integer division, compared only when neither dx is 0).
void ReduceOutline(std::vector<POINT>& outline);

// Doors, containers and regions draw their outline one drawing cell of the
// viewport (160 by 160 pixels) at a time. A box of at most 160 by 160 is one
// piece, the box itself; a larger one is cut into columns and rows of 160
// pixels starting at its top-left corner (width / 160 + 1 columns, so a
// width of exactly 320 gives a last column of no width).
constexpr int32_t BoxPieceSize = 160;
std::vector<RECT> SplitBoundingBox(const RECT& box);
// The outline as the polygon fill takes it.
std::vector<CPolygonVertex> BuildVertexArray(const std::vector<POINT>& outline);
// Fills the outline polygon in a colour (tinting what lies under it), piece
// by piece for the pieces that meet the area's view, into surface target of
// the view. The render pass calls it.
void DrawOutlinePieces(CGameArea* pArea, int32_t target, const std::vector<RECT>& pieces,
                       const std::vector<CPolygonVertex>& vertices, COLORREF colour);

// A file box (left, top, right, bottom; right and bottom inclusive) read as
// a rectangle whose right and bottom are one past; and written back.
RECT ReadBox(const uint8_t* pField);
void WriteBox(uint8_t* pField, const RECT& box);

// A byte range of a record that the object keeps and writes back.
struct FieldRange {
    uint32_t offset;
    uint32_t width;
};
// Copies the ranges from one record into another.
void CopyRanges(uint8_t* pTo, const uint8_t* pFrom, std::initializer_list<FieldRange> ranges);

// Enters an object's script name (32 bytes) and id into the area's name table.
void EnterName(CGameArea* pArea, const char* szScriptName, int32_t id);

// Registers a new object (null for none) with the object registry and
// answers it; an object the registry refuses is deleted and null answered.
CGameObject* Register(CGameObject* pObject);

} // namespace areaobject
