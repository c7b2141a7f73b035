// The area's floating texts with their merge rule, the song numbers of the
// song types with the master area's fallback, and starting songs through the
// mixer.
#include "creature/CFloatMessage.h"

#include "AreaGameTest.h"

#include <string>

namespace {

class AreaSongs : public AreaGameTest {
protected:
    // A text that has found its place over its owner, as one on screen has
    // (a text still waiting for its place does not end by time).
    CFloatMessage* Text(const char* szText, int32_t nOwner, int32_t nKind)
    {
        auto* pText = new CFloatMessage(CString(szText), 10, 10, nOwner, 0xFFFFFF, 0, nKind);
        pText->m_placed = TRUE;
        return pText;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.push_back(static_cast<LPCSTR>(m_area->floatingTexts.GetNext(pos)->GetText()));
        return texts;
    }
};

TEST_F(AreaSongs, MergingTextsOfTheSameOwner)
{
    EXPECT_TRUE(m_area->AddFloatingText(nullptr, TRUE));
    EXPECT_FALSE(m_area->AddFloatingText(Text("name", 7, 4), TRUE));
    EXPECT_FALSE(m_area->AddFloatingText(Text("other owner", 8, 4), TRUE));

    // A kind-4 text over the owner's kind-4 text only changes its string.
    EXPECT_FALSE(m_area->AddFloatingText(Text("new name", 7, 4), TRUE));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"new name", "other owner"}));
    // A kind-5 text over it adds nothing.
    EXPECT_FALSE(m_area->AddFloatingText(Text("low", 7, 5), TRUE));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"new name", "other owner"}));

    // Without merge texts simply add up.
    m_area->AddFloatingText(Text("hit", 9, 1), FALSE);
    m_area->AddFloatingText(Text("miss", 9, 1), FALSE);
    EXPECT_EQ(m_area->floatingTexts.GetCount(), 4);

    // Any other merge expires every text of the owner before it is added;
    // other owners' texts live on.
    m_area->AddFloatingText(Text("crit", 9, 2), TRUE);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"new name", "other owner", "hit", "miss", "crit"}));
    std::vector<BOOL> finished;
    for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
        finished.push_back(m_area->floatingTexts.GetNext(pos)->IsFinished());
    EXPECT_EQ(finished, (std::vector<BOOL>{0, 0, 1, 1, 0}));

    // A kind-4 text over a kind-1 text expires it and is added.
    m_area->AddFloatingText(Text("first", 10, 1), FALSE);
    m_area->AddFloatingText(Text("pointer", 10, 4), TRUE);
    EXPECT_EQ(Texts().back(), "pointer");
    EXPECT_TRUE(m_area->floatingTexts.GetAt(m_area->floatingTexts.FindIndex(5))->IsFinished());
}

TEST_F(AreaSongs, ReplacingATextByOwnerAndKind)
{
    m_area->AddFloatingText(Text("a", 7, 1), FALSE);
    m_area->AddFloatingText(Text("b", 7, 3), FALSE);
    m_area->AddFloatingText(Text("c", 7, 3), FALSE);
    EXPECT_TRUE(m_area->ReplaceFloatingText(7, 3, "B"));
    EXPECT_FALSE(m_area->ReplaceFloatingText(7, 2, "x"));
    EXPECT_FALSE(m_area->ReplaceFloatingText(8, 3, "x"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "B", "c"}));
}

TEST_F(AreaSongs, SongNumbersWithTheMasterAreasFallback)
{
    CGameArea* pMaster = AddArea(1, "AR0200");
    SetSongSlot(m_area, 1, 12);
    SetSongSlot(m_area, 2, 0x1FF);        // low byte 255: none
    SetSongSlot(m_area, 3, 0x105);        // only the low byte counts
    SetSongSlot(pMaster, 0, 9);
    SetSongSlot(pMaster, 2, 255);
    m_area->resumeSong = 0x0211;

    // Without a master area an empty slot gives no song.
    EXPECT_EQ(m_area->GetSongNumber(0), -1);
    Game().m_masterArea = pMaster;
    struct Case {
        int16_t type;
        int8_t song;
    };
    const Case cases[] = {{0, 9}, {1, 12}, {2, -1}, {3, 5}, {4, -1}, {9, -1},
                          {10, 0x11}, {11, 34}, {12, -1}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(m_area->GetSongNumber(c.type), c.song) << c.type;
    m_area->resumeSong = -1;
    EXPECT_EQ(m_area->GetSongNumber(10), -1);
}

TEST_F(AreaSongs, PlaySongKeepsTheTypeAndRefusesAllButSong11WhileTheProtagonistIsDead)
{
    m_area->PlaySong(3, 0);
    EXPECT_EQ(m_area->songType, 3);
    EXPECT_EQ(m_area->battleMusicTicks, 250);
    m_area->PlaySong(0, 0);
    EXPECT_EQ(m_area->songType, 0);

    MakeProtagonist(/*dead=*/true);
    m_area->PlaySong(1, 0);
    EXPECT_EQ(m_area->songType, 0);
    m_area->PlaySong(3, 0);
    EXPECT_EQ(m_area->battleMusicTicks, 250);
    EXPECT_EQ(m_area->songType, 0);
    m_area->PlaySong(11, 0);
    EXPECT_EQ(m_area->songType, 11);
}

TEST_F(AreaSongs, SongsThroughTheMixer)
{
    if (!StartMusic())
        GTEST_SKIP() << "the music system does not start on this machine";
    SetSongSlot(m_area, 0, 4);
    SetSongSlot(m_area, 1, 6);
    SetSongSlot(m_area, 3, 8);

    // The visible area starts its song; another area only records the type.
    CGameArea* pOther = AddArea(2, "AR0300");
    SetSongSlot(pOther, 0, 7);
    pOther->PlaySong(0, 1);
    EXPECT_EQ(Mixer().GetCurrentSong(), -1);
    m_area->PlaySong(0, 1);
    EXPECT_EQ(Mixer().GetCurrentSong(), 4);

    // The day song's position is recorded; battle music is not.
    m_area->SaveMusicPosition();
    int32_t section = -5;
    int32_t position = -5;
    EXPECT_TRUE(m_app->GetMusicPosition(m_area->resourceName, 4, section, position));
    m_area->PlaySong(3, 1);
    EXPECT_EQ(Mixer().GetCurrentSong(), 8);
    m_area->SaveMusicPosition();
    EXPECT_FALSE(m_app->GetMusicPosition(m_area->resourceName, 8, section, position));

    // During battle music the next song waits for the end of the current
    // one, whatever transition was asked for.
    m_area->PlaySong(3, 1);
    m_area->PlaySong(1, 1);
    EXPECT_EQ(MusGetCurrentSong(), 8);
    EXPECT_EQ(MusGetRequestedSong(), 6);

    // While the protagonist is dead only song type 11 plays: song 34.
    MakeProtagonist(/*dead=*/true);
    m_area->PlaySong(0, 1);
    EXPECT_EQ(m_area->songType, 1);
    m_area->PlaySong(11, 1);
    EXPECT_EQ(Mixer().GetCurrentSong(), 34);
}

} // namespace
