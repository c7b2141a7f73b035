// The text helpers of the script language: blocks between markers, the text
// before a marker, the block walk that ends on an unterminated block, and
// the cleaning of source lines.
#include "script/ScriptText.h"

#include "script/CScriptCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string S(const CString& text)
{
    return std::string(static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength()));
}

TEST(ScriptText, BetweenMarkersGivesSuccessiveBlocks)
{
    CString text = "CR\nA\nCR\nCR\nB\nCR\n";
    EXPECT_EQ(S(TextBetweenMarkers(text, "CR\n")), "A\n");
    EXPECT_EQ(S(TextBetweenMarkers(text, "CR\n")), "B\n");
    EXPECT_EQ(S(TextBetweenMarkers(text, "CR\n")), "");
    EXPECT_EQ(S(text), "");

    // A lone marker: everything after it, the text unchanged (every call).
    CString open = "CR\nA";
    EXPECT_EQ(S(TextBetweenMarkers(open, "CR\n")), "A");
    EXPECT_EQ(S(TextBetweenMarkers(open, "CR\n")), "A");
    EXPECT_EQ(S(open), "CR\nA");

    // No marker, and a text shorter than the marker.
    CString none = "no blocks here";
    EXPECT_EQ(S(TextBetweenMarkers(none, "CR\n")), "");
    EXPECT_EQ(S(none), "no blocks here");
    CString shortText = "CR";
    EXPECT_EQ(S(TextBetweenMarkers(shortText, "CR\n")), "");
    EXPECT_EQ(S(TextBeforeMarker(shortText, "CR\n", TRUE)), "CR");
    EXPECT_EQ(S(shortText), "CR");
}

TEST(ScriptText, BeforeMarkerRemovesOnlyWhenAskedAndFound)
{
    CString text = "12 34OB\nrest";
    EXPECT_EQ(S(TextBeforeMarker(text, "OB\n", FALSE)), "12 34");
    EXPECT_EQ(S(text), "12 34OB\nrest");
    EXPECT_EQ(S(TextBeforeMarker(text, "OB\n", TRUE)), "12 34");
    EXPECT_EQ(S(text), "rest");
    EXPECT_EQ(S(TextBeforeMarker(text, "OB\n", TRUE)), "");
    EXPECT_EQ(S(text), "rest");
}

// The walk stops at the first empty block, and uses an unterminated block
// once instead of getting it back for ever.
TEST(ScriptText, BlockWalkEndsOnEmptyAndUnterminatedBlocks)
{
    struct Case {
        const char* text;
        std::vector<std::string> blocks;
    };
    const Case cases[] = {
        {"RE\n1RE\nRE\n2RE\n", {"1", "2"}},
        {"RE\n1RE\nRE\nRE\nRE\n3RE\n", {"1"}},
        {"RE\n1RE\nRE\n2", {"1", "2"}},
        {"RE\n5", {"5"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CString text = c.text;
        CScriptBlockWalk walk(text, "RE\n");
        std::vector<std::string> blocks;
        for (CString block; walk.Next(block) && blocks.size() < 10;)
            blocks.push_back(S(block));
        EXPECT_EQ(blocks, c.blocks);
    }
}

TEST(ScriptText, CleanScriptLineKeepsTheCompilersAlphabet)
{
    const std::pair<const char*, const char*> cases[] = {
        {"See(\"Big Guard\", 0x10)", "See(\"BigGuard\",0x10)"},
        {"  !Global(\"x_y\",\"GLOBAL\",1) // a comment", "!Global(\"x_y\",\"GLOBAL\",1)"},
        {"// only a comment", ""},
        {"a:b=c'd+e#f/g", "abcde#fg"},
        {"[1.2]*-3", "[1.2]*-3"},
    };
    for (const auto& [line, cleaned] : cases)
        EXPECT_EQ(S(CleanScriptLine(line)), cleaned) << line;
}

// The compiler's splitting at one character: without the character the
// text before it is the whole text and the text after it is empty.
TEST(ScriptText, CharacterSplitsWithAndWithoutTheCharacter)
{
    struct Case {
        const char* text;
        char ch;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"See(Player1)", '(', "See", "Player1)"},
        {"I:Number*Stats", '*', "I:Number", "Stats"},
        {"a,b,c", ',', "a", "b,c"},
        {"NoBracket", '(', "NoBracket", ""},
        {"", ':', "", ""},
        {"ends with#", '#', "ends with", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(CScriptCompiler::TextBeforeChar(c.text, c.ch)), c.before);
        EXPECT_EQ(S(CScriptCompiler::TextAfterChar(c.text, c.ch)), c.after);
    }
}

} // namespace
