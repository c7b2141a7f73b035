// The text entry field CUIControlTextEntry: typed characters (letter case,
// Shift and Caps Lock, the input mode, the digit, numeric-pad and
// punctuation tables), the maximum length against paste, the editing keys,
// the history, leaving by Enter, Escape and a press outside, caret placement
// by the mouse, scrolling to the caret, the history in the settings file,
// and drawing.
//
// The application object runs with a screen of the test's own that reports
// the modifier keys it is told to and records the text-input hooks. The
// field's pictures and font are loose files of ".\override\" named in a key
// file: every glyph is 5 pixels wide, except "W" (9); the field pictures are
// 40 x 12 (the editing picture's width gives 38 pixels of room).

#include "app/CKelvorDravek.h"
#include "ui/DkUI.h"
#include "ui/DkUIControls.h"
#include "video/DkVideo.h"

#include "backend/TestHooks.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/IniWriter.h"
#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/MosaicWriter.h"
#include "fixtures/TempFolder.h"
#include "platform/DDrawFixtures.h"
#include "util/ByteOrder.h"
#include "win32/Win32.h"

#include "kelvor/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ddtest;

namespace {

constexpr int kW = ScreenWidth;
constexpr int kH = ScreenHeight;
constexpr DWORD kSentinel = 0x1234;
constexpr uint8_t kInk = 200;

// Panel at (100, 200); the field control at (10, 20) in it, its field
// picture at offset (4, 3) inside the control.
constexpr int kPanelX = 100, kPanelY = 200;
constexpr int kCtlX = 10, kCtlY = 20;
constexpr int kFieldX = 4, kFieldY = 3;

int GlyphWidth(int code) { return code == 'W' ? 9 : 5; }

std::string FontBytes()
{
    std::vector<fixtures::CellAnimWriter::Glyph> glyphs;
    for (int code = 1; code <= 126; ++code) {
        const uint16_t w = uint16_t(GlyphWidth(code));
        const bool blank = code == ' ';
        glyphs.push_back({uint8_t(code), w, 6, 0, 5, std::vector<uint8_t>(size_t(w) * 6, blank ? 0 : kInk)});
    }
    return fixtures::CellAnimWriter::Font(glyphs).Bytes();
}

// The caret: one 1 x 6 frame, centre (0, 0).
std::string CaretBytes()
{
    fixtures::CellAnimWriter w;
    std::vector<uint32_t> palette(256, 0);
    palette[0] = 0x00FF00;
    palette[5] = 0xFF0000;
    w.SetPalette(palette);
    w.AddCycle({uint16_t(w.AddFrame(1, 6, 0, 0, std::vector<uint8_t>(6, 5), true))});
    return w.Bytes();
}

std::string MosaicBytes(uint16_t width, uint16_t height, uint32_t rgb)
{
    fixtures::MosaicWriter m(width, height);
    m.SetAllPalettes([rgb](uint32_t, uint32_t) { return rgb; });
    return m.Bytes();
}

// A 106-byte control record of a text entry field (control 7, 60 x 20).
struct FieldSetup {
    const char* text = "";
    uint16_t maxLength = 20;
    int16_t letterCase = 0;
    int16_t inputMode = 0;
    const char* editing = "TEEDIT";
    const char* idle = "TEIDLE";
};
std::vector<uint8_t> FieldRecord(const FieldSetup& s)
{
    fixtures::TextEntryRecord r(7, kCtlX, kCtlY, 60, 20);
    r.kind = 1;
    r.background = "TEBACK";
    r.editingMosaic = s.editing;
    r.idleMosaic = s.idle;
    r.caret = "TECARET";
    r.fieldX = kFieldX;
    r.fieldY = kFieldY;
    r.font = "TEFONT";
    r.text = s.text;
    r.maxLength = s.maxLength;
    r.letterCase = uint16_t(s.letterCase);
    r.inputMode = uint16_t(s.inputMode);
    const std::string bytes = r.Bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> PanelRecord()
{
    std::vector<uint8_t> r(CUILayoutPanel::kRecordSize, 0);
    platform::WriteLE32(r.data(), 3);
    platform::WriteLE16(r.data() + 4, kPanelX);
    platform::WriteLE16(r.data() + 6, kPanelY);
    platform::WriteLE16(r.data() + 8, 300);
    platform::WriteLE16(r.data() + 10, 100);
    return r;
}

// A display mode with a back buffer (surface 0) and a keyed scratch surface.
using FieldMode = uitest::TableMode<3, 2>;

// The screen owning the panel: modifier keys as set, text-input hooks logged.
class KeyScreen : public CGameScreen {
public:
    BOOL GetCtrlKey() override { return m_ctrl; }
    BOOL GetShiftKey() override { return m_shift; }
    BOOL GetAltKey() override { return m_alt; }
    BOOL GetToggleKey() override { return m_caps; }
    void OnTextInputBegin(DWORD nMode) override { m_log.push_back("begin " + std::to_string(nMode)); }
    void OnTextInputEnd() override { m_log.push_back("end"); }

    BOOL m_ctrl = FALSE, m_shift = FALSE, m_alt = FALSE, m_caps = FALSE;
    std::vector<std::string> m_log;
};

// A field that records the lines entered.
class RecordingField : public CUIControlTextEntry {
public:
    using CUIControlTextEntry::CUIControlTextEntry;
    void OnTextEntered(CString s) override { m_entered.push_back(std::string((LPCSTR)s)); }
    std::vector<std::string> m_entered;
};

void SetClipboardText(const char* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const size_t n = std::strlen(text) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
    ASSERT_NE(SetClipboardData(CF_TEXT, h), nullptr);
    CloseClipboard();
}

std::string ClipboardText()
{
    if (!OpenClipboard(nullptr))
        return "<closed>";
    std::string s;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        s.assign(p, strnlen(p, GlobalSize(h)));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

class TextEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(uitest::StartApp(m_dir, m_app));

        ASSERT_NO_FATAL_FAILURE(uitest::LoadLooseResources(m_dir, *m_app,
                                                           {{"TEFONT", 1000, "tefont.bam", FontBytes()},
                                                            {"TECARET", 1000, "tecaret.bam", CaretBytes()},
                                                            {"TEBACK", 1004, "teback.mos", MosaicBytes(60, 20, 0x102030)},
                                                            {"TEEDIT", 1004, "teedit.mos", MosaicBytes(40, 12, 0x404040)},
                                                            {"TEIDLE", 1004, "teidle.mos", MosaicBytes(40, 12, 0x808080)},
                                                            {"TENARROW", 1004, "tenarrow.mos", MosaicBytes(2, 12, 0x808080)}}));

        uitest::ShowScreen(*m_app, m_mode, m_screen);
        Manager().m_pOwner = m_screen.get();
        m_panel = new CUILayoutPanel(&Manager(), PanelRecord().data());
        Manager().AddPanel(m_panel);
        Manager().m_bLoaded = TRUE;
        Manager().m_bEnabled = TRUE;
    }
    void TearDown() override
    {
        Manager().ReleaseCapture();
        Manager().Uninit();
        m_app->m_pCurrentScreen.store(nullptr);
        m_screen.reset();
        m_app.reset();
        uitest::ReleaseDirectDraw(m_dd, {m_back, m_scratch});
    }

    CUIManager& Manager() { return m_screen->m_manager; }

    RecordingField& AddField(const FieldSetup& setup = FieldSetup(), BOOL bRevert = FALSE)
    {
        auto* field = new RecordingField(m_panel, FieldRecord(setup).data(), bRevert);
        m_panel->AppendControl(field);
        return *field;
    }
    // A field that is editing, through the manager's keyboard capture.
    RecordingField& EditingField(const FieldSetup& setup = FieldSetup(), BOOL bRevert = FALSE)
    {
        RecordingField& field = AddField(setup, bRevert);
        Manager().SetCapture(&field, CUIManager::CaptureKeyboard);
        return field;
    }
    void Type(const std::vector<uint16_t>& keys)
    {
        for (uint16_t k : keys)
            EXPECT_TRUE(Manager().OnKeyDown(k));
    }
    static std::string Text(CUIControlTextEntry& f) { return std::string((LPCSTR)f.GetText()); }
    // Redraw counter after a key from a settled (not pending) state.
    static bool RedrawnBy(CUIControlTextEntry& f, uint16_t key)
    {
        f.m_nRedrawCounter.store(0);
        f.OnKeyDown(key);
        return f.m_nRedrawCounter.load() == 2;
    }

    void MakeSurfaces()
    {
        ASSERT_NO_FATAL_FAILURE(uitest::OpenDirectDraw(m_dd));
        m_back = MakeSurface(m_dd, kW, kH, k565);
        m_scratch = MakeSurface(m_dd, 160, 160, k565);
        ASSERT_NE(m_back, nullptr);
        ASSERT_NE(m_scratch, nullptr);
        DDCOLORKEY key{0x07E0, 0x07E0};
        ASSERT_EQ(m_scratch->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        m_mode.m_table[0] = m_back;
        m_mode.m_table[2] = m_scratch;
        m_mode.ReadPixelFormat(PixelFormatOf(k565));
        WritePixels(m_back, [](int, int) { return kSentinel; });
    }

    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app;
    std::unique_ptr<KeyScreen> m_screen;
    CUILayoutPanel* m_panel = nullptr;
    FieldMode m_mode;
    IDirectDraw* m_dd = nullptr;
    IDirectDrawSurface* m_back = nullptr;
    IDirectDrawSurface* m_scratch = nullptr;
};

} // namespace

TEST_F(TextEntry, ConstructionReadsTheRecordAndBindsItsResources)
{
    FieldSetup setup;
    setup.text = "abc";
    setup.maxLength = 12;
    setup.letterCase = 2;
    setup.inputMode = 2;
    RecordingField& f = AddField(setup, TRUE);
    EXPECT_EQ(Text(f), "abc");
    EXPECT_EQ(f.m_nMaxLength, 12);
    EXPECT_EQ(f.m_nLetterCase, 2);
    EXPECT_EQ(f.m_nInputMode, 2);
    EXPECT_EQ(f.m_nFieldX, kFieldX);
    EXPECT_EQ(f.m_nFieldY, kFieldY);
    EXPECT_EQ(f.m_nCaret, -1);
    EXPECT_FALSE(f.m_bEditing);
    EXPECT_EQ(f.m_nHistoryPosition, 1);
    EXPECT_EQ(f.m_nHistorySize, 1);
    EXPECT_EQ(f.m_bEndOnEnter, 1);
    EXPECT_EQ(f.m_bBackgroundRedraw, 1);
    EXPECT_EQ(f.m_font.m_rgbFirst, COLORREF(0xC8C8C8));
    EXPECT_EQ(f.m_font.m_rgbSecond, COLORREF(0x3C3C3C));
    ASSERT_NE(f.m_mosEditing.GetResource(), nullptr);
    ASSERT_NE(f.m_font.GetResourceObject(), nullptr);
    // Bound without queueing a background load.
    EXPECT_FALSE(f.m_mosEditing.m_resource.m_requested);
    EXPECT_FALSE(f.m_font.m_resource.m_requested);

    // An initial text filling all 32 bytes without a terminator stops there.
    std::vector<uint8_t> r = FieldRecord(FieldSetup());
    std::memset(r.data() + 0x44, 'q', 32);
    r[0x64] = 0xFF; // the maximum length's low byte follows the text
    auto* full = new CUIControlTextEntry(m_panel, r.data(), FALSE);
    m_panel->AppendControl(full);
    EXPECT_EQ(Text(*full), std::string(32, 'q'));
}

TEST_F(TextEntry, LettersFollowTheLetterCaseShiftAndCapsLock)
{
    struct Case {
        int16_t letterCase;
        BOOL shift, caps;
        const char* expected;
    };
    const Case cases[] = {
        {0, FALSE, FALSE, "a"}, {0, TRUE, FALSE, "A"}, {0, FALSE, TRUE, "A"}, {0, TRUE, TRUE, "a"},
        {2, FALSE, FALSE, "a"}, {2, TRUE, FALSE, "a"}, {1, FALSE, FALSE, "A"}, {7, TRUE, TRUE, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << c.letterCase << " shift " << c.shift << " caps " << c.caps);
        FieldSetup setup;
        setup.letterCase = c.letterCase;
        RecordingField& f = EditingField(setup);
        m_screen->m_shift = c.shift;
        m_screen->m_caps = c.caps;
        Type({0x41});
        EXPECT_EQ(Text(f), c.expected);
        EXPECT_EQ(f.m_nCaret, 1);
        m_screen->m_shift = m_screen->m_caps = FALSE;
    }
}

TEST_F(TextEntry, DigitsNumericPadAndPunctuationFollowTheirTables)
{
    struct Case {
        uint16_t key;
        BOOL shift;
        char expected;
    };
    const Case cases[] = {
        {0x30, FALSE, '0'}, {0x30, TRUE, ')'}, {0x35, TRUE, '%'}, {0x39, TRUE, '('},  {0x65, FALSE, '5'},
        {0x65, TRUE, '%'},  {0x60, TRUE, ')'}, {0x6A, TRUE, '*'}, {0x6B, FALSE, '+'}, {0x6D, TRUE, '-'},
        {0x6E, FALSE, '.'}, {0x6F, TRUE, '/'}, {0xBA, FALSE, ';'}, {0xBA, TRUE, ':'}, {0xBB, TRUE, '+'},
        {0xBC, TRUE, '<'},  {0xBD, TRUE, '_'}, {0xBE, FALSE, '.'}, {0xBF, TRUE, '?'}, {0xC0, TRUE, '~'},
        {0xDB, TRUE, '{'},  {0xDC, FALSE, '\\'}, {0xDD, TRUE, '}'}, {0xDE, FALSE, '\''}, {0xDE, TRUE, '"'},
        // The punctuation table compares the low byte only.
        {0x1BA, TRUE, ':'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c.key << " shift " << c.shift);
        RecordingField& f = EditingField();
        m_screen->m_shift = c.shift;
        Type({c.key});
        EXPECT_EQ(Text(f), std::string(1, c.expected));
    }
    m_screen->m_shift = FALSE;

    // Keys of no table insert nothing; key 0 matches no table entry.
    RecordingField& f = EditingField();
    Type({0x00, 0x70, 0x5B, 0xC1});
    EXPECT_EQ(Text(f), "");
}

TEST_F(TextEntry, InputModeTwoRefusesLettersAndSpaceOnly)
{
    FieldSetup setup;
    setup.inputMode = 2;
    RecordingField& f = EditingField(setup);
    EXPECT_EQ(m_screen->m_log.back(), "begin 2");
    Type({0x41, 0x5A, 0x20, 0x31, 0x67, 0x6B, 0xBE});
    EXPECT_EQ(Text(f), "17+.");
    EXPECT_FALSE(RedrawnBy(f, 0x20)); // the space says so; a refused letter still redraws
    EXPECT_TRUE(RedrawnBy(f, 0x41));
    EXPECT_EQ(Text(f), "17+.");
}

TEST_F(TextEntry, AltTypesNothingAndCtrlOnlyCopiesOrPastes)
{
    RecordingField& f = EditingField();
    Type({0x41});
    m_screen->m_alt = TRUE;
    EXPECT_FALSE(RedrawnBy(f, 0x42));
    m_screen->m_alt = FALSE;
    m_screen->m_ctrl = TRUE;
    EXPECT_FALSE(RedrawnBy(f, 0x42));
    m_screen->m_shift = TRUE;
    SetClipboardText("zz");
    EXPECT_FALSE(RedrawnBy(f, 0x56)); // Ctrl+Shift+V: nothing
    m_screen->m_shift = FALSE;
    EXPECT_EQ(Text(f), "a");

    // Ctrl+C and Ctrl+Insert copy the whole text.
    EXPECT_TRUE(RedrawnBy(f, 0x43));
    EXPECT_EQ(ClipboardText(), "a");
    f.SetText("bc");
    EXPECT_TRUE(RedrawnBy(f, 0x2D));
    EXPECT_EQ(ClipboardText(), "bc");
    m_screen->m_ctrl = FALSE;
}

TEST_F(TextEntry, AtMaximumLengthNothingIsTypedButPasteInsertsAllAndLeavesTheCaret)
{
    FieldSetup setup;
    setup.text = "abcd";
    setup.maxLength = 4;
    RecordingField& f = EditingField(setup);
    ASSERT_EQ(f.m_nCaret, 4);
    for (uint16_t key : {uint16_t(0x41), uint16_t(0x20), uint16_t(0x31), uint16_t(0x6A), uint16_t(0xBA)}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(RedrawnBy(f, key));
    }
    EXPECT_EQ(Text(f), "abcd");

    Type({0x25, 0x25}); // caret 2
    SetClipboardText("XYZ");
    m_screen->m_ctrl = TRUE;
    EXPECT_TRUE(RedrawnBy(f, 0x56));
    m_screen->m_ctrl = FALSE;
    EXPECT_EQ(Text(f), "abXYZcd");
    EXPECT_EQ(f.m_nCaret, 2);

    // Shift+Insert pastes too; an empty clipboard changes nothing.
    m_screen->m_shift = TRUE;
    Type({0x2D});
    EXPECT_EQ(Text(f), "abXYZXYZcd");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    Type({0x2D});
    m_screen->m_shift = FALSE;
    EXPECT_EQ(Text(f), "abXYZXYZcd");
    // A clipboard that another opener holds leaves the text as it is.
    SetClipboardText("Q");
    ASSERT_TRUE(OpenClipboard(nullptr));
    m_screen->m_ctrl = TRUE;
    Type({0x56});
    m_screen->m_ctrl = FALSE;
    CloseClipboard();
    EXPECT_EQ(Text(f), "abXYZXYZcd");
}

TEST_F(TextEntry, EditingKeysMoveTheCaretAndRemoveCharacters)
{
    FieldSetup setup;
    setup.text = "abcd";
    RecordingField& f = EditingField(setup);
    EXPECT_FALSE(RedrawnBy(f, 0x27)); // Right at the end
    EXPECT_FALSE(RedrawnBy(f, 0x2E)); // Delete at the end
    Type({0x08});                     // Backspace
    EXPECT_EQ(Text(f), "abc");
    EXPECT_EQ(f.m_nCaret, 3);
    Type({0x24}); // Home
    EXPECT_EQ(f.m_nCaret, 0);
    EXPECT_FALSE(RedrawnBy(f, 0x08)); // Backspace at 0
    EXPECT_FALSE(RedrawnBy(f, 0x25)); // Left at 0
    Type({0x2E});                     // Delete
    EXPECT_EQ(Text(f), "bc");
    Type({0x27, 0x42}); // Right, "b" inserted before the caret
    EXPECT_EQ(Text(f), "bbc");
    EXPECT_EQ(f.m_nCaret, 2);
    Type({0x23}); // End
    EXPECT_EQ(f.m_nCaret, 3);
    Type({0x25, 0x08});
    EXPECT_EQ(Text(f), "bc");
    EXPECT_EQ(f.m_nCaret, 1);
}

TEST_F(TextEntry, EnterKeepsOneHistoryCopyAndEndsEditing)
{
    RecordingField& f = EditingField();
    Type({0x41, 0x0D});
    EXPECT_EQ(f.m_entered, std::vector<std::string>{"a"});
    EXPECT_FALSE(f.m_bEditing);
    EXPECT_EQ(Manager().GetCaptureControl(), nullptr);
    EXPECT_EQ(m_screen->m_log, (std::vector<std::string>{"begin 0", "end"}));

    // Enter again with the same text: still one copy.
    f.m_nHistorySize = 10;
    Manager().SetCapture(&f, CUIManager::CaptureKeyboard);
    Type({0x0D});
    EXPECT_EQ(f.m_sHistory[0], CString("a"));
    EXPECT_TRUE(f.m_sHistory[1].IsEmpty());
    EXPECT_EQ(f.m_entered.size(), 2u);

    // A subclass that keeps editing after Enter.
    f.m_bEndOnEnter = 0;
    Manager().SetCapture(&f, CUIManager::CaptureKeyboard);
    Type({0x08, 0x42, 0x0D});
    EXPECT_TRUE(f.m_bEditing);
    EXPECT_EQ(Manager().GetCaptureControl(), &f);
    EXPECT_EQ(f.m_sHistory[0], CString("b"));
    EXPECT_EQ(f.m_sHistory[1], CString("a"));
}

TEST_F(TextEntry, HistoryRecallWithUpAndDown)
{
    // Size 1: the history holds only the last line and Up does nothing.
    RecordingField& one = EditingField();
    one.m_bEndOnEnter = 0;
    Type({0x41, 0x0D, 0x08, 0x42, 0x0D});
    EXPECT_EQ(one.m_sHistory[0], CString("b"));
    EXPECT_TRUE(one.m_sHistory[1].IsEmpty());
    EXPECT_FALSE(RedrawnBy(one, 0x26));
    EXPECT_FALSE(RedrawnBy(one, 0x28));

    // Size 10 with two lines, the newer in entry 0.
    RecordingField& f = EditingField();
    f.m_nHistorySize = 10;
    f.m_bEndOnEnter = 0;
    Type({0x41, 0x0D, 0x08, 0x42, 0x0D, 0x08});
    EXPECT_EQ(f.m_nHistoryPosition, 1);
    EXPECT_EQ(Text(f), "");
    Type({0x26}); // Up: entry 1
    EXPECT_EQ(Text(f), "a");
    EXPECT_EQ(f.m_nHistoryPosition, 2);
    EXPECT_EQ(f.m_nCaret, 1);
    EXPECT_FALSE(RedrawnBy(f, 0x26)); // entry 2 is empty
    Type({0x28});                     // Down: entry 0
    EXPECT_EQ(Text(f), "b");
    EXPECT_EQ(f.m_nHistoryPosition, 1);
    EXPECT_FALSE(RedrawnBy(f, 0x28)); // position 1: nothing further
}

TEST_F(TextEntry, EscapeAndPressesOutsideEndEditing)
{
    FieldSetup setup;
    setup.text = "old";
    RecordingField& f = EditingField(setup);
    Type({0x41, 0x1B});
    EXPECT_EQ(Text(f), "old");
    EXPECT_FALSE(f.m_bEditing);
    EXPECT_EQ(f.m_nCaret, -1);
    EXPECT_EQ(Manager().GetCaptureControl(), nullptr);

    // A press outside keeps the typed text without the revert flag ...
    Manager().SetCapture(&f, CUIManager::CaptureKeyboard);
    Type({0x42});
    f.OnLButtonDown(0, 0);
    EXPECT_EQ(Text(f), "oldb");
    EXPECT_FALSE(f.m_bEditing);

    // ... and restores the saved text with it, for either button.
    RecordingField& r = EditingField(setup, TRUE);
    Type({0x42});
    r.OnRButtonDown(kCtlX + kFieldX + 40, kCtlY + kFieldY); // just right of the field
    EXPECT_EQ(Text(r), "old");
    EXPECT_EQ(Manager().GetCaptureControl(), nullptr);
    Manager().SetCapture(&r, CUIManager::CaptureKeyboard);
    Type({0x42});
    r.OnRButtonDown(kCtlX + kFieldX + 39, kCtlY + kFieldY + 11); // inside: nothing
    EXPECT_TRUE(r.m_bEditing);
    r.OnLButtonDown(kCtlX + kFieldX, kCtlY + kFieldY + 12); // just below
    EXPECT_EQ(Text(r), "old");
    EXPECT_FALSE(r.m_bEditing);
}

TEST_F(TextEntry, ClicksStartEditingAndPlaceTheCaret)
{
    FieldSetup setup;
    setup.text = "abcd";
    setup.inputMode = 3;
    RecordingField& f = AddField(setup);
    const int x0 = kCtlX + kFieldX, y0 = kCtlY + kFieldY;
    f.SetActive(FALSE);
    f.OnLButtonDown(x0 + 1, y0 + 1);
    EXPECT_FALSE(f.m_bEditing); // inactive fields ignore presses
    f.SetActive(TRUE);

    // Through the manager: a press on the field takes the keyboard capture.
    Manager().OnLButtonDown(kPanelX + x0 + 1, kPanelY + y0 + 1);
    ASSERT_TRUE(f.m_bEditing);
    EXPECT_EQ(Manager().GetCaptureControl(), &f);
    EXPECT_EQ(m_screen->m_log, std::vector<std::string>{"begin 3"});
    EXPECT_EQ(f.m_nCaret, 4);
    EXPECT_EQ(f.m_sSavedText, CString("abcd"));

    struct Case {
        int px;
        int caret;
    };
    // 5-pixel glyphs: the caret goes before the character under the point.
    for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{7, 1}, Case{19, 3}, Case{20, 4}, Case{39, 4}}) {
        SCOPED_TRACE(c.px);
        f.OnLButtonDown(x0 + c.px, y0 + 5);
        EXPECT_EQ(f.m_nCaret, c.caret);
        EXPECT_TRUE(f.m_bEditing);
    }
}

TEST_F(TextEntry, ScrollingKeepsTheCaretInsideTheField)
{
    RecordingField& f = EditingField();
    // Ten 5-pixel characters in 38 pixels of room: seven stay visible.
    Type(std::vector<uint16_t>(10, 0x41));
    EXPECT_EQ(f.m_nFirstVisible, 3);
    Type({0x24}); // Home shows the start again
    EXPECT_EQ(f.m_nFirstVisible, 0);
    Type({0x23});
    EXPECT_EQ(f.m_nFirstVisible, 3);
    // Left moves the first visible character back only to the caret.
    Type({0x25, 0x25, 0x25, 0x25, 0x25, 0x25, 0x25, 0x25});
    EXPECT_EQ(f.m_nCaret, 2);
    EXPECT_EQ(f.m_nFirstVisible, 2);
    // A wide glyph counts by its own width: 9 + 4 x 5 + 9 = 38 does not fit.
    f.SetText("WaaaaW");
    EXPECT_EQ(f.m_nCaret, 6);
    EXPECT_EQ(f.m_nFirstVisible, 1);

    // A field whose editing picture is 2 pixels wide has no room at all:
    // the first visible character stops at the caret, never past the text.
    FieldSetup narrow;
    narrow.text = "abc";
    narrow.editing = "TENARROW";
    RecordingField& n = EditingField(narrow);
    EXPECT_EQ(n.m_nCaret, 3);
    EXPECT_EQ(n.m_nFirstVisible, 3);
    Type({0x41});
    EXPECT_EQ(n.m_nFirstVisible, 4);
    // One without any editing picture behaves the same.
    narrow.editing = "";
    RecordingField& none = EditingField(narrow);
    EXPECT_EQ(none.m_nFirstVisible, 3);
}

TEST_F(TextEntry, SetTextReplacesOnlyADifferentText)
{
    RecordingField& f = AddField();
    f.m_nRedrawCounter.store(0);
    f.SetText("");
    EXPECT_EQ(f.m_nRedrawCounter.load(), 0);
    f.SetText("a longer text than the maximum length of twenty");
    EXPECT_EQ(f.m_nRedrawCounter.load(), 2);
    EXPECT_EQ(f.m_nCaret, -1); // not editing: the caret stays away
    Manager().SetCapture(&f, CUIManager::CaptureKeyboard);
    f.SetText("xy");
    EXPECT_EQ(f.m_nCaret, 2);
    // Keys arriving while not editing change nothing.
    Manager().ReleaseCapture();
    f.KillFocus();
    f.OnKeyDown(0x08);
    f.OnKeyDown(0x41);
    EXPECT_EQ(Text(f), "xy");
}

TEST_F(TextEntry, HistoryLoadsFromAndSavesToTheSettingsFile)
{
    fixtures::IniWriter ini;
    ini.Section("Program Options").Set("Full Screen", 0);
    ini.Section("Lua Edit").Set("String0", std::string(140, 'x')).Set("String2", "two");
    ASSERT_TRUE(ini.WriteTo(m_dir / "Vesharn.ini"));
    RecordingField& f = AddField();
    f.LoadHistory("Lua Edit");
    EXPECT_EQ(f.m_sHistory[0], CString(std::string(127, 'x').c_str()));
    EXPECT_TRUE(f.m_sHistory[1].IsEmpty());
    EXPECT_EQ(f.m_sHistory[2], CString("two"));

    f.m_sHistory[0] = "first";
    f.m_sHistory[9] = "last";
    f.SaveHistory("Lua Edit");
    char buf[128];
    GetPrivateProfileStringA("Lua Edit", "String0", "?", buf, sizeof(buf), ".\\Vesharn.ini");
    EXPECT_STREQ(buf, "first");
    GetPrivateProfileStringA("Lua Edit", "String9", "?", buf, sizeof(buf), ".\\Vesharn.ini");
    EXPECT_STREQ(buf, "last");
    GetPrivateProfileStringA("Lua Edit", "String1", "?", buf, sizeof(buf), ".\\Vesharn.ini");
    EXPECT_STREQ(buf, ""); // written even when empty
}

TEST_F(TextEntry, RenderDrawsPicturesTextAndCaretInsideTheBox)
{
    MakeSurfaces();
    FieldSetup setup;
    setup.text = "ab";
    RecordingField& f = AddField(setup);
    const int fx = kPanelX + kCtlX + kFieldX, fy = kPanelY + kCtlY + kFieldY;
    const DWORD idle = Pack(k565, 0x80, 0x80, 0x80);
    const DWORD editing = Pack(k565, 0x40, 0x40, 0x40);

    // Nothing pending and not forced: nothing drawn.
    f.Render(FALSE);
    EXPECT_EQ(ReadPixels(m_back)[size_t(fy * kW + fx)], kSentinel);

    f.Invalidate();
    EXPECT_TRUE(f.NeedsRender());
    f.Render(FALSE);
    EXPECT_EQ(f.m_nRedrawCounter.load(), 1);
    std::vector<DWORD> px = ReadPixels(m_back);
    EXPECT_EQ(px[size_t(fy * kW + fx)], idle);
    // The text box is (fx + 1, fy + 1), 37 x 9; glyphs 6 high, baseline at
    // (9 >> 1) - (6 >> 1) + 6 = 7: rows 2 to 7 of the box hold ink.
    auto ink = [&](int x, int y) {
        const DWORD p = px[size_t((fy + 1 + y) * kW + fx + 1 + x)];
        return p != idle && p != editing && p != kSentinel;
    };
    EXPECT_TRUE(ink(0, 2));
    EXPECT_TRUE(ink(9, 7));
    EXPECT_FALSE(ink(10, 4)); // two glyphs end at 10
    EXPECT_FALSE(ink(0, 1));

    // Editing: the editing picture and the caret after the text.
    Manager().SetCapture(&f, CUIManager::CaptureKeyboard);
    f.Render(FALSE);
    px = ReadPixels(m_back);
    EXPECT_EQ(px[size_t(fy * kW + fx)], editing);
    EXPECT_EQ(px[size_t((fy + 1 + 1) * kW + fx + 1 + 10)], Pack(k565, 0xFF, 0, 0)); // the caret's column
    EXPECT_NE(px[size_t((fy + 1 + 1) * kW + fx + 1 + 11)], Pack(k565, 0xFF, 0, 0));

    // The counter runs out after two frames; a forced draw still draws.
    f.Render(FALSE);
    EXPECT_FALSE(f.NeedsRender());
    WritePixels(m_back, [](int, int) { return kSentinel; });
    f.Render(TRUE);
    EXPECT_EQ(ReadPixels(m_back)[size_t(fy * kW + fx)], editing);
    // An inactive field that is not drawn while inactive draws nothing.
    WritePixels(m_back, [](int, int) { return kSentinel; });
    f.SetActive(FALSE);
    f.Render(TRUE);
    EXPECT_EQ(ReadPixels(m_back)[size_t(fy * kW + fx)], kSentinel);
}

TEST_F(TextEntry, MissingRecordIsAnAssertionFailure)
{
    EXPECT_EXIT(CUIControlTextEntry(m_panel, nullptr, FALSE), ::testing::ExitedWithCode(3), "");
}
