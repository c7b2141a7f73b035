// A game in a temporary folder with a world screen as the current screen, a
// visible area in slot 0 and creatures built from a bare creature image; on
// request, a started music system with songs 0..39 of two sections each.
#pragma once

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "resource/DkDimm.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "Music.h"
#include "Sound.h"
#include "dsound/Mixer.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/MusicSectionWriter.h"
#include "fixtures/SongListWriter.h"
#include "fixtures/TempFolder.h"
#include "util/ByteOrder.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class AreaGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_app->m_pScreenWorld = new CZvVtxScreenWorld;
        m_app->m_pCurrentScreen.store(m_app->m_pScreenWorld);
        m_area = AddArea(0, "AR0100");
        m_area->loaded = 1;
        m_game->m_visibleAreaIndex = 0;
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen.store(nullptr);
        m_app->m_cMessageQueue.RemoveAll();
        // The objects leave their areas before the areas go.
        m_game->m_objectRegistry.Clear();
        for (CGameArea*& pArea : m_game->m_areaSlots) {
            if (pArea != nullptr)
                pArea->loaded = 0;
            delete pArea;
            pArea = nullptr;
        }
        m_game.reset();
        m_app->m_pVtxGame = nullptr;
        if (m_musicStarted) {
            m_app->m_audioMixer.ShutDown();
            SndSetManualFadeTimer(false);
            platform::HoldAudioCallback(false);
        }
    }

    CVtxGame& Game() { return *m_game; }
    // Puts a world screen of the test's own in place of the fixture's, as the
    // world screen and the current screen. The frame lets go of the old one
    // before it is deleted: a pointer left naming it would name whatever is
    // made next at its address.
    void ReplaceWorldScreen(CZvVtxScreenWorld* pWorld)
    {
        m_app->m_pCurrentScreen.store(nullptr);
        delete m_app->m_pScreenWorld;
        m_app->m_pScreenWorld = pWorld;
        m_app->m_pCurrentScreen.store(pWorld);
    }
    // Writes each (name, bytes) as "override/<name>.<extension>" and loads
    // the key table over the override folder.
    void InstallFiles(const std::string& extension, const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& f : files)
            m_dir.WriteFile("override/" + f.first + "." + extension, f.second);
        m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                          .AddResource("GONE", 1012, fixtures::KeyFileWriter::FolderLocator(0))
                                          .Bytes());
        CDimm& dimm = m_app->m_dimm;
        ASSERT_TRUE(dimm.AddIndexedFolder(".\\override\\", FALSE));
        ASSERT_TRUE(dimm.LoadKeyTable(".\\Dravek.key"));
        dimm.SetMemoryBudget(100000000);
    }
    CAudioMixer& Mixer() { return m_app->m_audioMixer; }

    // An area in a slot, not loaded.
    CGameArea* AddArea(uint8_t nSlot, const char* szName)
    {
        CGameArea* pArea = new CGameArea(nSlot);
        pArea->resourceName = szName;
        pArea->game = m_game.get();
        m_game->m_areaSlots[nSlot] = pArea;
        return pArea;
    }
    // Song slot n of an area holds the song.
    static void SetSongSlot(CGameArea* pArea, int nSlot, uint32_t nSong)
    {
        platform::WriteLE32(pArea->songs + nSlot * 4, nSong);
    }

    // A registered creature with a plain animation.
    int32_t MakeCreature()
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return -1;
        return pCreature->GetId();
    }
    CGameSprite* Creature(int32_t nId)
    {
        CGameObject* pObject = nullptr;
        m_game->m_objectRegistry.GetShareFast(nId, &pObject);
        return static_cast<CGameSprite*>(pObject);
    }
    // A creature in character slot 0, alive or dead.
    int32_t MakeProtagonist(bool dead)
    {
        const int32_t id = MakeCreature();
        m_game->m_fixedCharacterSlots[0] = id;
        if (dead)
            Creature(id)->GetDerivedStats().m_stateFlags |= CComputedStats::STATE_DEAD;
        return id;
    }

    // Starts the music system on songs S00..S39 (two sections each); false
    // when it does not start on this machine.
    bool StartMusic()
    {
        platform::HoldAudioCallback(true);
        std::vector<std::string> list;
        for (int song = 0; song < 40; ++song) {
            const std::string name = "S" + std::to_string(song / 10) + std::to_string(song % 10);
            list.push_back(name + ".mus");
            fixtures::SongFileText text;
            text.name = name;
            text.sections = {fixtures::SongSectionLine{"A", {}, {}}, fixtures::SongSectionLine{"B", {}, {}}};
            m_dir.WriteFile("music/" + name + ".mus", fixtures::SongFileTextOf(text));
            for (const char* section : {"A", "B"})
                m_dir.WriteFile("music/" + name + "/" + name + section + ".acm",
                                fixtures::MusicSection(std::vector<int16_t>(256, static_cast<int16_t>(song))));
        }
        m_dir.WriteFile("music/songlist.txt", fixtures::SongListText(list));
        m_musicStarted = true;
        if (m_app->m_pMusicPositions == nullptr) {
            m_app->m_pMusicPositions = new CMusicPosition[CKelvorDravek::kMusicPositions];
            m_app->ClearMusicPositions();
        }
        Mixer().StartUp(nullptr, 12, 21);
        if (!Mixer().IsMusicStarted())
            return false;
        SndSetManualFadeTimer(true);
        // The application's sound start-up loads the song list itself.
        if (Mixer().GetSongCount() == 0) {
            Mixer().SetMusicFolder("./music/");
            Mixer().LoadSongList("songlist.txt");
        }
        return Mixer().GetSongCount() == 40;
    }
    // Runs the music fades to their end.
    void RunFades()
    {
        for (int ticks = 0; MusIsFading() && ticks < 5000; ++ticks)
            SndRunFadeTick();
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
    std::unique_ptr<CVtxGame> m_game;
    CGameArea* m_area = nullptr;
    bool m_musicStarted = false;
};
