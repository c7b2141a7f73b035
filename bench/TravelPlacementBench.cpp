// The placement of the party at an entrance, as the world map's journey and
// the network game's area change make it (partytravel::MovePartyMembers):
//   BM_TravelPlacement/<sight>  six members taken out of one area of the
//                               largest search map (320 x 320 cells) and put
//                               down in another, each on the open cell
//                               nearest its formation cell, turned and
//                               selected; the areas swap roles every
//                               iteration. The entrance lies just east of a
//                               long wall, so that the formation's western
//                               cells fall behind it: /1 keeps each member
//                               in sight of the one placed before (the
//                               journey searches again), /0 does not (the
//                               network game's move). `placed` must be 6;
//                               `behind_wall` counts the members west of
//                               the wall (0 with /1); `per_member_us` is
//                               one member.
// Neither area is ever written into the temporary folder (both carry the
// never-saved flag); nothing is drawn.
#include "BenchScene.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/CSearchBitmap.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "game/CVtxGamePartyTravel.h"
#include "resource/DkDimm.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/TempFolder.h"
#include "kelvor/area/LoadedArea.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace travelplacementbench {

constexpr int32_t kSide = 320;
constexpr int kMembers = 6;
constexpr uint32_t kAreaFlagsOffset = 20 - 8;
// The wall runs down column 158 from row 100 to row 220; the entrance cell
// stands two cells east of it.
constexpr int32_t kWallColumn = 158;
constexpr POINT kEntranceCell = {160, 160};
constexpr int16_t kFacing = 12;

bool IsWall(int32_t x, int32_t y)
{
    return x == kWallColumn && y >= 100 && y <= 220;
}

class CPlacementScene {
public:
    CPlacementScene()
    {
        m_dir.WriteFile("override/BENCHSR.bmp", benchscene::SearchMapFile(kSide, IsWall));
        benchscene::UseOverrideFolder(m_dir, m_app->m_dimm);
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
        m_areas[0] = NewArea(0, "AR0100");
        m_areas[1] = NewArea(1, "AR0200");
        m_game->m_visibleAreaIndex = 0;
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        for (int i = 0; i < kMembers; ++i) {
            CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                         static_cast<uint32_t>(kImage.size()));
            if (pCreature == nullptr)
                continue;
            pCreature->m_inParty = 1;
            m_game->m_partyIds[m_game->m_partyCount++] = pCreature->GetId();
            pCreature->AddToArea(m_areas[0], {(10 + 3 * i) * 16 + 8, 20 * 12 + 6}, 0, CGameObject::LIST_SORTED);
            m_members.push_back(pCreature);
        }
    }
    ~CPlacementScene()
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_cMessageQueue.RemoveAll();
        m_game->m_objectRegistry.Clear();
        for (CGameArea*& pArea : m_game->m_areaSlots) {
            if (pArea != nullptr) {
                pArea->loaded = 0;
                pArea->searchMap.Unload();
            }
            delete pArea;
            pArea = nullptr;
        }
        delete m_app->m_pScreenWorld;
        m_app->m_pScreenWorld = nullptr;
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    // The party into the other area.
    void PlaceParty(bool bSight)
    {
        CGameArea* pDestination = m_areas[m_next];
        m_next = 1 - m_next;
        partytravel::MovePartyMembers(*m_game, pDestination, kEntranceCell, kFacing, bSight ? TRUE : FALSE);
        m_pLast = pDestination;
    }
    // The update messages a placement queues for the other machines are not
    // part of it.
    void DropMessages() { m_app->m_cMessageQueue.RemoveAll(); }
    // After the last placement: the members that arrived, and those of them
    // west of the wall.
    void Count(int& nPlaced, int& nBehind)
    {
        nPlaced = nBehind = 0;
        for (CGameSprite* pMember : m_members)
            if (pMember->m_pArea == m_pLast) {
                ++nPlaced;
                if (pMember->m_pos.x / 16 < kWallColumn)
                    ++nBehind;
            }
    }
    bool Ready() const { return m_members.size() == kMembers; }

private:
    // Never written into the temporary folder.
    CGameArea* NewArea(uint8_t nSlot, const char* szName)
    {
        CGameArea* pArea = loadedarea::NewArea(*m_game, nSlot, szName, "BENCHSR", {0, 0, 1280, 727});
        pArea->header[kAreaFlagsOffset] |= 1;
        return pArea;
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> m_game;
    CGameArea* m_areas[2] = {};
    std::vector<CGameSprite*> m_members;
    CGameArea* m_pLast = nullptr;
    int m_next = 1;
};

void BM_TravelPlacement(benchmark::State& state)
{
    const bool bSight = state.range(0) != 0;
    CPlacementScene scene;
    if (!scene.Ready()) {
        state.SkipWithError("the party could not be built");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.PlaceParty(bSight);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scene.DropMessages();
    }
    int nPlaced = 0;
    int nBehind = 0;
    scene.Count(nPlaced, nBehind);
    state.counters["placed"] = nPlaced;
    state.counters["behind_wall"] = nBehind;
    state.counters["per_member_us"] = seconds * 1e6 / (static_cast<double>(state.iterations()) * kMembers);
}

BENCHMARK(BM_TravelPlacement)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace travelplacementbench
