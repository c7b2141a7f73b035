// The pieces of a statement: name lookups in the compiler's lists, integers
// as numbers or IDS symbols, points, and object selectors (names, field
// lists with regions, special-case functions and their nesting).
#include "kelvor/script/CompilerTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds small pieces of script text to the compiler and checks both the value each one yields and
// the error text it leaves behind. SetUp starts the compiler with a handful of short IDS lists, so
// the numbers expected in the tests are the ids written there, apart from the triggers and
// actions, whose lists come from shared constants. Error messages accumulate in the compiler's
// m_errorText, so a test that has already provoked one must empty it before expecting a fresh
// result. Selector tests compare all five special-case slots at once, with unused slots being 0.
class ParameterTextTest : public CompilerTest {
protected:
    void SetUp() override
    {
        Start({{"TRIGGER", compilertest::kTrigger},
               {"ACTION", compilertest::kAction},
               {"OBJECT", "IDS\n1 Myself\n2 LastSeenBy\n3 Nearest\n4 Player1\n"},
               {"EA", "IDS\n30 ENEMY\n2 ALLY\n"},
               {"CLASS", "IDS\n5 THIEF\n"},
               {"ALIGN", "IDS\n0x11 LAWFUL_GOOD\n"}});
        // The messages end with this number, which is why the expected texts below say "Line
        // Number:4".
        Compiler().m_lineNumber = 4;
    }
    std::vector<uint8_t> SpecialCases(const CAIObjectType& selector)
    {
        return std::vector<uint8_t>(selector.m_specialCases, selector.m_specialCases + 5);
    }
};

TEST_F(ParameterTextTest, NamesAreFoundInTheirListsInAnyCase)
{
    EXPECT_EQ(Compiler().LookupTrigger("see"), 16412);
    EXPECT_EQ(Compiler().LookupAction("SETGLOBAL"), 30);
    EXPECT_EQ(Compiler().LookupSpecialCase("player1"), 4);
    EXPECT_EQ(Errors(), "");

    // A miss gives -1 for triggers and actions but 255 for special cases, whose ids are kept in
    // byte-sized slots. Each miss also adds its own line to the error text, in call order.
    EXPECT_EQ(Compiler().LookupTrigger("Hear"), -1);
    EXPECT_EQ(Compiler().LookupAction("Jump"), -1);
    EXPECT_EQ(Compiler().LookupSpecialCase("Nobody"), 255);
    EXPECT_EQ(Errors(), "Trigger:Hear Not found.  Check for proper brackets. Line Number:4\n"
                        "Action:Jump Not found.  Check for proper brackets. Line Number:4\n"
                        "Special Case:Nobody Not found.  Check for proper brackets. Line Number:4\n");
}

TEST_F(ParameterTextTest, IntegersAreSymbolsOfTheirListOrLeadingNumbers)
{
    struct Case {
        const char* text;
        const char* list;
        int32_t value;
    };
    // The list matters only for symbols: THIEF is 5 in CLASS but 0 in EA, while "+7x" is 7
    // whatever the list, because reading stops at the first character that is not a digit. Numbers
    // beyond 32 bits stop at the nearest limit instead of wrapping. The lowest value is written as
    // -2147483647 - 1 because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"ENEMY", "EA", 30},      {"enemy", "EA", 30},    {"THIEF", "EA", 0},        {"THIEF", "CLASS", 5},
        {"-5", "EA", -5},         {"12)", "", 12},        {"+7x", "CLASS", 7},       {"", "EA", 0},
        {"ENEMY", "", 0},         {"ENEMY", "NOLIST", 0}, {"LAWFUL_GOOD", "ALIGN", 0x11},
        {"99999999999", "", 2147483647},                  {"-99999999999", "", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compiler().ParseInteger(c.text, c.list), c.value) << c.text << " " << c.list;
    // Unlike the name lookups above, an unknown symbol or list gives 0 without any message, so a
    // caller cannot tell it from a real 0.
    EXPECT_EQ(Errors(), "");
}

TEST_F(ParameterTextTest, PointsAreXAndYInSquareBrackets)
{
    struct Case {
        const char* text;
        int32_t x, y;
        bool legal;
    };
    // Coordinates wrap to signed 16 bits: 70000 - 65536 = 4464, and 32768 becomes -32768. Since
    // the last character is dropped unseen, "[5.94" reads as 5 and 9, whereas "[5.9" loses its 9,
    // has no y left and is illegal.
    const Case cases[] = {
        {"[10.-20]", 10, -20, true}, {"[70000.0]", 4464, 0, true}, {"[-1.32768]", -1, -32768, true},
        {"[1.2)", 1, 2, true},      // the last character is dropped whatever it is
        {"[10]", 0, 0, false},       {"", 0, 0, false},              {"10.20]", 0, 0, false},
        {"[", 0, 0, false},          {"[.5]", 0, 0, false},          {"[5.]", 0, 0, false},
        {"[5.9", 0, 0, false},   {"[5.94", 5, 9, true},
    };
    for (const Case& c : cases) {
        // Without this, the message of one illegal case would still be there when the next legal
        // case expects none.
        Compiler().m_errorText.Empty();
        const POINT point = Compiler().ParsePoint(c.text);
        EXPECT_EQ(point.x, c.x) << c.text;
        EXPECT_EQ(point.y, c.y) << c.text;
        EXPECT_EQ(Errors(), c.legal ? "" : "Illegal Point.  Proper format: [X.Y] Line Number:4\n") << c.text;
    }
}

TEST_F(ParameterTextTest, NamesAndFieldLists)
{
    // Empty text means Myself, id 1 in the OBJECT list, and not a selector with empty slots.
    const CAIObjectType myself = Compiler().ParseObjectSelector("");
    EXPECT_EQ(SpecialCases(myself), (std::vector<uint8_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(myself.m_instanceId, -1);

    const CAIObjectType named = Compiler().ParseObjectSelector("\"Guard\"");
    EXPECT_EQ(std::string(named.m_name), "Guard");
    // This holds although the name is set: a quoted name leaves the fields that IsIdentical
    // compares at their defaults.
    EXPECT_TRUE(named.IsIdentical(CAIObjectType()));
    EXPECT_EQ(std::string(Compiler().ParseObjectSelector("\"Open").m_name), "Open");

    // The position of a field decides which list its symbol is looked up in: ENEMY first in EA,
    // THIEF sixth in CLASS, LAWFUL_GOOD ninth in ALIGN. Plain numbers may stand in the other
    // places.
    const CAIObjectType nine = Compiler().ParseObjectSelector("[ENEMY.2.3.4.5.THIEF.7.8.LAWFUL_GOOD]");
    EXPECT_EQ(nine.m_allegiance, 30);
    EXPECT_EQ(nine.m_faction, 2);
    EXPECT_EQ(nine.m_team, 3);
    EXPECT_EQ(nine.m_general, 4);
    EXPECT_EQ(nine.m_race, 5);
    EXPECT_EQ(nine.m_class, 5);
    EXPECT_EQ(nine.m_specific, 7);
    EXPECT_EQ(nine.m_gender, 8);
    EXPECT_EQ(nine.m_alignment, 0x11);
    EXPECT_EQ(nine.m_instanceId, -1);
    EXPECT_EQ(Errors(), "");

    // The tenth field is reported and ignored; the nine before it keep their values.
    const CAIObjectType ten = Compiler().ParseObjectSelector("[1.2.3.4.5.6.7.8.9.10]");
    EXPECT_EQ(Errors(), "ObjType Def. is too long Line Number:4\n");
    EXPECT_EQ(ten.m_alignment, 9);
    EXPECT_EQ(ten.m_allegiance, 1);

    const CAIObjectType two = Compiler().ParseObjectSelector("[ALLY.-1]");
    EXPECT_EQ(two.m_allegiance, 2);
    // Fields are stored as bytes, so -1 becomes 255; fields left out stay 0.
    EXPECT_EQ(two.m_faction, 255);
    EXPECT_EQ(two.m_team, 0);
    EXPECT_EQ(two.m_alignment, 0);
    EXPECT_EQ(two.m_regionKind, CAIObjectType::REGION_NONE);
}

TEST_F(ParameterTextTest, RegionsAreStoredInSearchSpaceAsTheReaderStoresThem)
{
    // y values become y x 4 / 3, truncated toward zero.
    const CAIObjectType rect = Compiler().ParseObjectSelector("[30][10.30.50.-31]");
    EXPECT_EQ(rect.m_allegiance, 30);
    ASSERT_EQ(rect.m_regionKind, CAIObjectType::REGION_RECT);
    EXPECT_EQ(rect.m_rectangle.left, 10);
    EXPECT_EQ(rect.m_rectangle.top, 40);
    EXPECT_EQ(rect.m_rectangle.right, 50);
    // -31 x 4 / 3 is -41.33, so truncation gives -41 where rounding down would give -42. The x
    // values are not scaled.
    EXPECT_EQ(rect.m_rectangle.bottom, -41);

    const CAIObjectType circle = Compiler().ParseObjectSelector("[30][10.31.5]");
    ASSERT_EQ(circle.m_regionKind, CAIObjectType::REGION_CIRCLE);
    EXPECT_EQ(circle.m_circle[0], 10);
    EXPECT_EQ(circle.m_circle[1], 41);
    // The radius is kept as written; only the y of the centre is scaled, 31 to 41.
    EXPECT_EQ(circle.m_circle[2], 5);

    // The count of numbers picks the shape: four make a rectangle, three a circle, two a circle of
    // radius 0, and a single one no region.
    const CAIObjectType dot = Compiler().ParseObjectSelector("[0][7.9]");
    ASSERT_EQ(dot.m_regionKind, CAIObjectType::REGION_CIRCLE);
    EXPECT_EQ(dot.m_circle[1], 12);
    EXPECT_EQ(dot.m_circle[2], 0);

    EXPECT_EQ(Compiler().ParseObjectSelector("[0][7]").m_regionKind, CAIObjectType::REGION_NONE);
    EXPECT_EQ(Compiler().ParseObjectSelector("[0][x]").m_regionKind, CAIObjectType::REGION_NONE);

    // The compiled selector searches what the same selector read from its
    // written text searches.
    CString written;
    circle.WriteText(written);
    CAIObjectType read;
    read.ReadText(written.Mid(3));
    // Were the y scaled once more on the way through the text, 41 would come back as 54.
    EXPECT_EQ(read.m_circle[1], circle.m_circle[1]);
    EXPECT_TRUE(read.IsIdentical(circle));
    // The point is given in search space, exactly one radius from the centre, so the edge counts
    // as inside.
    const POINT inside{10, 41 + 5};
    EXPECT_TRUE(circle.IsPointInRegion(inside));
    EXPECT_TRUE(read.IsPointInRegion(inside));
}

TEST_F(ParameterTextTest, FunctionsNestInnermostFirst)
{
    // Player1 (4) is innermost and takes the first slot, then LastSeenBy (2), then Nearest (3).
    const CAIObjectType chain = Compiler().ParseObjectSelector("Nearest(LastSeenBy(Player1))");
    EXPECT_EQ(SpecialCases(chain), (std::vector<uint8_t>{4, 2, 3, 0, 0}));

    // Four functions around a bare name fill the five slots; a fifth is
    // reported and dropped.
    const CAIObjectType four = Compiler().ParseObjectSelector("Nearest(Nearest(LastSeenBy(Nearest(Player1))))");
    EXPECT_EQ(SpecialCases(four), (std::vector<uint8_t>{4, 3, 2, 3, 3}));
    EXPECT_EQ(Errors(), "");
    const CAIObjectType five =
        Compiler().ParseObjectSelector("LastSeenBy(Nearest(Nearest(LastSeenBy(Nearest(Player1)))))");
    // The same slots as for four functions: the outermost LastSeenBy is the one that is lost.
    EXPECT_EQ(SpecialCases(five), (std::vector<uint8_t>{4, 3, 2, 3, 3}));
    EXPECT_EQ(Errors(), "Too many nested functions. Line Number:4\n");

    // Six around a quoted name: the five innermost are kept with the name.
    Compiler().m_errorText.Empty();
    const CAIObjectType six =
        Compiler().ParseObjectSelector("Player1(Nearest(Nearest(LastSeenBy(Nearest(LastSeenBy(\"Guard\"))))))");
    // A quoted name takes no slot, so five functions fit here against four around a bare name; the
    // outer Player1 is dropped.
    EXPECT_EQ(SpecialCases(six), (std::vector<uint8_t>{2, 3, 2, 3, 3}));
    EXPECT_EQ(std::string(six.m_name), "Guard");
    EXPECT_EQ(Errors(), "Too many nested functions. Line Number:4\n");

    // Around a field list, which has no special case, five fit.
    Compiler().m_errorText.Empty();
    const CAIObjectType around =
        Compiler().ParseObjectSelector("LastSeenBy(Nearest(Nearest(LastSeenBy(Nearest([ENEMY])))))");
    EXPECT_EQ(SpecialCases(around), (std::vector<uint8_t>{3, 2, 3, 3, 2}));
    EXPECT_EQ(around.m_allegiance, 30);
    EXPECT_EQ(Errors(), "");

    // An empty inner text is "Myself"; an unknown function takes 255.
    EXPECT_EQ(SpecialCases(Compiler().ParseObjectSelector("Nearest()")), (std::vector<uint8_t>{1, 3, 0, 0, 0}));
    EXPECT_EQ(SpecialCases(Compiler().ParseObjectSelector("Far(\"Guard\")")), (std::vector<uint8_t>{255, 0, 0, 0, 0}));
    EXPECT_EQ(SpecialCases(Compiler().ParseObjectSelector("Nobody")), (std::vector<uint8_t>{255, 0, 0, 0, 0}));
    EXPECT_EQ(Errors(), "Special Case:Far Not found.  Check for proper brackets. Line Number:4\n"
                        "Special Case:Nobody Not found.  Check for proper brackets. Line Number:4\n");
}

// Text nested deeper than 32 functions is not followed further: a hostile
// dialogue text cannot run the stack out.
TEST_F(ParameterTextTest, NestingStopsAt32Functions)
{
    // Builds, for example, "Nearest(Nearest(x))" from 2 and "x".
    auto nested = [](int levels, const std::string& inside) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "Nearest(";
        return text + inside + std::string(levels, ')');
    };
    // Counts the reports by their opening words, since comparing the whole text would need dozens
    // of repeated lines.
    auto messages = [this] {
        const std::string errors = Errors();
        size_t count = 0;
        for (size_t at = errors.find("Too many nested"); at != std::string::npos; at = errors.find("Too many nested", at + 1))
            ++count;
        return count;
    };

    // 32 levels around a quoted name: every level is read; the five
    // innermost are stored and the 27 outer ones reported.
    CAIObjectType selector = Compiler().ParseObjectSelector(nested(32, "\"Guard\"").c_str());
    EXPECT_EQ(std::string(selector.m_name), "Guard");
    EXPECT_EQ(messages(), 27u);

    // One level more: the innermost function and what it holds read as the
    // empty selector, with one more report.
    Compiler().m_errorText.Empty();
    selector = Compiler().ParseObjectSelector(nested(33, "\"Guard\"").c_str());
    EXPECT_EQ(std::string(selector.m_name), "");
    // The first slot is 3, not 1: text cut off by the depth limit does not become Myself as an
    // empty inner text does. The 32 functions that are read leave 27 without a slot, and the cut
    // itself adds the 28th report.
    EXPECT_EQ(SpecialCases(selector), (std::vector<uint8_t>{3, 3, 3, 3, 3}));
    EXPECT_EQ(messages(), 28u);

    Compiler().m_errorText.Empty();
    selector = Compiler().ParseObjectSelector(nested(100000, "Player1").c_str());
    // Player1 would put 4 in the first slot if it were reached; five times 3 shows that reading
    // stopped before it.
    EXPECT_EQ(SpecialCases(selector), (std::vector<uint8_t>{3, 3, 3, 3, 3}));
}

TEST_F(ParameterTextTest, MissingParametersAreReportedByNumberAndKind)
{
    Compiler().m_lineNumber = 5;
    EXPECT_EQ(Compiler().CheckParameter("", 2, CScriptCompiler::KIND_INT), 1);
    EXPECT_EQ(Errors(), "Missing parameter 2 (int)\n Line Number:5\n");
    Compiler().m_errorText.Empty();
    EXPECT_EQ(Compiler().CheckParameter("x", 1, CScriptCompiler::KIND_STRING), 0);
    // An empty parameter still returns 1 when its number is 0 or its kind lies outside 0 to 4, but
    // no message is added.
    EXPECT_EQ(Compiler().CheckParameter("", 0, CScriptCompiler::KIND_INT), 1);
    EXPECT_EQ(Compiler().CheckParameter("", 1, 5), 1);
    EXPECT_EQ(Compiler().CheckParameter("", 1, -1), 1);
    EXPECT_EQ(Errors(), "");
    // Walks the kinds in numeric order, which fixes the order of the names expected below, from
    // point for 0 to string for 4.
    for (int kind = 0; kind <= 4; ++kind)
        Compiler().CheckParameter("", 1, kind);
    EXPECT_EQ(Errors(), "Missing parameter 1 (point)\n Line Number:5\nMissing parameter 1 (int)\n Line Number:5\n"
                        "Missing parameter 1 (objtype)\n Line Number:5\nMissing parameter 1 (action)\n Line Number:5\n"
                        "Missing parameter 1 (string)\n Line Number:5\n");
}

} // namespace
