// The map notes: the table and the area's list, "autonote.ini", placing,
// typing, editing and deleting, hiding automatic notes in the fog, the
// limits of the table and of a text.
#include "kelvor/gamescreens/MapRig.h"
#include "win32/PathMap.h"

#include "win32/Input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace fixtures;

class MapNotesTest : public MapRigTest {
protected:
    void SetUp() override
    {
        MapRigTest::SetUp();
        if (HasFatalFailure())
            return;
        AddMember();
    }
    // A note of an area's list.
    static void Keep(CGameArea* pArea, int32_t x, int32_t y, const char* szText, int32_t kind)
    {
        auto* pNote = new CMapNote;
        pNote->x = x;
        pNote->y = y;
        pNote->text = szText;
        pNote->kind = kind;
        pNote->colour = kind != 0 ? 255 : 0xFFFFFF;
        pArea->automapNotes.AddTail(pNote);
    }
    // Draws with a 16-bit display, so that the notes get their markers.
    void Draw()
    {
        if (m_back == nullptr)
            AttachDisplay(*m_map);
        View()->InvalidateMap();
        RenderFrame();
    }
    // Places a user note with a right click on map pixel (mx, my) and types
    // its text (none: Enter on the empty field).
    void PlaceNote(int32_t mx, int32_t my, const std::string& text)
    {
        RightClickAt(MapPoint(mx, my));
        ASSERT_EQ(m_map->m_bEditing, 1);
        Type(text);
    }
};

TEST_F(MapNotesTest, AnAreaWithoutNotesReadsTheFileAtEveryActivation)
{
    WriteAutoNotes({{"AR0200", {{1, 2, kNoteTextRef}}}});
    Open();
    EXPECT_EQ(m_map->m_nNotes, 0);
    Close();
    WriteAutoNotes({{"ar0100", {{30, 33, kNoteTextRef + 1}, {60, 66, kNoteTextRef + 2}}}});
    Open();
    const std::vector<CMapNote> notes = Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].x, 30);
    EXPECT_EQ(notes[0].y, 33);
    EXPECT_EQ(std::string(notes[0].text), "Note 1");
    EXPECT_EQ(notes[0].kind, 1);
    EXPECT_EQ(notes[0].colour, 255);
    EXPECT_EQ(notes[0].marker.left, -1);
    EXPECT_EQ(notes[0].marker.bottom, -1);
    EXPECT_EQ(std::string(notes[1].text), "Note 2");
    // Once stored, the area keeps them and the file is not read again.
    Close();
    ASSERT_EQ(AreaNotes(m_area).size(), 2u);
    WriteAutoNotes({{"AR0100", {{5, 5, kNoteTextRef + 3}}}});
    Open();
    ASSERT_EQ(m_map->m_nNotes, 2);
    EXPECT_EQ(std::string(m_map->m_notes[0].text), "Note 1");
}

TEST_F(MapNotesTest, AnEmptyTableIsStoredSoThatADeletedLastNoteStaysDeleted)
{
    Keep(m_area, 300, 300, "mine", 0);
    Open();
    ASSERT_EQ(m_map->m_nNotes, 1);
    m_map->DeleteNote(0);
    Close();
    EXPECT_TRUE(AreaNotes(m_area).empty());
    Open();
    EXPECT_EQ(m_map->m_nNotes, 0);
}

// The notes are those of the area the map shows, not of the area on screen.
TEST_F(MapNotesTest, NotesBelongToTheAreaTheMapShows)
{
    CGameArea* pOther = OtherArea();
    Keep(pOther, 10, 10, "other", 0);
    m_game->m_visibleAreaIndex = 1;
    Open();
    ASSERT_EQ(m_map->m_pMapArea, m_area);
    EXPECT_EQ(m_map->m_nNotes, 0);
    PlaceNote(50, 50, "HERE");
    Close();
    ASSERT_EQ(AreaNotes(m_area).size(), 1u);
    EXPECT_EQ(AreaNotes(m_area)[0].colour, 0xFFFFFF);
    EXPECT_EQ(AreaNotes(m_area)[0].kind, 0);
    ASSERT_EQ(AreaNotes(pOther).size(), 1u);
    EXPECT_EQ(std::string(AreaNotes(pOther)[0].text), "other");
}

TEST_F(MapNotesTest, ARightClickPlacesANoteWhoseTextIsTyped)
{
    Open();
    const LayoutPoint pt = MapPoint(40, 50);
    RightClickAt(pt);
    ASSERT_EQ(m_map->m_nNotes, 1);
    const CMapNote& note = m_map->m_notes[0];
    EXPECT_EQ(note.x, pt.x);
    EXPECT_EQ(note.y, pt.y);
    EXPECT_EQ(note.kind, 0);
    EXPECT_EQ(note.colour, 0xFFFFFF);
    EXPECT_EQ(note.marker.left, pt.x);
    EXPECT_EQ(note.marker.top, pt.y - 20);
    EXPECT_EQ(note.marker.right, pt.x + 18);
    EXPECT_EQ(note.marker.bottom, pt.y);
    EXPECT_EQ(m_map->m_bEditing, 1);
    EXPECT_EQ(Field()->m_bActive, 1);
    EXPECT_EQ(m_map->m_manager.GetCaptureControl(), Field());
    Type("AB1");
    EXPECT_EQ(m_map->m_bEditing, 0);
    EXPECT_EQ(m_map->m_manager.GetCaptureControl(), nullptr);
    EXPECT_EQ(std::string(m_map->m_notes[0].text), std::string(Field()->GetText()));
    EXPECT_EQ(m_map->m_notes[0].text.GetLength(), 3);
    // While editing a right press does nothing.
    RightClickAt(MapPoint(100, 50));
    Type("", false);
    EXPECT_EQ(m_map->m_nNotes, 2);
    m_map->m_bEditing = 1;
    RightClickAt(MapPoint(120, 50));
    EXPECT_EQ(m_map->m_nNotes, 2);
}

// How an edit of a note just placed ends.
TEST_F(MapNotesTest, AnEmptyOrAbandonedNoteIsDeletedAndEscEscKeepsIt)
{
    struct Case {
        const char* what;
        std::vector<BYTE> keys;
        bool clickAfter;
        int32_t notesLeft;
        bool screenLeft;
    };
    const Case cases[] = {
        {"Enter on an empty text", {VK_RETURN}, false, 0, false},
        {"Esc, then a click", {VK_ESCAPE}, true, 0, false},
        {"typed, Esc, then a click: the text before the edit", {'X', VK_ESCAPE}, true, 0, false},
        {"Esc, then Esc", {VK_ESCAPE, VK_ESCAPE}, false, 1, true},
    };
    for (const Case& c : cases) {
        Open();
        RightClickAt(MapPoint(40, 50));
        ASSERT_EQ(m_map->m_nNotes, 1) << c.what;
        for (BYTE key : c.keys)
            PressKey(key);
        if (c.clickAfter)
            ClickAt(Centre(3, kMapAddNoteButton));
        EXPECT_EQ(Current() != m_map, c.screenLeft) << c.what;
        if (!c.screenLeft) {
            EXPECT_EQ(m_map->m_bEditing, 0) << c.what;
            EXPECT_EQ(m_map->m_nNotes, c.notesLeft) << c.what;
            Close();
        }
        const std::vector<CMapNote> kept = AreaNotes(m_area);
        ASSERT_EQ(int32_t(kept.size()), c.notesLeft) << c.what;
        if (!kept.empty())
            EXPECT_TRUE(kept[0].text.IsEmpty()) << c.what;
        while (!m_area->automapNotes.IsEmpty())
            delete m_area->automapNotes.RemoveHead();
    }
}

TEST_F(MapNotesTest, HoveringShowsANotesTextAndAClickEditsAUserNote)
{
    ExploreAll();
    WriteAutoNotes({{"AR0100", {{200, 100, kNoteTextRef + 4}}}});
    Open();
    PlaceNote(40, 50, "OLD");
    const std::string typed = std::string(m_map->m_notes[1].text);
    Draw();
    // Over the user note (its marker reaches 20 pixels above its point).
    const LayoutPoint user = MapPoint(45, 40);
    MoveTo(user);
    EXPECT_EQ(Field()->m_bActive, 1);
    EXPECT_EQ(FieldText(), typed);
    // Over the automatic one, drawn at its map point.
    MoveTo(MapPoint(205, 95));
    EXPECT_EQ(FieldText(), "Note 4");
    MoveTo(MapPoint(150, 130));
    EXPECT_EQ(Field()->m_bActive, 0);
    EXPECT_EQ(FieldText(), "");
    // During a drag of the view the field is hidden and empty, even over a
    // note.
    MoveTo(user);
    ASSERT_EQ(Field()->m_bActive, 1);
    View()->m_bDragging = 1;
    MoveTo(user);
    EXPECT_EQ(Field()->m_bActive, 0);
    EXPECT_EQ(FieldText(), "");
    View()->m_bDragging = 0;
    // A click on the user note edits the text the hover put in the field.
    MoveTo(user);
    ClickAt(user);
    EXPECT_EQ(m_map->m_bEditing, 1);
    EXPECT_EQ(m_map->m_nEditedNote, 1);
    Type("2");
    EXPECT_EQ(std::string(m_map->m_notes[1].text), std::string(Field()->GetText()));
    EXPECT_EQ(m_map->m_notes[1].text.GetLength(), int(typed.size()) + 1);
    // A click on the automatic note edits nothing and moves the view.
    Settle();
    ClickAt(MapPoint(205, 95));
    EXPECT_EQ(m_map->m_bEditing, 0);
    EXPECT_NE(ViewPosition().x, 0);
    EXPECT_EQ(std::string(m_map->m_notes[0].text), "Note 4");
}

// An automatic note shows where its fog cell and the four next to it are
// explored; a point outside the fog map is never looked up and stays hidden.
TEST_F(MapNotesTest, AutomaticNotesHideInTheFog)
{
    struct Case {
        const char* what;
        int32_t x, y;
        POINT unexplored;
        bool shown;
    };
    const Case cases[] = {
        {"explored", 31, 31, {-1, -1}, true},
        {"its own cell unexplored", 31, 31, {10, 10}, false},
        {"the cell above unexplored", 31, 31, {10, 9}, false},
        {"the cell at the left unexplored", 31, 31, {9, 10}, false},
        {"a cell two away unexplored", 31, 31, {12, 10}, true},
        {"left of the map", -3, 31, {-1, -1}, false},
        {"above the map", 31, -1, {-1, -1}, false},
        {"beyond the map's width", 240, 31, {-1, -1}, false},
        {"beyond the map's height", 31, 135, {-1, -1}, false},
    };
    for (const Case& c : cases) {
        ExploreAll();
        if (c.unexplored.x >= 0)
            *m_area->visibility.CellAt(c.unexplored.x, c.unexplored.y) &= uint8_t(~CVisibility::ExploredBit);
        WriteAutoNotes({{"AR0100", {{c.x, c.y, kNoteTextRef}}}});
        Open();
        ASSERT_EQ(m_map->m_nNotes, 1) << c.what;
        Draw();
        const RECT r = m_map->m_notes[0].marker;
        if (c.shown) {
            const LayoutPoint pt = MapPoint(c.x, c.y);
            EXPECT_EQ(r.left, pt.x) << c.what;
            EXPECT_EQ(r.top, pt.y - 20) << c.what;
            EXPECT_EQ(Pixel(pt.x + 1, pt.y - 1), Rgb(kAutoNoteMarkerColour)) << c.what;
        } else {
            EXPECT_EQ(r.left, -1) << c.what;
            EXPECT_EQ(r.bottom, -1) << c.what;
        }
        Close();
        while (!m_area->automapNotes.IsEmpty())
            delete m_area->automapNotes.RemoveHead();
    }
}

TEST_F(MapNotesTest, TheTableHoldsAtMost256Notes)
{
    Open();
    for (int n = 0; n < CVtxScreenMap::kMaxNotes; ++n) {
        m_map->AddNote(n, 100);
        m_map->EndNoteEdit();
    }
    ASSERT_EQ(m_map->m_nNotes, 256);
    m_map->StartAddingNote();
    EXPECT_FALSE(m_map->IsAddingNote());
    RightClickAt(MapPoint(10, 10));
    EXPECT_EQ(m_map->m_nNotes, 256);
    EXPECT_EQ(m_map->m_bEditing, 0);
    Close();
    // An area list longer than the table fills the table only.
    for (int n = 0; n < 44; ++n)
        Keep(m_area, n, n, "more", 0);
    ASSERT_EQ(m_area->automapNotes.GetCount(), 300);
    Open();
    EXPECT_EQ(m_map->m_nNotes, 256);
}

TEST_F(MapNotesTest, TheFilesCountIsKeptToTheTable)
{
    const std::pair<const char*, int32_t> cases[] = {{"-5", 0}, {"0", 0}, {"3", 3}, {"256", 256}, {"300", 256}};
    for (const auto& [count, expected] : cases) {
        m_dir.WriteFile("autonote.ini", "[AR0100]\r\ncount=" + std::string(count) + "\r\nxPos1=7\r\ntext1=9110\r\n");
        CMapNote notes[CVtxScreenMap::kMaxNotes];
        EXPECT_EQ(CVtxScreenMap::ReadAutoNotes(CVtxScreenMap::GetAutoNoteFileName(), "AR0100", notes,
                                               CVtxScreenMap::kMaxNotes),
                  expected)
            << count;
        if (expected > 0) {
            EXPECT_EQ(notes[0].x, 7);
            EXPECT_EQ(std::string(notes[0].text), "Note 0");
            EXPECT_EQ(notes[1].x, 0);
        }
    }
    // A missing file or section gives none.
    std::filesystem::remove(m_dir / "autonote.ini");
    CMapNote note;
    EXPECT_EQ(CVtxScreenMap::ReadAutoNotes(CVtxScreenMap::GetAutoNoteFileName(), "AR0100", &note, 1), 0);
}

TEST_F(MapNotesTest, TextsAreCutAt499Characters)
{
    AddTexts({{kNoteTextRef + 5, std::string(600, 't')}});
    WriteAutoNotes({{"AR0100", {{1, 1, kNoteTextRef + 5}}}});
    Open();
    ASSERT_EQ(m_map->m_nNotes, 1);
    EXPECT_EQ(m_map->m_notes[0].text.GetLength(), 499);
    m_map->AddNote(10, 10);
    m_map->SetEditedNoteText(CString(std::string(700, 'u').c_str()));
    EXPECT_EQ(m_map->m_notes[1].text.GetLength(), 499);
    // The record keeps them whole, with their terminator.
    uint8_t record[CMapNote::RecordSize];
    m_map->m_notes[1].WriteRecord(record);
    EXPECT_EQ(record[8 + 498], 'u');
    EXPECT_EQ(record[8 + 499], 0);
}

// The working folder is asked for its length: a folder deeper than 260
// characters still finds its notes.
TEST_F(MapNotesTest, TheNotesFileIsFoundInADeepWorkingFolder)
{
    std::filesystem::path deep = m_dir.Path();
    while (deep.string().size() < 400)
        deep /= "a_rather_long_folder_name";
    std::filesystem::create_directories(deep);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(deep);
    platform::ForgetCurrentFolder();
    std::ofstream(deep / "autonote.ini") << AutoNoteIni({{"AR0100", {{4, 5, kNoteTextRef + 6}}}});
    const CString file = CVtxScreenMap::GetAutoNoteFileName();
    CMapNote note;
    const int32_t n = CVtxScreenMap::ReadAutoNotes(file, "AR0100", &note, 1);
    std::filesystem::current_path(before);
    platform::ForgetCurrentFolder();
    EXPECT_GT(file.GetLength(), 400);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(note.y, 5);
    EXPECT_EQ(std::string(note.text), "Note 6");
}

// Notes are loaded and stored for an area without a map picture, though
// they are not drawn.
TEST_F(MapNotesTest, AnAreaWithoutAPictureKeepsItsNotes)
{
    PlaceInOtherArea(0);
    WriteAutoNotes({{"AR0200", {{1, 2, kNoteTextRef}}}});
    Open();
    ASSERT_EQ(m_map->m_pMapArea, OtherArea());
    ASSERT_EQ(m_map->m_nNotes, 1);
    RightClickAt(MapPoint(10, 10));
    Type("Z");
    EXPECT_EQ(m_map->m_nNotes, 2);
    Close();
    EXPECT_EQ(AreaNotes(OtherArea()).size(), 2u);
}

} // namespace
