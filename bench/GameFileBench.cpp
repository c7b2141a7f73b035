// The saved-game file: writing and reading a game of 6 party creatures, 50
// global creatures and 2,000 global variables. The image is built in one
// allocation of its exact size; reading builds every creature again.
#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "fixtures/CreatureWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kPartyCreatures = 6;
constexpr int kGlobalCreatures = 50;
constexpr int kVariables = 2000;

// A creature built from a bare creature-file header with a script name.
int32_t MakeCreature(int n)
{
    static const std::string kImage = fixtures::CreatureWriter().Bytes();
    CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                 static_cast<uint32_t>(kImage.size()));
    std::snprintf(pCreature->m_scriptName, sizeof pCreature->m_scriptName, "CREATURE%d", n);
    return pCreature->GetId();
}

// The game to save, in a game state of the application.
void FillGame(CVtxGame& cGame)
{
    for (int i = 0; i < kPartyCreatures; ++i)
        cGame.AddCharacterToParty(MakeCreature(i), -1);
    for (int i = 0; i < kGlobalCreatures; ++i)
        cGame.m_formerPartyMembers.AddTail(MakeCreature(kPartyCreatures + i));
    for (int i = 0; i < kVariables; ++i) {
        CGameVariable cVariable;
        char szName[32];
        std::snprintf(szName, sizeof szName, "VARIABLE_%d", i);
        cVariable.SetName(szName);
        cVariable.m_intValue = i;
        cGame.m_globalVariables.AddVariable(cVariable);
    }
}

void BM_WriteGameFile(benchmark::State& state)
{
    CKelvorDravek cApp;
    auto pGame = std::make_unique<CVtxGame>();
    cApp.m_pVtxGame = pGame.get();
    FillGame(*pGame);
    for (auto _ : state) {
        BYTE* pData = nullptr;
        DWORD nSize = 0;
        pGame->WriteGameFile(pData, nSize, FALSE);
        benchmark::DoNotOptimize(pData);
        delete[] pData;
    }
    cApp.m_pVtxGame = nullptr;
}
BENCHMARK(BM_WriteGameFile)->Unit(benchmark::kMicrosecond);

// Each read goes into a fresh game state, made outside the timing.
void BM_ReadGameFile(benchmark::State& state)
{
    CKelvorDravek cApp;
    BYTE* pData = nullptr;
    DWORD nSize = 0;
    {
        auto pSource = std::make_unique<CVtxGame>();
        cApp.m_pVtxGame = pSource.get();
        FillGame(*pSource);
        pSource->WriteGameFile(pData, nSize, FALSE);
        cApp.m_pVtxGame = nullptr;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto pGame = std::make_unique<CVtxGame>();
        cApp.m_pVtxGame = pGame.get();
        pGame->m_buildingFlag = 1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(pGame->ReadGameFile(pData, nSize, FALSE));
        state.PauseTiming();
        cApp.m_pVtxGame = nullptr;
        pGame.reset();
        state.ResumeTiming();
    }
    delete[] pData;
}
BENCHMARK(BM_ReadGameFile)->Unit(benchmark::kMicrosecond);

} // namespace
