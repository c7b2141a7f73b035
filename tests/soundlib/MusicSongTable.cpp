// The song list and song files: line rules, names, transition tables and
// tags, files the manager refuses, and names that would lead out of the
// music folder.

#include "MusicFixture.h"

#include <cstring>

using musictest::Marker;
using musictest::Song;

namespace {

class MusicSongTable : public musictest::MusicTest {
protected:
    int Entry(int song, int section, int target)
    {
        const MusSongRecord* record = MusGetSongRecord(song);
        return record->transitions[section * MusGetSongCount() + target];
    }
};

} // namespace

TEST_F(MusicSongTable, SongListLineRules)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<const char*> paths;  // null: a refused name, no path
    };
    std::vector<std::string> many;
    for (int i = 0; i < 80; ++i)
        many.push_back("S" + std::to_string(i) + ".mus");
    const Case cases[] = {
        {"comments, leading blanks, words after a space",
         {"# heading", "  \tA.mus first song", "#B.mus", "C.mus"},
         {"./music/A.mus", "./music/C.mus"}},
        {"the first empty line ends the list", {"A.mus", "", "B.mus"}, {"./music/A.mus"}},
        {"a line of blanks is empty", {"A.mus", "   ", "B.mus"}, {"./music/A.mus"}},
        {"names leading out of the folder keep their place, silent",
         {"../up.mus", "sub/x.mus", "C:x.mus", "a\\b.mus", "..", "B.mus"},
         {nullptr, nullptr, nullptr, nullptr, nullptr, "./music/B.mus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteList(c.lines);
        ASSERT_EQ(MusLoadSongList("songlist.txt", "./music"), static_cast<int>(c.paths.size()));
        for (size_t i = 0; i < c.paths.size(); ++i) {
            const MusSongRecord* record = MusGetSongRecord(static_cast<int>(i));
            if (c.paths[i] == nullptr)
                EXPECT_EQ(record->path, nullptr) << i;
            else
                EXPECT_STREQ(record->path, c.paths[i]) << i;
        }
    }

    WriteList(many);
    EXPECT_EQ(MusLoadSongList("songlist.txt", "./music"), MUS_MAX_SONGS);
    EXPECT_EQ(MusLoadSongList("missing.txt", "./music"), 0);
}

TEST_F(MusicSongTable, SongFileGivesNamesTransitionsAndTags)
{
    WriteList({"PLACE.mus", "LONGNAMESONG.mus", "Y.mus"});
    m_dir.WriteFile("music/LONGNAMESONG.mus",
                    "#a comment\r\nLONGNAMESONG extra\r\n4\r\n"
                    "SECTIONNINE  y   b2 @TAG SPCSTINGER @other x\r\n"
                    "#comment between sections\r\n"
                    "S2 LONGNAM S2 Y none\r\n"
                    "S3 Y unknown @tag end\r\n"
                    "S4 Y\tB1 Y\r\n");
    WriteSong(2, Song("Y", {{"B1", {}, ""}, {"B2", {}, ""}}), "Y.mus");
    ASSERT_EQ(MusLoadSongList("songlist.txt", "./music"), 3);

    const MusSongRecord* record = MusGetSongRecord(1);
    EXPECT_STREQ(record->name, "LONGNAM");
    ASSERT_EQ(record->sectionCount, 4);
    ASSERT_NE(record->transitions, nullptr);
    EXPECT_STREQ(record->sectionNames[0], "SECTION");
    EXPECT_STREQ(record->sectionNames[1], "S2");
    // The tag keeps 8 characters, so that "SPCSTING" names its file.
    EXPECT_STREQ(record->tags[0], "SPCSTING");
    EXPECT_STREQ(record->tags[1], "");
    EXPECT_STREQ(record->tags[2], "end");

    struct Expect {
        int section;
        int target;
        int entry;
    };
    const Expect expects[] = {
        {0, 1, 1},    // own continuation: the next section
        {0, 2, 1},    // "y b2": song and section names without regard to case
        {1, 1, 1},    // a pair naming the song itself replaces its continuation
        {1, 2, 255},  // "Y none": no entry
        {2, 1, 255},  // tagged end: no own continuation
        {2, 2, 255},  // a section the song lacks
        {3, 1, 0},    // the last section goes back to the first
        {3, 2, 255},  // "Y\tB1" is one word, which names no song
        {0, 0, 255},  // the placeholder without a file
    };
    for (const Expect& e : expects)
        EXPECT_EQ(Entry(1, e.section, e.target), e.entry) << e.section << " -> " << e.target;

    EXPECT_EQ(MusFindSong("longnam"), 1);
    EXPECT_EQ(MusFindSectionOfSong(2, "b2"), 1);
    EXPECT_EQ(MusFindSectionOfSong(2, "B3"), -1);
    EXPECT_EQ(MusGetSongRecord(0)->transitions, nullptr);
    EXPECT_STREQ(MusGetSongRecord(0)->path, "./music/PLACE.mus");
}

TEST_F(MusicSongTable, SongFilesThatCannotBeKeptGiveNoTable)
{
    struct Case {
        const char* what;
        std::string text;
    };
    std::string big = "BIG\r\n256\r\n";
    for (int j = 0; j < 256; ++j)
        big += "S" + std::to_string(j) + "\r\n";
    const Case cases[] = {
        {"more sections than a byte can number", big},
        {"fewer section lines than the count", "SHORT\r\n3\r\nA\r\nB\r\n"},
        {"an empty line ends the section lines", "GAP\r\n3\r\nA\r\n\r\nB\r\nC\r\n"},
        {"no count line", "NOCOUNT\r\n"},
        {"a negative count", "NEG\r\n-2\r\nA\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteList({"PLACE.mus", "T.mus"});
        m_dir.WriteFile("music/T.mus", c.text);
        ASSERT_EQ(MusLoadSongList("songlist.txt", "./music"), 2);
        EXPECT_EQ(MusGetSongRecord(1)->transitions, nullptr);
        EXPECT_EQ(MusGetSongRecord(1)->sectionCount, 0);
        // A song without a table plays nothing.
        ASSERT_EQ(MusPlaySong(1), MUS_OK);
        char buffer[64];
        EXPECT_EQ(MusRead(MUS_STREAM_HANDLE, buffer, sizeof(buffer)), 0);
        MusStopNow();
    }
}

TEST_F(MusicSongTable, NamesLeadingOutOfTheMusicFolderStaySilent)
{
    WriteList({"PLACE.mus", "T.mus", "U.mus", "Y.mus"});
    // T's third section and U's bridging tag would reach files beside the
    // songs' own: they are refused.
    m_dir.WriteFile("music/T.mus", "T\r\n3\r\nT1\r\nT2\r\n/../Q\r\n");
    WriteSection("music/T/TT1.acm", Marker(1, 0));
    WriteSection("music/T/TT2.acm", Marker(1, 1));
    WriteSection("music/T/Q.acm", 4243);
    m_dir.WriteFile("music/U.mus", "U\r\n2\r\nU1\r\nU2 @tag SPC/../Q\r\n");
    WriteSection("music/U/UU1.acm", Marker(2, 0));
    WriteSection("music/U/UU2.acm", Marker(2, 1));
    WriteSection("music/Q.acm", 4242);
    WriteSection("music/SPC/keep.acm", 1);
    WriteSong(3, Song("Y", {{"B1", {}, ""}, {"B2", {}, ""}}), "Y.mus");
    ASSERT_EQ(MusLoadSongList("songlist.txt", "./music"), 4);
    ASSERT_STREQ(MusGetSongRecord(1)->sectionNames[2], "/../Q");
    ASSERT_STREQ(MusGetSongRecord(2)->tags[1], "SPC/../Q");

    // The refused section is silent, and the song stays in it (the first
    // loads of the ring have read T1 and T2 already).
    ASSERT_EQ(MusPlaySong(1), MUS_OK);
    EXPECT_EQ(ReadMarkers(3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(MusGetCurrentSection(), 2);
    EXPECT_EQ(MusPlaySongAt(1, 2, 0), MUS_ERR_FAILED);

    // The refused bridge is skipped: U2 goes straight on to the request.
    ASSERT_EQ(MusPlaySong(2), MUS_OK);
    ASSERT_TRUE(ReadUntil(Marker(2, 0)));
    ASSERT_EQ(MusQueueSong(3, 1, -1), MUS_OK);
    EXPECT_EQ(ReadMarkers(3), (std::vector<int>{Marker(2, 1), Marker(3, 1), Marker(3, 0)}));
}

TEST_F(MusicSongTable, BuildFromPathsAndTheListingFacilities)
{
    WriteSong(0, Song("P", {{"A", {}, ""}}), "P.mus");
    WriteSong(1, Song("Q", {{"A", {}, ""}, {"B", {}, ""}}), "Q.mus");
    ASSERT_EQ(MusBuildSongTableFromArgs(2, "./music/P.mus", "./music/Q.mus"), MUS_OK);
    ASSERT_EQ(MusGetSongCount(), 2);

    int count = 0;
    char** songs = MusListSongs(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(songs[0], "P");
    EXPECT_STREQ(songs[1], "Q");
    for (int i = 0; i < count; ++i)
        std::free(songs[i]);
    std::free(songs);
    char** sections = MusListSections(1, &count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(sections[1], "B");
    for (int i = 0; i < count; ++i)
        std::free(sections[i]);
    std::free(sections);

    m_dir.WriteFile("music/paths.txt", "2\r\n./music/Q.mus\r\n./music/P.mus\r\n");
    ASSERT_EQ(MusLoadSongListFile("./music/paths.txt"), MUS_OK);
    EXPECT_EQ(MusFindSong("q"), 0);
    EXPECT_EQ(MusFindSong("P"), 1);
    EXPECT_EQ(MusFindSong("R"), -1);

    // Next and previous wrap around the list.
    ASSERT_EQ(MusPlaySong(0), MUS_OK);
    MusNextSong();
    EXPECT_EQ(MusGetRequestedSong(), 1);
    MusNextSong();
    EXPECT_EQ(MusGetRequestedSong(), 0);
    MusPrevSong();
    EXPECT_EQ(MusGetRequestedSong(), 1);
    EXPECT_STREQ(MusGetCurrentSongRecord()->name, "Q");
}
