// The animation holder and the factory: which class an animation id gets,
// the facing the class is given, the holder's checks and what it forwards.
#include "animation/ObjAnimation.h"
#include "animation/zvanimation.h"

#include "kelvor/creature/CreatureGameTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Tests CGameAnimationType::Create, which turns an id, colour bytes and a facing into a concrete
// type, and CGameAnimation, which owns one such type and passes calls on to it. The factory tests
// build real types and examine them by casts and by their answers. The holder tests put a
// RecordingType into m_animationType, so that each forwarded call can be compared by name,
// arguments and answer. The Forwards table serves two of them: once with a type in place, and once
// with empty holders, where each call must end the program. A type stored in a holder is deleted
// by it; one used directly is deleted by the test.
const uint8_t kColors[7] = {1, 2, 3, 4, 5, 6, 7};

// ---- The factory ---------------------------------------------------------------------------

TEST(AnimationFactory, TheTopFourBitsPickTheClass)
{
    struct Case {
        uint16_t id;
        bool character;
    };
    // Both ends of the 0x5, 0xE and 0xD ranges appear, so the low 12 bits are shown not to change
    // the class. Ids of the other groups still give an object, just not a character.
    const Case cases[] = {
        {0x5000, true},  {0x5FFF, true},  {0xE000, true},  {0xE032, true},  {0xEFFF, true},
        {0x6000, true},  {0x6032, true},  {0x0000, false}, {0x4012, false}, {0xD000, false},
        {0xD123, false}, {0xDFFF, false}, {0xF000, false}, {0xFFFF, false},
    };
    for (const Case& c : cases) {
        CGameAnimationType* pType = CGameAnimationType::Create(c.id, kColors, 0, nullptr);
        // A fatal check, because the lines below dereference the pointer.
        ASSERT_NE(pType, nullptr);
        EXPECT_EQ(dynamic_cast<CGameAnimationTypeZorvanthelCharacter*>(pType) != nullptr, c.character)
            << std::hex << c.id;
        // The character class keeps its luminance bit apart from the id; the
        // clown (0x6) builds its character part as 0xE.
        const bool clown = (c.id & 0xF000) == 0x6000;
        // A 0x6 id must pass this cast and the character cast above, so one object answers as both
        // classes.
        EXPECT_EQ(dynamic_cast<CGameAnimationTypeClown*>(pType) != nullptr, clown) << std::hex << c.id;
        // The mask applies to both branches of the conditional. For example, 0x6032 gains 0x8000
        // and is kept as 0xE032, while 0x5FFF loses the 0x800 bit and is kept as 0x57FF.
        if (c.character)
            EXPECT_EQ(pType->m_animationId, (clown ? c.id | 0x8000 : c.id) & ~0x800) << std::hex << c.id;
        delete pType;
    }
}

TEST(AnimationFactory, A0xDIdIsABareRootWithTheRootsAnswers)
{
    CGameAnimation holder;
    // The holder owns the new object from here on, so this test has no delete.
    holder.m_animationType = CGameAnimationType::Create(0xD123, kColors, 0, nullptr);
    ASSERT_NE(holder.m_animationType, nullptr);
    // typeid on the dereferenced pointer compares the exact class; a dynamic_cast would also
    // accept a class derived from the root.
    EXPECT_TRUE(typeid(*holder.m_animationType) == typeid(CGameAnimationType));
    // The root has no frame to report, hence -1, and it counts as being at the start and at the
    // end of its sequence at the same time.
    EXPECT_EQ(holder.GetCurrentFrame(), -1);
    EXPECT_TRUE(holder.IsSequenceEnd());
    EXPECT_TRUE(holder.IsSequenceStart());
    EXPECT_EQ(holder.GetPersonalSpace(), 3);
    EXPECT_FALSE(holder.IsMirrored());
    EXPECT_FALSE(holder.IsRebuilding());
    // The root hands the requested code back unchanged, unlike the sheet types, which may answer
    // with another code.
    EXPECT_EQ(holder.SetSequence(6, 0), 6);
    // Drawing touches neither the viewport nor the target.
    const RECT r{0, 0, 10, 10};
    const POINT pt{5, 5};
    // There is no EXPECT here because returning is the result: using either null pointer would
    // crash the test program.
    holder.Render(nullptr, nullptr, 0, r, pt, pt, 0, 0xFFFFFF, r, 0, FALSE, 0, 0);
}

TEST(AnimationFactory, MissingColourBytesAreAnAssertion)
{
    // EXPECT_EXIT runs the statement in a child process, so the exit with code 3 does not stop the
    // other tests; the child's error output must also contain the given text.
    EXPECT_EXIT(CGameAnimationType::Create(0xD123, nullptr, 0, nullptr), ::testing::ExitedWithCode(3),
                "ObjAnimation");
    // The same check for an id of the character class, so that both a bare root and a derived type
    // are refused without colours.
    EXPECT_EXIT(CGameAnimationType::Create(0xE032, nullptr, 0, nullptr), ::testing::ExitedWithCode(3),
                "ObjAnimation");
}

// The facing reaches the character class modulo 16: with Sprite Mirror on,
// the facings from 9 on are drawn mirrored. The section gives the animation a
// standing cell to face with.
class AnimationFactoryFacingTest : public CreatureGameTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines below work on the game object and files
        // that the base fixture provides.
        CreatureGameTest::SetUp();
        InstallFiles("bmp", {});
        // The section name matches the id used in the test: the low digits of 0xE032 are 0x32,
        // which is 50 in decimal.
        m_game->m_resourceData.SetValue("50", "stand", "CSTAND");
        // The setting is global and decides what IsMirrored answers, so it is set here and not
        // taken as found.
        g_bSpriteMirror = 1;
    }
};

TEST_F(AnimationFactoryFacingTest, TheFacingIsTakenModulo16)
{
    struct Case {
        uint16_t facing;
        bool mirrored;
    };
    // Reduced modulo 16, 17 becomes 1, 25 becomes 9, 16 becomes 0, 0xFFFF becomes 15 and 0xFFF8
    // becomes 8. The last is the highest facing that is not mirrored, and 9 is the first that is.
    const Case cases[] = {
        {1, false}, {17, false}, {15, true}, {0xFFFF, true}, {9, true}, {25, true}, {16, false}, {0xFFF8, false},
    };
    for (const Case& c : cases) {
        CGameAnimationType* pType = CGameAnimationType::Create(0xE032, kColors, c.facing, nullptr);
        // Comparing with FALSE turns the BOOL into a bool, so any nonzero answer counts as
        // mirrored.
        EXPECT_EQ(pType->IsMirrored() != FALSE, c.mirrored) << std::hex << c.facing;
        delete pType;
    }
}

// ---- The holder -----------------------------------------------------------------------------

// An animation type that records each operation the holder forwards to it:
// its name and its arguments, and answers with values of its own.
class RecordingType : public CGameAnimationType {
public:
    // Name of the latest operation only; each call to Record replaces it together with args.
    std::string op;
    std::vector<int64_t> args;
    // Set only by the test that checks the order inside SetSequence; while it is null, SetSequence
    // does not look at the holder.
    CGameAnimation* pHolder = nullptr;
    // The value -1 means that no code has been read from the holder yet.
    int16_t holderCodeSeen = -1;
    // Points to a counter owned by the test, which must outlive this object; null means that
    // destruction is not counted.
    int* pDestroyed = nullptr;

    ~RecordingType() override
    {
        if (pDestroyed != nullptr)
            ++*pDestroyed;
    }

    // The default empty list clears the arguments of the call before, so an operation without
    // arguments leaves args empty.
    void Record(const char* name, std::vector<int64_t> values = {})
    {
        op = name;
        args = std::move(values);
    }

    void GetCurrentFrameBounds(RECT& rFrame, POINT& ptCentre, int32_t nHeight) override
    {
        Record("GetCurrentFrameBounds", {nHeight});
        // The numbers written to the outputs differ from one another, here and in the next
        // methods, so a mixed-up field shows in the result.
        rFrame = RECT{1, 2, 3, 4};
        ptCentre = POINT{5, 6};
    }
    void CalculateFrameRect(RECT& rFrame, const POINT& ptPosition, const POINT& ptCentre, int32_t nVerticalOffset,
                            int32_t nWidth, int32_t nHeight) override
    {
        Record("CalculateFrameRect", {ptPosition.x, ptPosition.y, ptCentre.x, ptCentre.y, nVerticalOffset, nWidth,
                                      nHeight});
        rFrame = RECT{7, 8, 9, 10};
    }
    BOOL GetFrameSizeAndCentre(SIZE& size, POINT& ptCentre) override
    {
        Record("GetFrameSizeAndCentre");
        size = SIZE{11, 12};
        ptCentre = POINT{13, 14};
        return TRUE;
    }
    void SetDirection(int16_t nDirection) override { Record("SetDirection", {nDirection}); }
    // Armor, helmet, shield and weapon record colour bytes 0, 1, 2 and 3 in turn. With the table's
    // colours these are 21, 22, 23 and 24, which shows that the array's start was passed on
    // unshifted.
    void EquipArmor(char cCode, const uint8_t* pColors) override { Record("EquipArmor", {cCode, pColors[0]}); }
    void EquipHelmet(const CString& sCode, const uint8_t* pColors) override
    {
        Record("EquipHelmet", {sCode[0], sCode[1], pColors[1]});
    }
    void EquipShield(const CString& sCode, const uint8_t* pColors) override
    {
        Record("EquipShield", {sCode[0], sCode[1], pColors[2]});
    }
    void EquipWeapon(const CString& sCode, const uint8_t* pColors, uint32_t dwItemFlags,
                     const uint8_t* pAnimationValues) override
    {
        Record("EquipWeapon", {sCode[0], sCode[1], pColors[3], dwItemFlags, pAnimationValues[0]});
    }
    CColorPalette* GetColorRangePalette(uint8_t nLocation) override
    {
        Record("GetColorRangePalette", {nLocation});
        // The object's own address serves as a recognisable answer. It is not a real palette, so
        // callers may compare the pointer but must not dereference it.
        return reinterpret_cast<CColorPalette*>(this);
    }
    void GetPartResourceName(CString& sName, uint8_t nLocation) override
    {
        Record("GetPartResourceName", {nLocation});
        sName = "PART";
    }
    BOOL CanMoveToBackList() override { Record("CanMoveToBackList"); return FALSE; }
    BOOL UsesAreaTint() override { Record("UsesAreaTint"); return FALSE; }
    uint8_t GetMovementKind() override { Record("GetMovementKind"); return 2; }
    double GetMoveScale() override { Record("GetMoveScale"); return 2.5; }
    // The scale is recorded in tenths because args holds integers: 1.5 is kept as 15.
    void SetMoveScale(double fScale) override { Record("SetMoveScale", {int64_t(fScale * 10)}); }
    void ResetMoveScale() override { Record("ResetMoveScale"); }
    double GetBaseMoveScale() override { Record("GetBaseMoveScale"); return 3.5; }
    RECT* GetEllipseRect() override { Record("GetEllipseRect"); return &m_ellipseRect; }
    BOOL CanWalk() override { Record("CanWalk"); return TRUE; }
    uint8_t GetPersonalSpace() override { Record("GetPersonalSpace"); return 9; }
    // The array is a member of this object, so a caller must not delete the returned pointer.
    char* GetSequenceSound() override { Record("GetSequenceSound"); return m_sound; }
    char* GetWalkingSound(int16_t nTerrainKind) override
    {
        Record("GetWalkingSound", {nTerrainKind});
        return m_sound;
    }
    BOOL CanRecolor() override { Record("CanRecolor"); return FALSE; }
    int32_t GetEffectFlag() override { Record("GetEffectFlag"); return 77; }
    BOOL IsMirrored() override { Record("IsMirrored"); return TRUE; }
    BOOL IsSequenceStart() override { Record("IsSequenceStart"); return FALSE; }
    BOOL IsSequenceEnd() override { Record("IsSequenceEnd"); return FALSE; }
    int16_t GetCurrentFrame() override { Record("GetCurrentFrame"); return 4; }
    void NextFrame() override { Record("NextFrame"); }
    void PrevFrame() override { Record("PrevFrame"); }
    void Render(CVantorix* pViewport, CDisplayMode* pTarget, int32_t nSurface, const RECT& rFrame,
                const POINT& ptPosition, const POINT& ptCentre, DWORD dwFlags, COLORREF rgbTint, const RECT& rScreen,
                uint8_t nPolygon, BOOL bOutline, int32_t nVerticalOffset, uint8_t nTranslucent) override
    {
        // One field is taken from each rectangle and point, a different one for each of a pair:
        // right of rFrame but bottom of rScreen, x of the position but y of the centre. Swapped
        // arguments therefore change the record.
        Record("Render", {reinterpret_cast<intptr_t>(pViewport), reinterpret_cast<intptr_t>(pTarget), nSurface,
                          rFrame.right, ptPosition.x, ptCentre.y, dwFlags, rgbTint, rScreen.bottom, nPolygon,
                          bOutline, nVerticalOffset, nTranslucent});
    }
    void ResetColorEffects() override { Record("ResetColorEffects"); }
    void SetColorEffect(uint8_t nKind, uint8_t nLocation, uint32_t dwColor, uint8_t nPeriod) override
    {
        Record("SetColorEffect", {nKind, nLocation, dwColor, nPeriod});
    }
    void SetColorEffectAll(uint8_t nKind, uint32_t dwColor, uint8_t nPeriod) override
    {
        Record("SetColorEffectAll", {nKind, dwColor, nPeriod});
    }
    void UpdateColorRange(uint8_t nRange, uint16_t nValue) override { Record("UpdateColorRange", {nRange, nValue}); }
    void SetColorRange(uint8_t nLocation, uint8_t nValue) override { Record("SetColorRange", {nLocation, nValue}); }
    void SetColorRangeAll(uint8_t nValue) override { Record("SetColorRangeAll", {nValue}); }
    int16_t SetSequence(int16_t nCode, int32_t nObjectId) override
    {
        Record("SetSequence", {nCode, nObjectId});
        // Reads the holder while its own SetSequence call is still running, which is the only
        // moment that shows whether the code was stored before the call was forwarded.
        if (pHolder != nullptr)
            holderCodeSeen = pHolder->m_sequenceCode;
        // A code that no test asks for, so the type's answer cannot be mistaken for the request.
        return 21;
    }
    uint8_t GetRandomBaseValue(uint8_t nTable, uint8_t nRow, uint8_t nColumn) override
    {
        Record("GetRandomBaseValue", {nTable, nRow, nColumn});
        return 13;
    }
    int16_t GetValueB() override { Record("GetValueB"); return 44; }
    void SetSize(uint8_t nSize, const RECT* pEllipse) override
    {
        // 999 stands for a null ellipse, so a lost pointer is recorded and not dereferenced.
        Record("SetSize", {nSize, pEllipse != nullptr ? pEllipse->left : 999});
    }
    void SetRunMode(int32_t nRun, BOOL bAllowAppearanceChange) override
    {
        Record("SetRunMode", {nRun, bAllowAppearanceChange});
    }
    BOOL IsRunning() override { Record("IsRunning"); return TRUE; }
    CColorSetup* GetColorSetupForChange() override
    {
        Record("GetColorSetupForChange");
        return reinterpret_cast<CColorSetup*>(this);
    }
    BOOL HasRangePalette() override { Record("HasRangePalette"); return TRUE; }
    int32_t GetWeaponColorRange() override { Record("GetWeaponColorRange"); return 5; }
    BOOL IsRebuilding() override { Record("IsRebuilding"); return TRUE; }
    uint8_t GetDirectionKind() override { Record("GetDirectionKind"); return DIRECTION_KIND_FOUR; }

    char m_sound[8] = "SND";
};

// One use of the holder: the call, the operation the type must see with its
// arguments, and a check of what the holder answered.
struct Forward {
    const char* op;
    // All calls return int64_t so that one table can hold them. Members without an answer give 0,
    // and scales are multiplied by ten.
    std::function<int64_t(CGameAnimation&)> call;
    std::vector<int64_t> args;
    int64_t result;
};

// The lambdas keep a reference to the given type, so it must outlive the returned table.
std::vector<Forward> Forwards(RecordingType& type)
{
    // These arrays are static so that lambdas without captures can name them and the pointers stay
    // valid after this function has returned.
    static const uint8_t colors[7] = {21, 22, 23, 24, 25, 26, 27};
    static const uint8_t values[12] = {61};
    // Gives 1 when the pointer holds the type's own address. The auto parameter lets it take both
    // the palette and the colour setup pointer.
    const auto self = [&type](auto* p) { return int64_t(reinterpret_cast<intptr_t>(p) == reinterpret_cast<intptr_t>(&type)); };
    return {
        {"CalculateFrameRect",
         [](CGameAnimation& h) {
             RECT r{};
             h.CalculateFrameRect(r, POINT{1, 2}, POINT{3, 4}, 5, 6, 7);
             return int64_t(r.left);
         },
         {1, 2, 3, 4, 5, 6, 7}, 7},
        {"GetCurrentFrameBounds",
         [](CGameAnimation& h) {
             RECT r{};
             POINT c{};
             h.GetCurrentFrameBounds(r, c, 8);
             // Joins two outputs into one number: a bottom of 4 and a centre y of 6 give 406.
             return int64_t(r.bottom * 100 + c.y);
         },
         {8}, 406},
        {"GetFrameSizeAndCentre",
         [](CGameAnimation& h) {
             SIZE s{};
             POINT c{};
             return int64_t(h.GetFrameSizeAndCentre(s, c) * 10000 + s.cy * 100 + c.x);
         },
         {}, 11213},
        {"SetDirection", [](CGameAnimation& h) { h.SetDirection(13); return int64_t(0); }, {13}, 0},
        {"EquipArmor", [](CGameAnimation& h) { h.EquipArmor('4', colors); return int64_t(0); }, {'4', 21}, 0},
        {"EquipHelmet", [](CGameAnimation& h) { h.EquipHelmet(CString("HM"), colors); return int64_t(0); },
         {'H', 'M', 22}, 0},
        {"EquipShield", [](CGameAnimation& h) { h.EquipShield(CString("D2"), colors); return int64_t(0); },
         {'D', '2', 23}, 0},
        {"EquipWeapon",
         [](CGameAnimation& h) { h.EquipWeapon(CString("SW"), colors, 0x40, values); return int64_t(0); },
         {'S', 'W', 24, 0x40, 61}, 0},
        {"GetColorRangePalette", [self](CGameAnimation& h) { return self(h.GetColorRangePalette(0x24)); }, {0x24}, 1},
        {"GetPartResourceName",
         [](CGameAnimation& h) {
             CString s;
             h.GetPartResourceName(s, 0x31);
             return int64_t(s == "PART");
         },
         {0x31}, 1},
        {"CanMoveToBackList", [](CGameAnimation& h) { return int64_t(h.CanMoveToBackList()); }, {}, 0},
        {"UsesAreaTint", [](CGameAnimation& h) { return int64_t(h.UsesAreaTint()); }, {}, 0},
        {"GetMovementKind", [](CGameAnimation& h) { return int64_t(h.GetMovementKind()); }, {}, 2},
        {"GetMoveScale", [](CGameAnimation& h) { return int64_t(h.GetMoveScale() * 10); }, {}, 25},
        {"SetMoveScale", [](CGameAnimation& h) { h.SetMoveScale(1.5); return int64_t(0); }, {15}, 0},
        {"ResetMoveScale", [](CGameAnimation& h) { h.ResetMoveScale(); return int64_t(0); }, {}, 0},
        {"GetBaseMoveScale", [](CGameAnimation& h) { return int64_t(h.GetBaseMoveScale() * 10); }, {}, 35},
        {"GetEllipseRect", [&type](CGameAnimation& h) { return int64_t(h.GetEllipseRect() == &type.m_ellipseRect); },
         {}, 1},
        {"CanWalk", [](CGameAnimation& h) { return int64_t(h.CanWalk()); }, {}, 1},
        {"GetPersonalSpace", [](CGameAnimation& h) { return int64_t(h.GetPersonalSpace()); }, {}, 9},
        {"GetSequenceSound", [&type](CGameAnimation& h) { return int64_t(h.GetSequenceSound() == type.m_sound); }, {},
         1},
        {"GetWalkingSound", [&type](CGameAnimation& h) { return int64_t(h.GetWalkingSound(-3) == type.m_sound); },
         {-3}, 1},
        {"CanRecolor", [](CGameAnimation& h) { return int64_t(h.CanRecolor()); }, {}, 0},
        {"GetEffectFlag", [](CGameAnimation& h) { return int64_t(h.GetEffectFlag()); }, {}, 77},
        {"IsMirrored", [](CGameAnimation& h) { return int64_t(h.IsMirrored()); }, {}, 1},
        {"IsSequenceStart", [](CGameAnimation& h) { return int64_t(h.IsSequenceStart()); }, {}, 0},
        {"IsSequenceEnd", [](CGameAnimation& h) { return int64_t(h.IsSequenceEnd()); }, {}, 0},
        {"GetCurrentFrame", [](CGameAnimation& h) { return int64_t(h.GetCurrentFrame()); }, {}, 4},
        {"NextFrame", [](CGameAnimation& h) { h.NextFrame(); return int64_t(0); }, {}, 0},
        {"PrevFrame", [](CGameAnimation& h) { h.PrevFrame(); return int64_t(0); }, {}, 0},
        {"Render",
         [](CGameAnimation& h) {
             // The two addresses are made up. They only travel through the holder to Record, which
             // stores them as the numbers 0x10 and 0x20.
             h.Render(reinterpret_cast<CVantorix*>(0x10), reinterpret_cast<CDisplayMode*>(0x20), 1, RECT{0, 0, 30, 40},
                      POINT{50, 60}, POINT{70, 80}, 0x9, 0x123456, RECT{0, 0, 0, 90}, 2, TRUE, -5, 1);
             return int64_t(0);
         },
         {0x10, 0x20, 1, 30, 50, 80, 0x9, 0x123456, 90, 2, 1, -5, 1}, 0},
        {"ResetColorEffects", [](CGameAnimation& h) { h.ResetColorEffects(); return int64_t(0); }, {}, 0},
        {"SetColorEffect",
         [](CGameAnimation& h) { h.SetColorEffect(1, 0x14, 0x00FF8040, 30); return int64_t(0); },
         {1, 0x14, 0x00FF8040, 30}, 0},
        {"SetColorEffectAll",
         [](CGameAnimation& h) { h.SetColorEffectAll(2, 0x00102030, 7); return int64_t(0); },
         {2, 0x00102030, 7}, 0},
        {"UpdateColorRange", [](CGameAnimation& h) { h.UpdateColorRange(3, 300); return int64_t(0); }, {3, 300}, 0},
        {"SetColorRange", [](CGameAnimation& h) { h.SetColorRange(0x45, 88); return int64_t(0); }, {0x45, 88}, 0},
        {"SetColorRangeAll", [](CGameAnimation& h) { h.SetColorRangeAll(99); return int64_t(0); }, {99}, 0},
        {"SetSequence", [](CGameAnimation& h) { return int64_t(h.SetSequence(7, 1234)); }, {7, 1234}, 21},
        {"GetRandomBaseValue", [](CGameAnimation& h) { return int64_t(h.GetRandomBaseValue(2, 10, 51)); },
         {2, 10, 51}, 13},
        {"GetValueB", [](CGameAnimation& h) { return int64_t(h.GetValueB()); }, {}, 44},
        {"SetRunMode", [](CGameAnimation& h) { h.SetRunMode(1, TRUE); return int64_t(0); }, {1, 1}, 0},
        {"IsRunning", [](CGameAnimation& h) { return int64_t(h.IsRunning()); }, {}, 1},
        {"GetColorSetupForChange", [self](CGameAnimation& h) { return self(h.GetColorSetupForChange()); }, {}, 1},
        {"HasRangePalette", [](CGameAnimation& h) { return int64_t(h.HasRangePalette()); }, {}, 1},
        {"GetWeaponColorRange", [](CGameAnimation& h) { return int64_t(h.GetWeaponColorRange()); }, {}, 5},
        {"IsRebuilding", [](CGameAnimation& h) { return int64_t(h.IsRebuilding()); }, {}, 1},
        {"GetDirectionKind", [](CGameAnimation& h) { return int64_t(h.GetDirectionKind()); }, {},
         CGameAnimationType::DIRECTION_KIND_FOUR},
    };
}

TEST(AnimationHolder, EachMemberReachesItsOwnOperationWithTheArgumentsAndAnswer)
{
    CGameAnimation holder;
    // Created with new because the holder deletes its type when it goes out of scope.
    auto* pType = new RecordingType;
    holder.m_animationType = pType;
    for (const Forward& f : Forwards(*pType)) {
        // Wipes the record before each entry, so a member that forwards nothing shows up as "none"
        // and not as whatever the previous entry left.
        pType->Record("none");
        const int64_t result = f.call(holder);
        EXPECT_EQ(pType->op, f.op);
        EXPECT_EQ(pType->args, f.args) << f.op;
        EXPECT_EQ(result, f.result) << f.op;
    }

    // SetSize reaches the type too (it has no check of its own).
    const RECT given{-9, 0, 0, 0};
    // Kept out of the Forwards table because the empty-holder test expects each entry there to
    // exit.
    holder.SetSize(4, &given);
    EXPECT_EQ(pType->op, "SetSize");
    EXPECT_EQ(pType->args, (std::vector<int64_t>{4, -9}));
    // This member returns the held pointer itself and leaves no record, so it is checked by
    // address.
    EXPECT_EQ(holder.GetAnimationType(), pType);
}

TEST(AnimationHolder, SetSequenceKeepsTheRequestedCodeBeforeTheTypeAnswers)
{
    CGameAnimation holder;
    auto* pType = new RecordingType;
    // Links the type back to its holder, so that SetSequence can look at m_sequenceCode during the
    // call.
    pType->pHolder = &holder;
    holder.m_animationType = pType;
    EXPECT_EQ(holder.m_sequenceCode, 0);
    // The type answers 21 whatever it is asked; the holder keeps the code asked for.
    EXPECT_EQ(holder.SetSequence(9, 0), 21);
    // Read inside the type's SetSequence, so 9 here proves that the holder stored the code before
    // forwarding.
    EXPECT_EQ(pType->holderCodeSeen, 9);
    // Checked again after the call: the answer 21 must not have replaced the requested code.
    EXPECT_EQ(holder.m_sequenceCode, 9);
}

TEST(AnimationHolder, AnEmptyHolderAssertsInEveryForwardingMember)
{
    // Only supplies the addresses the table's lambdas refer to. It lives on the stack, so it must
    // not be given to a holder, which would delete it.
    RecordingType unused;
    for (const Forward& f : Forwards(unused)) {
        // A fresh holder for each entry, with no type assigned to it.
        CGameAnimation holder;
        EXPECT_EXIT(f.call(holder), ::testing::ExitedWithCode(3), "ObjAnimation") << f.op;
    }
    CGameAnimation holder;
    // Checked apart from the loop because GetAnimationType forwards nothing and so has no entry in
    // the table.
    EXPECT_EXIT(holder.GetAnimationType(), ::testing::ExitedWithCode(3), "ObjAnimation");
}

TEST(AnimationHolder, TheHolderDeletesItsTypeThroughTheVirtualDestructor)
{
    // Declared outside the inner scope because the type's destructor writes to it when the holder
    // there is destroyed.
    int destroyed = 0;
    {
        CGameAnimation holder;
        auto* pType = new RecordingType;
        pType->pDestroyed = &destroyed;
        holder.m_animationType = pType;
    }
    // Exactly one: 0 would mean that the type was leaked or that its derived destructor was
    // skipped, and 2 that it was destroyed twice.
    EXPECT_EQ(destroyed, 1);
    // An empty holder goes without a check.
    { CGameAnimation empty; }
}

} // namespace
