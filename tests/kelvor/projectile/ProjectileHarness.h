// A scene for the projectile tests: the demo area loaded as the game loads
// it (search, height, light and visibility maps, its viewport), any further
// cells, sounds and rule tables a test adds to the override folder before the
// game starts, creatures placed by hand, game ticks driven one at a time with
// the frame counter under the test's control, and image modes to draw into.
#pragma once

#include "kelvor/area/DemoAreaTest.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/CreatureWriter.h"
#include "fixtures/TalkTableWriter.h"

#include "area/CPathSearch.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"
#include "effect/CGameEffect.h"
#include "projectile/CProjectile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace projectiletest {

// The palette index the test cells draw with by default, and its colour.
// Index 1 is the shadow index, which the draw keys out, and pure green is
// the colour key, so neither would show.
constexpr uint8_t kInkIndex = 2;
constexpr uint32_t kInk = 0x30A0F0;

// A cell-animation file of one sequence per entry of `frames`, holding that
// many frames, every frame width x height of palette index `index` with its
// centre at `centre` (the middle of the frame when left at {-1, -1}).
inline std::string CellFile(const std::vector<int>& frames, uint16_t width = 8, uint16_t height = 8,
                            uint8_t index = kInkIndex, POINT centre = {-1, -1})
{
    fixtures::CellAnimWriter writer;
    writer.SetPalette({0x000000, 0x000000, kInk, 0x0000FF});
    const auto cx = static_cast<int16_t>(centre.x < 0 ? width / 2 : centre.x);
    const auto cy = static_cast<int16_t>(centre.y < 0 ? height / 2 : centre.y);
    const std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, index);
    for (int count : frames) {
        std::vector<uint16_t> cycle;
        for (int f = 0; f < count; ++f)
            cycle.push_back(static_cast<uint16_t>(writer.AddFrame(width, height, cx, cy, pixels, false)));
        writer.AddCycle(cycle);
    }
    return writer.Bytes();
}

// `sequences` sequences of `frames` frames each.
inline std::string CellFile(int sequences, int frames, uint16_t width = 8, uint16_t height = 8,
                            uint8_t index = kInkIndex)
{
    return CellFile(std::vector<int>(static_cast<size_t>(sequences), frames), width, height, index);
}

// A permanent glow aimed at a creature: it acts and stays in the creature's
// effect list, so a delivery can be counted there.
inline CGameEffect* Glow()
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_SOLID, 0, 0, CGameEffect::TIMING_PERMANENT, 0);
    record.target = 2;
    return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
}

// The registry's shares and denies still counted for any object by any
// thread: 0 once every hold taken has been given back.
inline int SharesHeld(const CGameObjectRegistry& registry)
{
    int held = 0;
    for (int i = 0; i <= registry.m_highestIndex; ++i) {
        for (int t = 0; t < CGameObjectRegistry::kThreadCount; ++t)
            held += registry.m_entries[i].m_shareCounts[t] + registry.m_entries[i].m_denyCounts[t];
    }
    return held;
}

} // namespace projectiletest

class ProjectileTest : public DemoAreaTest {
protected:
    // Files (name with extension, bytes) written into the override folder
    // before the game loads, e.g. {"MAGMISS.BAM", CellFile(...)}.
    virtual std::vector<std::pair<std::string, std::string>> ExtraFiles() { return {}; }

    void SetUp() override
    {
        // Written before the folder is indexed, so that new names are found,
        // and again after the demo's files, so that the test's own version of
        // a demo resource wins (resources are read when first asked for).
        const std::vector<std::pair<std::string, std::string>> extra = ExtraFiles();
        for (const auto& file : extra)
            m_dir.WriteFile("override/" + file.first, file.second);
        DemoAreaTest::SetUp();
        for (const auto& file : extra)
            m_dir.WriteFile("override/" + file.first, file.second);
        // The area's script and the creatures read the demo's talk table.
        using fixtures::DemoArea;
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts({{DemoArea::GreetingStrRef, DemoArea::GreetingText},
                      {DemoArea::InfoStrRef, DemoArea::InfoText},
                      {DemoArea::TrapStrRef, DemoArea::TrapText},
                      {DemoArea::GoblinSounds[0].strRef, DemoArea::GoblinSounds[0].text}});
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        crt::srand(1);
        // The area updates its objects on a tick: the clock runs and the area
        // has settled after loading.
        m_game->m_clock.m_running = 1;
        m_pArea->settleTicks = 0;
    }
    void TearDown() override
    {
        DropPathRequests();
        m_pArea->viewport.displayMode = nullptr;
        DemoAreaTest::TearDown();
    }

    CGameObjectRegistry& Registry() { return m_game->m_objectRegistry; }
    // Walks are never served here (no path-search thread): each request a
    // creature queued while the area ticked is taken off its list, its
    // creature let go of it, and deleted.
    void DropPathRequests()
    {
        CVtxGame& game = *m_game;
        CSingleLock lock(&game.searchLock, TRUE);
        for (auto* pList : {&game.priorityRequests, &game.normalRequests})
            while (!pList->IsEmpty()) {
                CSearchRequest* pRequest = pList->RemoveHead();
                CGameObject* pSource = nullptr;
                if (Registry().GetShareFast(pRequest->sourceId, &pSource) == CGameObjectRegistry::kDone) {
                    auto* pCreature = dynamic_cast<CGameSprite*>(pSource);
                    if (pCreature != nullptr && pCreature->m_pathRequest == pRequest)
                        pCreature->m_pathRequest = nullptr;
                    Registry().ReleaseShareFast(pRequest->sourceId);
                }
                delete pRequest;
            }
    }
    int SharesHeld() { return projectiletest::SharesHeld(Registry()); }
    // The bytes of a file in the override folder (the demo's or a test's).
    std::string OverrideFile(const std::string& name)
    {
        std::ifstream in(m_dir / ("override/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // A registered creature standing in the demo area, of the EA given.
    CGameSprite& NewCreature(POINT at, uint8_t ea = 2)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        // Kept by the selectors an update resets to, so it holds while the
        // area ticks.
        CAIObjectType selector = pCreature->m_typeAI;
        selector.m_allegiance = ea;
        pCreature->SetSelectors(selector, TRUE, TRUE);
        pCreature->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return *pCreature;
    }
    // A plain registered object standing in the area: neither a creature nor
    // scriptable.
    CGameObject& NewPlainObject(POINT at)
    {
        auto* pObject = new CGameObject;
        EXPECT_EQ(Registry().Add(&pObject->m_id, pObject, INFINITE), CGameObjectRegistry::kDone);
        pObject->AddToArea(m_pArea, at, 0, CGameObject::LIST_SORTED);
        m_pArea->RefreshObjectLists();
        return *pObject;
    }
    // Whether the id still names a registered object.
    bool Registered(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return false;
        Registry().ReleaseShareFast(id);
        return true;
    }
    // The area's projectiles of any kind, in list order.
    std::vector<CProjectile*> Projectiles()
    {
        std::vector<CProjectile*> found;
        for (CGameObject* pObject : Objects<CGameObject>(CGameObject::TYPE_OBJECT))
            if (auto* pProjectile = dynamic_cast<CProjectile*>(pObject))
                found.push_back(pProjectile);
        return found;
    }
    // One game tick of the area: the clock and the frame counter advance by
    // one. The frame counter can be set between ticks to drive update masks.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            ++m_app->m_tickCount;
            ++m_game->m_clock.m_gameTime;
            m_pArea->Update();
        }
    }
    // An image mode of the bit depth made current, with the area's view
    // showing the given world rectangle's origin and size, and laid out
    // there as the area's draw leaves it (objects draw relative to that).
    dravektest::ImageMode& UseImageMode(int bits, POINT origin = {0, 0}, int width = 320, int height = 240)
    {
        m_mode = std::make_unique<dravektest::ImageMode>(bits, width, height);
        m_app->m_display.m_currentBitDepth = bits;
        m_app->m_display.SetCurrentDisplayMode(m_mode.get());
        CVantorix& view = m_pArea->viewport;
        view.displayMode = m_mode.get();
        EXPECT_TRUE(view.InitViewport({0, 0, width, height}));
        EXPECT_TRUE(view.SetViewPosition(origin.x, origin.y, TRUE));
        view.renderX = view.viewX;
        view.renderY = view.viewY;
        return *m_mode;
    }
    // The pixel (x, y) of surface 0 of the current 32-bit image mode.
    DWORD ScreenPixel(int x, int y)
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_mode->GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        DWORD value = 0;
        std::memcpy(&value, static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        m_mode->GetSurface(0)->Unlock(nullptr);
        return value;
    }

    // Every pixel of surface 0 of the current 32-bit image mode, row by row.
    std::vector<DWORD> ScreenPixels()
    {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(m_mode->GetSurface(0)->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<DWORD> pixels(static_cast<size_t>(desc.dwWidth) * desc.dwHeight);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            std::memcpy(&pixels[y * desc.dwWidth], static_cast<BYTE*>(desc.lpSurface) + y * desc.lPitch,
                        desc.dwWidth * 4);
        m_mode->GetSurface(0)->Unlock(nullptr);
        return pixels;
    }
    // Marks every sight cell of the world rectangle as seen by the party.
    void SeeAll(const RECT& world)
    {
        for (LONG y = world.top; y < world.bottom; y += 32)
            for (LONG x = world.left; x < world.right; x += 32)
                if (uint8_t* pCell = m_pArea->visibility.CellAt(x / 32, y / 32))
                    *pCell |= 1;
    }

    std::unique_ptr<dravektest::ImageMode> m_mode;
};
