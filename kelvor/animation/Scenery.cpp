// The area scenery animation types: the head with the moving arm, the very
// large tiled picture with its shadow, and the gears. Each belongs to one
// area, stands at fixed coordinates and answers sequence requests from a
// short filter. The tick operations run on the game tick (the head's sparks
// are made there); Render runs on the drawing thread.
#include "animation/ObjAnimation.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "gamescreens/VtxScreenJournal.h"

#include "crt/Crt.h"

namespace scenery {

// Drawing flags.
constexpr DWORD kTranslucent = 0x2;
constexpr DWORD kTintApplied = 0x10000;
constexpr DWORD kTintWanted = 0x20000;
// The viewport's cell step starts from what is on screen.
constexpr DWORD kStartFromScreen = 1;
// The scenery's own copy-back flag of the viewport's surface step.
constexpr DWORD kSceneryCopyBack = 1;

// Bestiary entries the head and the large picture make known.
constexpr int32_t kHeadBeast = 66;
constexpr int32_t kLargeBeast = 67;

// The head's cells (one sheet for the head, one with two cycles for the arm).
constexpr const char* kHeadSheet = "HDSHEAD";
constexpr const char* kArmSheet = "HDSARM";
constexpr const char* kArmSounds[3] = {"AM_0501a", "AM_0501b", "AM_0501c"};
// The head's slow pace, taken one tick in eight.
constexpr uint8_t kSlowHeadMask = 100;

// A fresh non-negative value of the run-time library's generator.
int32_t R()
{
    return crt::rand();
}

// The cell image counts its frame index on past the cycle's end and its
// IsLastFrame compares that index as it stands, so a looping image is
// wrapped here: from the last frame back to frame 0.
void StepLooping(CCellImage& cell)
{
    if (cell.IsLastFrame(FALSE))
        cell.SetFrame(0);
    else
        cell.NextFrame();
}

CGameArea* LoadedArea(const char* szName)
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetLoadedArea(szName) : nullptr;
}

void MarkBeastKnown(int32_t nEntry)
{
    if (g_pKelvorDravek != nullptr && g_pKelvorDravek->m_pScreenJournal != nullptr)
        g_pKelvorDravek->m_pScreenJournal->SetBeastKnown(nEntry);
}

// Places a visual in the back list of an area (the current one when none
// is given); its object id, or -1 when it could not be placed (it has
// deleted itself then).
int32_t PlaceVisual(CSpellVisualCellVariant* pVisual, CGameArea* pArea, const POINT& ptAt)
{
    if (pArea == nullptr)
        pArea = VisibleArea();
    if (!pVisual->PlaceInArea(pArea, ptAt, 0, CGameObject::LIST_BACK, CResourceName(), 3, 0, 1))
        return -1;
    return pVisual->m_id;
}

// The visual the id still names, shared for the caller; null (and the id
// cleared) when the area has ended it.
CSpellVisualCellVariant* ShareVisual(int32_t& nId)
{
    if (nId == -1 || g_pObjectRegistry == nullptr)
        return nullptr;
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone) {
        nId = -1;
        return nullptr;
    }
    auto* pVisual = dynamic_cast<CSpellVisualCellVariant*>(pObject);
    if (pVisual == nullptr) {
        g_pObjectRegistry->ReleaseShareFast(nId);
        nId = -1;
    }
    return pVisual;
}

// One sheet at its own point through the viewport's steps.
void DrawSheet(CVantorix* pViewport, int32_t nSurface, const RECT& rFrame, CCellImage& cell, const POINT& ptAt,
               DWORD dwFlags, int32_t nLevel)
{
    POINT c{};
    cell.GetFrameCenter(c, FALSE);
    pViewport->DrawCell(rFrame, kStartFromScreen, nSurface, ptAt, c);
    if (!pViewport->LockBackBuffer(rFrame))
        return;
    pViewport->RenderIntoBackBuffer(&cell, c.x, c.y, dwFlags, nLevel);
    pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
    pViewport->DrawSurface(nSurface, rFrame, ptAt.x, ptAt.y, c.x, c.y, kSceneryCopyBack);
}

} // namespace scenery

// ---------------------------------------------------------------------------
// The head

CGameAnimationTypeHeadScenery::CGameAnimationTypeHeadScenery(uint16_t /*nAnimationId*/, const uint8_t* /*pColors*/,
                                                             uint16_t /*nFacing*/)
{
    m_area = scenery::LoadedArea("AR0501");
    m_armSound.m_pitchVariance = 5;
    m_armSound.SetFireAndForget(TRUE);
    m_animationId = 0x3000;
    m_baseMoveScale = 0.0;

    auto* pFirst = new CSpellVisualCellVariant(CResourceName("STFLAME"), 1, 0x40, 0, 0x80, 2);
    m_flameIds[0] = scenery::PlaceVisual(pFirst, m_area, POINT{785, 725});
    auto* pSecond = new CSpellVisualCellVariant(CResourceName("STFLAME"), 1, 0x40, 0, 0x80, 2);
    pSecond->GetCellImage()->SetFrame(static_cast<int16_t>(scenery::R() % 8 + 1));
    m_flameIds[1] = scenery::PlaceVisual(pSecond, m_area, POINT{998, 535});

    m_headCell.SetResource(CResourceName(scenery::kHeadSheet));
    m_armCell.SetResource(CResourceName(scenery::kArmSheet));
    m_armLowerCell.SetResource(CResourceName(scenery::kArmSheet));
    m_armLowerCell.SetSequence(1);

    SIZE head{};
    m_headCell.GetFrameSize(head, FALSE);
    SIZE arm{};
    m_armCell.GetFrameSize(arm, FALSE);
    m_cellPositions[0] = POINT{864 - head.cx / 2, 560 - head.cy / 2};
    m_cellPositions[1] = POINT{729, 568};
    m_cellPositions[2] = POINT{729, 568 + arm.cy};

    m_headRateMask = 1;
    m_armCountdown = static_cast<uint8_t>(scenery::R() % 28 + 3);
    m_armMoving = 0;
}

// The flames the area has not ended yet are ended here.
CGameAnimationTypeHeadScenery::~CGameAnimationTypeHeadScenery()
{
    for (int32_t& nId : m_flameIds) {
        if (CSpellVisualCellVariant* pFlame = scenery::ShareVisual(nId)) {
            g_pObjectRegistry->ReleaseShareFast(nId);
            pFlame->RemoveAndDelete();
        }
        nId = -1;
    }
}

void CGameAnimationTypeHeadScenery::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    SIZE size{};
    m_headCell.GetFrameSize(size, FALSE);
    m_headCell.GetFrameCenter(ptCentre, FALSE);
    rFrame = RECT{0, 0, size.cx, size.cy};
}

// A fixed box around the whole scenery, whatever the frame.
void CGameAnimationTypeHeadScenery::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                       const POINT& /*ptCentre*/, int32_t /*nVerticalOffset*/,
                                                       int32_t /*nWidth*/, int32_t /*nHeight*/)
{
    rFrame = RECT{ptPosition.x - 145, ptPosition.y - 75, ptPosition.x + 75, ptPosition.y + 460};
}

void CGameAnimationTypeHeadScenery::NextFrame()
{
    const DWORD nTick = g_pDravek != nullptr ? g_pDravek->m_tickCount.load() : 0;
    if ((nTick & m_headRateMask) == 0)
        scenery::StepLooping(m_headCell);

    if (--m_armCountdown == 0) {
        m_armSound.SetResRef(CResourceName(scenery::kArmSounds[scenery::R() % 3]));
        m_armSound.Play(FALSE);
        m_armMoving = 1;
    }
    if (m_armMoving == 1) {
        scenery::StepLooping(m_armCell);
        scenery::StepLooping(m_armLowerCell);
        if (m_armCell.IsLastFrame(FALSE)) {
            m_armCountdown = static_cast<uint8_t>(scenery::R() % 28 + 3);
            m_armMoving = 0;
        }
    }
    if (scenery::R() % 8 == 0)
        m_headRateMask = scenery::kSlowHeadMask;
    const int16_t nArmFrame = m_armCell.GetFrame();
    if (nArmFrame == 8 || nArmFrame == 9)
        ThrowSparks();
}

// Sparks fly only into the head's own area; without it none are made.
void CGameAnimationTypeHeadScenery::ThrowSparks()
{
    if (m_area == nullptr)
        return;
    const int32_t nSparks = scenery::R() % 4;
    for (int32_t i = 0; i < nSparks; ++i) {
        const int32_t nLifetime = scenery::R() % 5001 + 5000;
        auto* pSpark = new CGameSparkleCells(CResourceName("DMGSPARK"), 4, 25, nLifetime, 1, 0);
        const int32_t nTargetX = scenery::R() % 2001 - 1000;
        const int32_t nTargetY = scenery::R() % 2001 - 1000;
        pSpark->SetTarget(nTargetX, nTargetY);
        pSpark->SetFallBase(scenery::R() % 51 + 50);
        const int32_t x = scenery::R() % 101 + 800;
        const int32_t y = scenery::R() % 101 + 800;
        const int32_t z = scenery::R() % 51 + 50;
        const uint8_t nList = static_cast<uint8_t>(scenery::R() % 3);
        pSpark->AddToArea(m_area, POINT{x, y}, z, nList);
    }
    m_headRateMask = static_cast<uint8_t>(scenery::R() % 3);
}

// The sheets stand at their own points; the position arguments are not used.
void CGameAnimationTypeHeadScenery::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                           const RECT& rFrame, const POINT& /*ptPosition*/,
                                           const POINT& /*ptCentre*/, DWORD dwFlags, COLORREF rgbTint,
                                           const RECT& /*rScreen*/, uint8_t /*nPolygon*/, BOOL /*bOutline*/,
                                           int32_t /*nVerticalOffset*/, uint8_t nTranslucent)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    if (pViewport == nullptr)
        return;
    m_headCell.m_imageState.SetTintColor(rgbTint);
    m_armCell.m_imageState.SetTintColor(rgbTint);
    CCellImage* cells[CELLS] = {&m_headCell, &m_armCell, &m_armLowerCell};
    for (int32_t i = 0; i < CELLS; ++i)
        scenery::DrawSheet(pViewport, nSurface, rFrame, *cells[i], m_cellPositions[i], dwFlags, nTranslucent);
    scenery::MarkBeastKnown(scenery::kHeadBeast);
}

// ---------------------------------------------------------------------------
// The large picture

// Without a current area the picture is still built, so that the drawing
// and the tick have a cell; only the shadow needs the area.
CGameAnimationTypeLargeScenery::CGameAnimationTypeLargeScenery(uint16_t /*nAnimationId*/,
                                                               const uint8_t* /*pColors*/, uint16_t /*nFacing*/)
{
    m_area = VisibleArea();
    m_animationId = 0xF000;
    m_baseMoveScale = 0.0;
    m_mainCell = new CCellImage(CResourceName("POSMAIN"));
    m_mainCell->SetSequence(0);
    m_mainCell->SetFrame(0);
    if (m_area == nullptr)
        return;

    auto* pShadow = new CSpellVisualCellVariant(CResourceName("POSSHAD"), 0, 1, 0, 0x80, 2);
    // Only this class moves the shadow's frames.
    pShadow->animating = 0;
    pShadow->m_updateMask = 255;
    // Letters compare without case.
    const BOOL bHome = m_area->resourceName == "AR1001";
    m_shadowId = scenery::PlaceVisual(pShadow, m_area, bHome ? POINT{960, 1030} : POINT{3015, 820});
}

CGameAnimationTypeLargeScenery::~CGameAnimationTypeLargeScenery()
{
    delete m_mainCell;
}

void CGameAnimationTypeLargeScenery::GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t /*nHeight*/)
{
    SIZE size{};
    m_mainCell->GetFrameSize(size, FALSE);
    m_mainCell->GetFrameCenter(ptCentre, FALSE);
    rFrame = RECT{0, 0, size.cx, size.cy};
}

void CGameAnimationTypeLargeScenery::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                        const POINT& ptCentre, int32_t /*nVerticalOffset*/,
                                                        int32_t nWidth, int32_t nHeight)
{
    rFrame.left = ptPosition.x - ptCentre.x;
    rFrame.top = ptPosition.y - ptCentre.y;
    rFrame.right = rFrame.left + nWidth;
    rFrame.bottom = rFrame.top + nHeight;
}

// The shadow shows the picture's frame; a shadow its area has ended is
// forgotten.
void CGameAnimationTypeLargeScenery::NextFrame()
{
    scenery::StepLooping(*m_mainCell);
    if (CSpellVisualCellVariant* pShadow = scenery::ShareVisual(m_shadowId)) {
        pShadow->GetCellImage()->SetFrame(m_mainCell->GetFrame());
        g_pObjectRegistry->ReleaseShareFast(m_shadowId);
    }
}

int16_t CGameAnimationTypeLargeScenery::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    switch (nCode) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 20:
    case 21:
    case 22:
        return 8;
    default:
        return nCode;
    }
}

// Tiles of equal size, at most 160 by 160, row by row; integer division may
// leave the frame's last columns or rows out.
void CGameAnimationTypeLargeScenery::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                            const RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre,
                                            DWORD dwFlags, COLORREF rgbTint, const RECT& /*rScreen*/,
                                            uint8_t /*nPolygon*/, BOOL /*bOutline*/, int32_t /*nVerticalOffset*/,
                                            uint8_t nTranslucent)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    if (pViewport == nullptr)
        return;
    const LONG w = rFrame.right;
    const LONG h = rFrame.bottom;
    if (w <= 0 || h <= 0)
        return;
    const LONG nColumns = (w - 1) / TILE_LIMIT + 1;
    const LONG nRows = (h - 1) / TILE_LIMIT + 1;
    const LONG nTileWidth = w / nColumns;
    const LONG nTileHeight = h / nRows;
    const RECT rTile = {0, 0, nTileWidth, nTileHeight};

    if (dwFlags & scenery::kTintWanted) {
        dwFlags |= scenery::kTintApplied;
        m_mainCell->m_imageState.SetTintColor(rgbTint);
    }
    if (nTranslucent != 0)
        dwFlags |= scenery::kTranslucent;

    CBamResource* pResource = m_mainCell->GetResourceObject();
    if (pResource != nullptr)
        pResource->Demand();
    m_mainCell->PreparePalette(dwFlags);

    POINT ptAt = ptPosition;
    for (LONG nRow = 0; nRow < nRows; ++nRow) {
        for (LONG nColumn = 0; nColumn < nColumns; ++nColumn) {
            const LONG dx = ptAt.x - ptPosition.x;
            const LONG dy = ptAt.y - ptPosition.y;
            const RECT rSource = {dx, dy, dx + nTileWidth, dy + nTileHeight};
            pViewport->DrawCell(rTile, scenery::kStartFromScreen, nSurface, ptAt, ptCentre);
            pViewport->LockBackBuffer(rTile);
            OBJANIMATION_ASSERT(pViewport->surfaceDesc.lpSurface != nullptr);
            if (pViewport->surfaceDesc.lpSurface != nullptr) {
                m_mainCell->RenderToBuffer(pViewport->surfaceDesc.lpSurface, pViewport->surfaceDesc.lPitch,
                                           ptCentre.x, ptCentre.y, rSource, TRUE, dwFlags, nTranslucent);
                pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
                pViewport->DrawSurface(nSurface, rTile, ptAt.x, ptAt.y, ptCentre.x, ptCentre.y, 0);
            }
            ptAt.x += nTileWidth;
        }
        ptAt.x = ptPosition.x;
        ptAt.y += nTileHeight;
    }

    if (pResource != nullptr)
        pResource->Release();
    scenery::MarkBeastKnown(scenery::kLargeBeast);
}

// ---------------------------------------------------------------------------
// The gears

CGameAnimationTypeGearScenery::CGameAnimationTypeGearScenery(uint16_t /*nAnimationId*/, const uint8_t* /*pColors*/,
                                                             uint16_t /*nFacing*/)
{
    m_area = scenery::LoadedArea("AR0502");
    m_animationId = 0x2000;
    m_baseMoveScale = 0.0;
    m_ellipseRect = RECT{-4, -3, 4, 3};

    m_gearSound.SetResRef(CResourceName("AR_0502A"));
    m_gearSound.SetFireAndForget(FALSE);
    m_gearSound.SetLooping(1);
    m_gearSound.SetChannel(16, m_area);
    m_gearSound.SetRange(1800);

    m_gearCells[0].SetResource(CResourceName("GEARS1"));
    m_gearCells[1].SetResource(CResourceName("GEARS2"));
    SIZE s[GEAR_CELLS] = {};
    for (int32_t k = 0; k < GEAR_CELLS; ++k) {
        m_gearCells[k].SetSequence(0);
        m_gearCells[k].SetFrame(0);
        m_gearCells[k].GetFrameSize(s[k], FALSE);
    }
    // The first gear is a 2 by 2 grid, the second a 3 by 2 grid.
    const LONG w1 = static_cast<int16_t>(s[0].cx), h1 = static_cast<int16_t>(s[0].cy);
    const LONG w2 = static_cast<int16_t>(s[1].cx), h2 = static_cast<int16_t>(s[1].cy);
    const POINT first[TILES] = {{-344, -319}, {-344 + w1, -319}, {-344, -319 + h1}, {-344 + w1, -319 + h1},
                                {0, 0},       {0, 0}};
    const POINT second[TILES] = {{-105, -232},          {-105 + w2, -232},      {-105 + 2 * w2, -232},
                                 {-105, -232 + h2},     {-105 + w2, -232 + h2}, {-105 + 2 * w2, -232 + h2}};
    for (int32_t j = 0; j < TILES; ++j) {
        m_tileOffsets[0][j] = first[j];
        m_tileOffsets[1][j] = second[j];
    }
}

void CGameAnimationTypeGearScenery::CalculateFrameRect(RECT& rFrame, const POINT& ptPosition,
                                                       const POINT& /*ptCentre*/, int32_t /*nVerticalOffset*/,
                                                       int32_t /*nWidth*/, int32_t /*nHeight*/)
{
    rFrame = RECT{ptPosition.x - 350, ptPosition.y - 320, ptPosition.x + 250, ptPosition.y + 70};
}

void CGameAnimationTypeGearScenery::NextFrame()
{
    for (CCellImage& cell : m_gearCells)
        cell.NextFrame();
}

// Code 10 switches the gears' sound on, 6 off.
int16_t CGameAnimationTypeGearScenery::SetSequence(int16_t nCode, int32_t /*nObjectId*/)
{
    switch (nCode) {
    case 6:
        m_gearSound.Stop();
        return 6;
    case 10:
        if (!m_gearSound.IsPlaying())
            m_gearSound.PlayAt(1632, 1381, 0, FALSE);
        return 8;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
        return 8;
    default:
        return nCode;
    }
}

// Each cycle of a gear is one tile of its grid; all share the cell's frame
// index. A tile's centre and size are read before its cycle is chosen, so
// they are those of the cycle drawn before it.
void CGameAnimationTypeGearScenery::Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface,
                                           const RECT& /*rFrame*/, const POINT& ptPosition,
                                           const POINT& /*ptCentre*/, DWORD dwFlags, COLORREF rgbTint,
                                           const RECT& /*rScreen*/, uint8_t /*nPolygon*/, BOOL /*bOutline*/,
                                           int32_t nVerticalOffset, uint8_t /*nTranslucent*/)
{
    OBJANIMATION_ASSERT(pViewport != nullptr);
    OBJANIMATION_ASSERT(pTarget != nullptr);
    if (pViewport == nullptr)
        return;
    const POINT base = {ptPosition.x, ptPosition.y + nVerticalOffset};
    for (int32_t k = 0; k < GEAR_CELLS; ++k) {
        CCellImage& cell = m_gearCells[k];
        const int32_t nCycles = cell.GetSequenceCount();
        for (int32_t j = 0; j < nCycles && j < TILES; ++j) {
            POINT c{};
            SIZE s{};
            cell.GetFrameCenter(c, FALSE);
            cell.GetFrameSize(s, FALSE);
            const RECT rTile = {0, 0, s.cx, s.cy};
            cell.SetSequence(static_cast<uint16_t>(j));
            cell.m_imageState.SetTintColor(rgbTint);
            const POINT p = {base.x + m_tileOffsets[k][j].x, base.y + m_tileOffsets[k][j].y};
            pViewport->DrawCell(rTile, scenery::kStartFromScreen, nSurface, p, c);
            if (!pViewport->LockBackBuffer(rTile))
                continue;
            pViewport->RenderIntoBackBuffer(&cell, c.x, c.y, dwFlags, 0);
            pViewport->UnlockBackBuffer(nullptr, POINT{0, 0});
            pViewport->DrawSurface(nSurface, rTile, p.x, p.y, c.x, c.y, scenery::kSceneryCopyBack);
        }
    }
}
