// The interface layout resource, demanded through the game's resource
// manager from loose ".chu" files: the header, panel and control accessors,
// repeated demands and the last release, and damaged files whose header,
// tables or records run past the end. Also the layout writer's records, on
// which the interface tests build.
#include "ui/CDkuiResource.h"

#include "app/CKelvorDravek.h"
#include "resource/DkDimm.h"
#include "util/ByteOrder.h"

#include "fixtures/KeyFileWriter.h"
#include "fixtures/LayoutWriter.h"
#include "fixtures/TempFolder.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::ReadLE16;
using platform::ReadLE32;

class DkuiResourceTest : public OverrideFolderTest {
protected:
    void Install(const std::vector<std::pair<std::string, std::string>>& files) { InstallFiles("chu", files); }

    // The layout object of a name, as the panel manager gets it; released
    // back to the manager by the test's end.
    CDkuiResource* Layout(const char* name)
    {
        CResource* pObject = m_app->m_dimm.GetResourceObject(CResourceName(name), 1002);
        if (pObject == nullptr)
            return nullptr;
        m_objects.push_back(pObject);
        return dynamic_cast<CDkuiResource*>(pObject);
    }

    void TearDown() override
    {
        for (CResource* pObject : m_objects)
            m_app->m_dimm.ReleaseResourceObject(pObject);
        m_objects.clear();
    }

    // Nothing parsed: every accessor answers null or 0. A failed parse keeps
    // the data pointer it was given (the base's data, still demanded); the
    // last release forgets it too.
    static void ExpectEmpty(const CDkuiResource& res, bool dataForgotten = true)
    {
        EXPECT_FALSE(res.m_bParsed);
        EXPECT_EQ(res.GetPanelCount(), 0u);
        EXPECT_EQ(res.GetPanel(0), nullptr);
        EXPECT_EQ(res.GetControlCount(0), 0u);
        EXPECT_EQ(res.GetControl(0, 0), nullptr);
        if (dataForgotten) {
            EXPECT_EQ(res.m_pLayoutData, nullptr);
        }
        EXPECT_EQ(res.m_pPanelTable, nullptr);
        EXPECT_EQ(res.m_pControlTable, nullptr);
    }

    std::vector<CResource*> m_objects;
};

// Two panels: the first at (100, 400) with a background and a push button at
// (10, 20) plus a caption; the second with background flag 2, a slider, a
// text entry, a text area and a scroll bar. Kind bytes and table lengths hold
// arbitrary values, which nothing reads.
fixtures::LayoutWriter SampleLayout()
{
    fixtures::LayoutWriter w;
    fixtures::LayoutPanel first(7, 100, 400, 300, 200);
    first.backgroundFlag = 1;
    first.background = "GUIBACK";
    const uint32_t p0 = w.AddPanel(first);
    fixtures::LayoutPanel second(0x12345678, 1, 2, 3, 4);
    second.backgroundFlag = 2;
    second.background = "IGNORED";
    const uint32_t p1 = w.AddPanel(second);

    fixtures::PushButtonRecord button(3, 10, 20, 40, 30);
    button.kind = 0xEE;
    button.flags = 1;
    button.animation = "GBTNSTD";
    button.cycle = 2;
    button.pressedFrame = 1;
    button.disabledFrame = 3;
    w.AddControl(p0, button);
    fixtures::CaptionRecord caption(0x10000000, 5, 6, 7, 8);
    caption.kind = 0x99;
    caption.strref = 4242;
    caption.font = "NORMAL";
    w.AddControl(p0, caption);

    fixtures::SliderRecord slider(1, 0, 0, 100, 10);
    slider.stepWidth = 20;
    slider.stepCount = 5;
    w.AddControl(p1, slider);
    fixtures::TextEntryRecord entry(2, 0, 0, 100, 10);
    entry.text = "HELLO";
    entry.maxLength = 12;
    w.AddControl(p1, entry);
    fixtures::TextAreaRecord area(3, 0, 0, 100, 10);
    area.scrollerId = 4;
    w.AddControl(p1, area);
    fixtures::ScrollerRecord bar(4, 0, 0, 100, 10);
    bar.textAreaId = 3;
    w.AddControl(p1, bar);
    w.OverrideControlLength(p1, 1, 0xFFFFFFFF);
    return w;
}

TEST_F(DkuiResourceTest, DemandGivesPanelsAndControlsAtTheirOffsets)
{
    const fixtures::LayoutWriter w = SampleLayout();
    Install({{"guitest", w.Bytes()}});
    CDkuiResource* pRes = Layout("GUITEST");
    ASSERT_NE(pRes, nullptr);
    ExpectEmpty(*pRes);

    BYTE* pData = static_cast<BYTE*>(pRes->Demand());
    ASSERT_NE(pData, nullptr);
    EXPECT_TRUE(pRes->m_bParsed);
    ASSERT_EQ(pRes->GetPanelCount(), 2u);
    EXPECT_EQ(pRes->GetPanel(2), nullptr);
    EXPECT_EQ(pRes->GetPanel(0xFFFFFFFFu), nullptr);

    const BYTE* pPanel = pRes->GetPanel(0);
    ASSERT_EQ(pPanel, pData + w.PanelTableOffset());
    EXPECT_EQ(ReadLE32(pPanel + CDkuiResource::PanelId), 7u);
    EXPECT_EQ(ReadLE16(pPanel + CDkuiResource::PanelX), 100);
    EXPECT_EQ(ReadLE16(pPanel + CDkuiResource::PanelY), 400);
    EXPECT_EQ(ReadLE16(pPanel + CDkuiResource::PanelBackgroundFlag), 1);
    EXPECT_EQ(std::memcmp(pPanel + CDkuiResource::PanelBackground, "GUIBACK\0", 8), 0);
    EXPECT_EQ(ReadLE32(pRes->GetPanel(1) + CDkuiResource::PanelId), 0x12345678u);

    // Counts per panel, records at the offsets the table gives.
    const uint32_t counts[] = {2, 4};
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(pRes->GetControlCount(i), counts[i]) << i;
        for (uint32_t j = 0; j < counts[i]; ++j)
            EXPECT_EQ(pRes->GetControl(i, j), pData + w.ControlRecordOffset(i, j)) << i << "," << j;
        EXPECT_EQ(pRes->GetControl(i, counts[i]), nullptr) << i;
    }
    EXPECT_EQ(pRes->GetControlCount(2), 0u);
    EXPECT_EQ(pRes->GetControl(2, 0), nullptr);

    const BYTE* pButton = pRes->GetControl(0, 0);
    EXPECT_EQ(ReadLE32(pButton + CDkuiResource::ControlId), 3u);
    EXPECT_EQ(ReadLE16(pButton + CDkuiResource::ControlX), 10);
    EXPECT_EQ(ReadLE16(pButton + CDkuiResource::ControlY), 20);
    EXPECT_EQ(ReadLE16(pButton + CDkuiResource::ControlKind) & CDkuiResource::ControlMouseTrackingBit,
              CDkuiResource::ControlMouseTrackingBit);
    EXPECT_EQ(ReadLE32(pRes->GetControl(0, 1) + 0x0E), 4242u);
    // Every full record fits, the last one ends exactly at the data's end.
    EXPECT_NE(pRes->GetControl(1, 3, CDkuiResource::ScrollerRecordSize), nullptr);
    EXPECT_EQ(pRes->GetBytesAfter(pRes->GetControl(1, 3)), CDkuiResource::ScrollerRecordSize);
    EXPECT_EQ(pRes->GetControl(1, 3, CDkuiResource::ScrollerRecordSize + 1), nullptr);

    pRes->Release();
    ExpectEmpty(*pRes);
}

TEST_F(DkuiResourceTest, RepeatedDemandSkipsTheParseAndLastReleaseForgets)
{
    Install({{"twice", SampleLayout().Bytes()},
             {"empty", fixtures::LayoutWriter().OverridePanelTableOffset(0xFFFFFFF0u).OverrideControlTableOffset(99).Bytes()}});
    CDkuiResource* pRes = Layout("TWICE");
    ASSERT_NE(pRes, nullptr);
    BYTE* pData = static_cast<BYTE*>(pRes->Demand());
    ASSERT_NE(pData, nullptr);

    // Spoil the signature in memory: a second demand while the first is held
    // answers the data without looking at it again.
    pData[0] = 'X';
    EXPECT_EQ(pRes->Demand(), pData);
    EXPECT_EQ(pRes->GetDemandCount(), 2);
    pData[0] = 'D';

    pRes->Release();
    EXPECT_EQ(pRes->GetPanelCount(), 2u);
    EXPECT_NE(pRes->GetControl(1, 3), nullptr);
    pRes->Release();
    EXPECT_EQ(pRes->GetDemandCount(), 0);
    ExpectEmpty(*pRes);

    // Parse with null answers the flag and changes nothing.
    EXPECT_FALSE(pRes->Parse(nullptr));
    ExpectEmpty(*pRes);

    // A demand after the last release parses again.
    ASSERT_NE(pRes->Demand(), nullptr);
    EXPECT_EQ(pRes->GetControlCount(1), 4u);
    EXPECT_TRUE(pRes->Parse(nullptr));
    // Bytes that are not the resource's own data are never parsed.
    std::string copy(reinterpret_cast<const char*>(pRes->GetData()), pRes->GetSize());
    EXPECT_FALSE(pRes->Parse(copy.data()));
    EXPECT_EQ(pRes->GetPanelCount(), 0u);
    pRes->Release();

    // A layout without panels loads and has nothing in it, wherever its
    // (empty) tables are said to lie.
    CDkuiResource* pEmpty = Layout("EMPTY");
    ASSERT_NE(pEmpty, nullptr);
    ASSERT_NE(pEmpty->Demand(), nullptr);
    EXPECT_EQ(pEmpty->GetPanelCount(), 0u);
    EXPECT_EQ(pEmpty->GetPanel(0), nullptr);
    pEmpty->Release();
}

TEST_F(DkuiResourceTest, BadHeaderOrTableFailsTheDemand)
{
    const uint32_t size = static_cast<uint32_t>(SampleLayout().Bytes().size());
    auto damaged = [](auto change) {
        fixtures::LayoutWriter w = SampleLayout();
        change(w);
        return w.Bytes();
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sig", damaged([](fixtures::LayoutWriter& w) { w.OverrideSignature("dkui"); })},
        {"version", damaged([](fixtures::LayoutWriter& w) { w.OverrideVersion("V1.0"); })},
        {"version2", damaged([](fixtures::LayoutWriter& w) { w.OverrideVersion("V2  "); })},
        {"short", std::string("DKUIV1  \x01\0\0\0", 12)},
        {"header19", damaged([](fixtures::LayoutWriter& w) { w.TruncateTo(19); })},
        {"count", damaged([](fixtures::LayoutWriter& w) { w.OverridePanelCount(0x10000000); })},
        {"ptable", damaged([size](fixtures::LayoutWriter& w) { w.OverridePanelTableOffset(size - 27); })},
        {"ptable2", damaged([](fixtures::LayoutWriter& w) { w.OverridePanelTableOffset(0xFFFFFFF0u); })},
        {"ctable", damaged([size](fixtures::LayoutWriter& w) { w.OverrideControlTableOffset(size - 8); })},
        {"ctable2", damaged([](fixtures::LayoutWriter& w) { w.OverrideControlTableOffset(0xFFFFFFF8u); })},
        {"first", damaged([](fixtures::LayoutWriter& w) { w.Panel(1).storedFirstIndex = 0x20000000u; })},
        {"ccount", damaged([](fixtures::LayoutWriter& w) { w.Panel(0).storedControlCount = 0xFFFF; })},
        // The records go and the last control-table entry is cut short.
        {"cut", damaged([](fixtures::LayoutWriter& w) { w.TruncateTo(w.ControlTableOffset() + w.ControlCount() * 8 - 1); })},
        {"nothing", std::string()},
    };
    Install(cases);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        CDkuiResource* pRes = Layout(c.first.c_str());
        ASSERT_NE(pRes, nullptr);
        EXPECT_EQ(pRes->Demand(), nullptr);
        ExpectEmpty(*pRes, /*dataForgotten=*/false);
        // The failed demand stays counted; one release balances it.
        EXPECT_EQ(pRes->GetDemandCount(), 1);
        pRes->Release();
        EXPECT_EQ(pRes->GetDemandCount(), 0);
        ExpectEmpty(*pRes);
    }
}

TEST_F(DkuiResourceTest, RecordsOutsideTheDataAreAbsent)
{
    fixtures::LayoutWriter w = SampleLayout();
    // A third panel without controls may point its first index anywhere.
    fixtures::LayoutPanel loose(9, 0, 0, 10, 10);
    loose.storedFirstIndex = 0xFFFFFFFFu;
    w.AddPanel(loose);
    const uint32_t size = static_cast<uint32_t>(w.Bytes().size());
    // Panel 0: the button's record lies past the end; the caption's common
    // part straddles it. Panel 1: the slider's record starts 20 bytes before
    // the end: its common part fits, its 52-byte layout does not.
    w.OverrideControlOffset(0, 0, size);
    w.OverrideControlOffset(0, 1, size - 10);
    w.OverrideControlOffset(1, 0, size - 20);
    w.OverrideControlOffset(1, 1, 0xFFFFFFF0u);
    Install({{"records", w.Bytes()}});

    CDkuiResource* pRes = Layout("RECORDS");
    ASSERT_NE(pRes, nullptr);
    BYTE* pData = static_cast<BYTE*>(pRes->Demand());
    ASSERT_NE(pData, nullptr);
    ASSERT_EQ(pRes->GetPanelCount(), 3u);
    EXPECT_EQ(pRes->GetControlCount(0), 2u);
    EXPECT_EQ(pRes->GetControl(0, 0), nullptr);
    EXPECT_EQ(pRes->GetControl(0, 1), nullptr);
    EXPECT_EQ(pRes->GetControl(1, 0), pData + size - 20);
    EXPECT_EQ(pRes->GetControl(1, 0, CDkuiResource::SliderRecordSize), nullptr);
    EXPECT_EQ(pRes->GetControl(1, 1), nullptr);
    // The undamaged records are still there.
    EXPECT_NE(pRes->GetControl(1, 2, CDkuiResource::TextAreaRecordSize), nullptr);
    EXPECT_NE(pRes->GetControl(1, 3, CDkuiResource::ScrollerRecordSize), nullptr);
    EXPECT_EQ(pRes->GetControlCount(2), 0u);
    EXPECT_EQ(pRes->GetControl(2, 0), nullptr);
    pRes->Release();
}

TEST_F(DkuiResourceTest, FactoryMakesTheLayoutClassForItsType)
{
    std::unique_ptr<CResource> pObject(m_app->CreateResourceObject(1002));
    ASSERT_NE(pObject, nullptr);
    const auto& rObject = *pObject;
    EXPECT_EQ(typeid(rObject), typeid(CDkuiResource));
    ExpectEmpty(*static_cast<CDkuiResource*>(pObject.get()));
}

// The writer's records: each has its layout's size and puts its fields where
// the classes read them.
TEST(LayoutWriterRecords, SizesAndFieldOffsets)
{
    fixtures::PushButtonRecord button(1, 2, 3, 4, 5);
    button.flags = 1;
    button.animation = "abcdefghij"; // cut to 8
    button.disabledFrame = 0x1E1E;
    fixtures::SliderRecord slider;
    slider.trackRight = 0x3232;
    slider.knob = "KNOB";
    fixtures::TextEntryRecord entry;
    entry.font = "FONT";
    entry.text = std::string(40, 'x'); // cut to 31 and a NUL
    entry.inputMode = 0x6868;
    fixtures::TextAreaRecord area;
    area.scrollerId = 0x2A2A2A2A;
    fixtures::CaptionRecord caption;
    caption.alignment = 0x2222;
    caption.font = "CAP";
    fixtures::ScrollerRecord bar;
    bar.textAreaId = 0x24242424;

    const struct {
        const char* what;
        std::string bytes;
        uint32_t size;
        uint32_t lastOffset; // the last field, holding its offset as a pattern
        uint32_t lastWidth;
    } rows[] = {
        {"button", button.Bytes(), CDkuiResource::PushButtonRecordSize, 0x1E, 2},
        {"slider", slider.Bytes(), CDkuiResource::SliderRecordSize, 0x32, 2},
        {"entry", entry.Bytes(), CDkuiResource::TextEntryRecordSize, 0x68, 2},
        {"area", area.Bytes(), CDkuiResource::TextAreaRecordSize, 0x2A, 4},
        {"caption", caption.Bytes(), CDkuiResource::CaptionRecordSize, 0x22, 2},
        {"bar", bar.Bytes(), CDkuiResource::ScrollerRecordSize, 0x24, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(row.bytes.size(), row.size);
        const BYTE* p = reinterpret_cast<const BYTE*>(row.bytes.data());
        const uint32_t pattern = row.lastOffset * 0x01010101u;
        if (row.lastWidth == 2)
            EXPECT_EQ(ReadLE16(p + row.lastOffset), pattern & 0xFFFF);
        else
            EXPECT_EQ(ReadLE32(p + row.lastOffset), pattern);
    }
    const BYTE* pButton = reinterpret_cast<const BYTE*>(rows[0].bytes.data());
    EXPECT_EQ(ReadLE32(pButton), 1u);
    EXPECT_EQ(ReadLE16(pButton + 10), 5);
    EXPECT_EQ(ReadLE16(pButton + 12), 0x100);
    EXPECT_EQ(std::memcmp(pButton + 0x0E, "abcdefgh", 8), 0);
    EXPECT_EQ(std::memcmp(rows[1].bytes.data() + 0x16, "KNOB\0\0\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(rows[2].bytes.data() + 0x3A, "FONT\0\0\0\0", 8), 0);
    EXPECT_EQ(rows[2].bytes.substr(0x44, 32), std::string(31, 'x') + '\0');
    EXPECT_EQ(std::memcmp(rows[4].bytes.data() + 0x12, "CAP\0\0\0\0\0", 8), 0);
}

} // namespace
