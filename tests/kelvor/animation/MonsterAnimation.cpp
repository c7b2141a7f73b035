// The monster animation type: its kinds and their resources, colour-variant
// drawing and forced translucency, the sequence table, part names, refused
// ids and walking sounds.
#include "SheetAnimationTest.h"

#include "fixtures/LookupBitmap.h"

#include <string>

namespace {

using fixtures::CellSheet;

constexpr uint32_t kMudBody = 0x00408020;
constexpr uint32_t kMudEdge = 0x0000C0E0;

class MonsterAnimationTest : public SheetAnimationTest {};

CGameAnimationTypeMonster& AsMonster(CGameAnimationType& anim)
{
    auto* pMonster = dynamic_cast<CGameAnimationTypeMonster*>(&anim);
    EXPECT_NE(pMonster, nullptr);
    return *pMonster;
}

// The mud slime: sheets "MSLIG1" and "MSLIG2", the colour variant "MSLI_MU",
// no area tint, attribute A 51.
TEST_F(MonsterAnimationTest, TheMudSlimeRequestsItsSheetsAndVariant)
{
    Install(CellSheet::Family("MSLI", 2, 6), {{"MSLI_MU", VariantBitmap(kMudBody, kMudEdge)}});
    auto anim = Make(0x7902);
    CGameAnimationTypeMonster& monster = AsMonster(*anim);
    EXPECT_TRUE(monster.m_sheets.m_sheets[0].GetResourceName() == "MSLIG1");
    EXPECT_TRUE(monster.m_sheets.m_sheets[1].GetResourceName() == "MSLIG2");
    // With Sprite Mirror on no east sheet is requested.
    EXPECT_TRUE(monster.m_sheets.m_eastSheets[0].GetResourceName().IsEmpty());
    EXPECT_EQ(monster.m_hasVariant, 1);
    EXPECT_NE(monster.m_variantImage.GetResource(), nullptr);
    EXPECT_FALSE(anim->UsesAreaTint());
    EXPECT_EQ(anim->GetAttributeA(), 51);
    EXPECT_EQ(anim->GetAttributeB(), 255);
    EXPECT_EQ(anim->GetPersonalSpace(), 5);
    EXPECT_DOUBLE_EQ(anim->GetMoveScale(), 2.0);
    EXPECT_STREQ(anim->GetFallSound(), "");
    EXPECT_FALSE(anim->CanRecolor());

    g_bSpriteMirror.store(0);
    auto east = Make(0x7902);
    EXPECT_TRUE(AsMonster(*east).m_sheets.m_eastSheets[1].GetResourceName() == "MSLIG2E");
}

// The slime draws through the variant's palette and is never opaque: alpha
// 128 without a translucency byte, t * 128 / 255 + 128 with one, at most 255
// (the byte 255 must still show the slime, faintly).
TEST_F(MonsterAnimationTest, TheSlimeIsDrawnTranslucentThroughItsVariantPalette)
{
    Install(CellSheet::Family("MSLI", 2, 6), {{"MSLI_MU", VariantBitmap(kMudBody, kMudEdge)}});
    struct Case {
        uint8_t translucent;
        uint32_t alpha;
    };
    for (const Case& c : {Case{0, 128}, Case{128, 192}, Case{255, 255}}) {
        SCOPED_TRACE(int(c.translucent));
        m_mode.Fill([](int, int) { return kBack; });
        auto anim = Make(0x7902, 4);
        anim->SetSequence(11, 0);
        const RECT r = Draw(*anim, c.translucent);
        EXPECT_EQ(m_mode.Pixel(r.left + 4, r.top + 3), Blend(kMudBody, kBack, c.alpha));
        EXPECT_EQ(m_mode.Pixel(r.left, r.top + 3), Blend(kMudEdge, kBack, c.alpha));
    }
    EXPECT_EQ(CSheetFamily::ForcedTranslucentAlpha(255), 255);
}

// A monster that is not forced translucent draws opaque without a byte.
TEST_F(MonsterAnimationTest, AnOrdinaryMonsterIsOpaqueWithoutATranslucencyByte)
{
    Install(CellSheet::Family("MDOG", 2, 6), {{"MDOG_WA", VariantBitmap(kMudBody, kMudEdge)}});
    auto anim = Make(0x7401, 4);
    anim->SetSequence(11, 0);
    const RECT r = Draw(*anim);
    EXPECT_EQ(m_mode.Pixel(r.left + 4, r.top + 3), kMudBody);
    EXPECT_EQ(m_mode.Pixel(r.left, r.top + 3), kMudEdge);
}

// G2 holds codes 9 and 12 to 14; the sheet shows in the frame's height and
// the row in its width (facing 2 is cycle 8 * row + 1).
TEST_F(MonsterAnimationTest, TheSequenceTablePicksSheetRowAndCodeInEffect)
{
    Install(CellSheet::Family("MWLF", 2, 6));
    auto anim = Make(0x7B01, 2);
    struct Case {
        int16_t code;
        int sheet;
        int row;
        int16_t answer;
    };
    const Case cases[] = {
        {12, 1, 0, 0}, {9, 1, 2, 9}, {13, 1, 1, 0}, {14, 1, 0, 0}, {11, 0, 0, 11}, {4, 0, 3, 4},
        {6, 0, 4, 6},  {10, 0, 5, 10}, {7, 0, 2, 7}, {3, 0, 1, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anim->SetSequence(c.code, 0), c.answer) << c.code;
        const SIZE size = FrameSize(*anim);
        EXPECT_EQ(size.cy, SheetHeight(c.sheet, false)) << c.code;
        EXPECT_EQ(size.cx, CellSheet::Width(8 * c.row + 1, 0)) << c.code;
    }
}

TEST_F(MonsterAnimationTest, OnlyTheBearAndTheFirstWolfNameAPart)
{
    Install({});
    struct Case {
        uint16_t id;
        uint8_t location;
        const char* name;
    };
    const Case cases[] = {
        {0x7201, 0x00, "MBER1"}, {0x7200, 0x00, "MBER0"}, {0x7203, 0x00, ""},
        {0x7B00, 0x00, "MWLF0"}, {0x7B01, 0x00, ""},      {0x7201, 0x10, ""},
        {0x7A00, 0x30, ""},
    };
    for (const Case& c : cases) {
        auto anim = Make(c.id);
        CString sName = "stale";
        anim->GetPartResourceName(sName, c.location);
        EXPECT_STREQ(static_cast<LPCSTR>(sName), c.name) << std::hex << c.id;
    }
    auto dog = Make(0x7400);
    CString sName;
    EXPECT_EXIT(dog->GetPartResourceName(sName, 0), ::testing::ExitedWithCode(3), "ObjAnimation");
    EXPECT_EXIT(Make(0x7201)->GetPartResourceName(sName, 0x40), ::testing::ExitedWithCode(3), "ObjAnimation");
}

TEST_F(MonsterAnimationTest, UnknownKindsAndNibblesAreRefused)
{
    Install({});
    for (uint16_t id : {0x7002, 0x7300, 0x7E00, 0x7F01})
        EXPECT_EXIT(Make(id), ::testing::ExitedWithCode(3), "ObjAnimation") << std::hex << id;
    // The factory builds the monster class for the whole range.
    EXPECT_NE(dynamic_cast<CGameAnimationTypeMonster*>(Make(0x7001).get()), nullptr);
    EXPECT_NE(dynamic_cast<CGameAnimationTypeMonster*>(Make(0x7D00).get()), nullptr);
}

TEST_F(MonsterAnimationTest, AOneLetterKindAlwaysGetsTheBareWalkingSound)
{
    Install({});
    auto anim = Make(0x7B00);
    for (unsigned seed = 1; seed < 40; ++seed) {
        crt::srand(seed);
        char* pName = anim->GetWalkingSound(3);
        EXPECT_STREQ(pName, "WAL_31");
        delete[] pName;
    }
}

} // namespace

namespace {

// The zombie's lookup tables 1 and 2 are "rbzomb1" and "rbzomb2"; 3 to 5 stay
// the shared ones.
TEST_F(MonsterAnimationTest, TheZombieReadsItsOwnLookupTables)
{
    Install({}, {{"rbzomb1", fixtures::LookupBitmap(3).Bytes()},
                 {"rbzomb2", fixtures::LookupBitmap(4).Bytes()},
                 {"RNDBASE1", fixtures::LookupBitmap(1).Bytes()},
                 {"RNDBASE3", fixtures::LookupBitmap(5).Bytes()}});
    auto zombie = Make(0x7D00);
    auto ghoul = Make(0x7700);
    for (int row : {0, 4, 10}) {
        for (int column : {0, 7, 51}) {
            EXPECT_EQ(zombie->GetRandomBaseValue(1, row, column), fixtures::LookupBitmap::Pattern(3, row, column));
            EXPECT_EQ(zombie->GetRandomBaseValue(2, row, column), fixtures::LookupBitmap::Pattern(4, row, column));
            EXPECT_EQ(zombie->GetRandomBaseValue(3, row, column), fixtures::LookupBitmap::Pattern(5, row, column));
            EXPECT_EQ(ghoul->GetRandomBaseValue(1, row, column), fixtures::LookupBitmap::Pattern(1, row, column));
        }
    }
}

// Colour effects act on every image: per range while the creature has
// colour ranges, on the whole image (the tint for kind 0) otherwise.
TEST_F(MonsterAnimationTest, ColourEffectsReachEveryImage)
{
    g_bSpriteMirror.store(0);   // the east images take effects too
    Files cells = CellSheet::Family("MOGH", 2, 6);
    for (const auto& f : CellSheet::Family("METT", 2, 6))
        cells.push_back(f);
    Install(cells);
    auto ranged = Make(0x7000);
    auto plain = Make(0x7600);
    auto images = [](CGameAnimationType& anim) {
        CSheetFamily& sheets = AsMonster(anim).m_sheets;
        return std::vector<CCellImage*>{&sheets.m_sheets[0], &sheets.m_sheets[1], &sheets.m_eastSheets[0],
                                        &sheets.m_eastSheets[1]};
    };

    ranged->SetColorEffect(1, 0x02, 0x112233, 1);
    plain->SetColorEffect(1, 0x02, 0x112233, 1);
    plain->SetColorEffect(0, 0x00, 0x445566, 1);
    for (CCellImage* pImage : images(*ranged)) {
        const CImageEffects& e = pImage->m_imageState.m_effects;
        EXPECT_NE(e.m_lightenEffects[2], nullptr);
        EXPECT_EQ(e.m_lightenEffects[0], nullptr);
        EXPECT_EQ(e.m_fadeMask, 1u << 2);
    }
    for (CCellImage* pImage : images(*plain)) {
        const CImageEffects& e = pImage->m_imageState.m_effects;
        EXPECT_NE(e.m_lightenEffects[0], nullptr);
        EXPECT_EQ(e.m_fadeMask, 1u);
        EXPECT_EQ(e.m_tintColor, 0x445566u);
    }

    ranged->ResetColorEffect(0x02);
    plain->ResetColorEffects();
    for (CCellImage* pImage : images(*ranged)) {
        EXPECT_EQ(pImage->m_imageState.m_effects.m_lightenEffects[2], nullptr);
        EXPECT_EQ(pImage->m_imageState.m_effects.m_fadeMask, 0u);
    }
    for (CCellImage* pImage : images(*plain)) {
        const CImageEffects& e = pImage->m_imageState.m_effects;
        EXPECT_EQ(e.m_lightenEffects[0], nullptr);
        EXPECT_EQ(e.m_fadeMask, 0u);
        EXPECT_EQ(e.m_tintColor, 0xFFFFFFu);
    }

    ranged->SetColorEffectAll(2, 0x010101, 4);
    for (CCellImage* pImage : images(*ranged))
        for (int r = 0; r < 7; ++r)
            EXPECT_NE(pImage->m_imageState.m_effects.m_brightenEffects[r], nullptr) << r;
    EXPECT_EXIT(ranged->SetColorEffect(1, 0x52, 0, 1), ::testing::ExitedWithCode(3), "ObjAnimation");
}

} // namespace
