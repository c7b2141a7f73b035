// Declarations of the TRIGGER and ACTION lists: their parameters, type
// letters and IDS lists, the parameter-list kind, the lookups of a
// declaration by name and id, and the compiler's two character helpers.
#include "script/CScriptCompiler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string S(const CString& text)
{
    return static_cast<LPCSTR>(text);
}

// The kind is what the writer and its tests use to choose a line layout, so a changed number here
// also concerns ScriptWriter.cpp.
TEST(Signatures, KindsFollowTheLettersOfTheParameters)
{
    struct Case {
        const char* declaration;
        int32_t kind;
    };
    // A kind is found from the type letters in order, and -1 means that no kind fits. Some kinds
    // accept further parameters and others must end: two objects give 8 even with a string after
    // them, but string, object, string is 40 only when nothing follows. Adding one or two integers
    // to that gives -1, and adding three gives 43.
    const Case cases[] = {
        {"Name", 5},
        {"Name()", 5},
        {"Name(  )", 5},
        {"N(P:a)", 1},
        {"N(P:a,I:b*EA)", 2},
        {"N(O:a,I:b,O:c,X:d)", 3},   // further parameters are not read
        {"N(O:a)", 4},
        {"N(I:a)", 6},
        {"N(O:a,O:b,S:c)", 8},
        {"N(O:a,P:b,S:c)", -1},      // kind 7 must end after its point
        {"N(O:a,A:b)", 10},
        {"N(S:a,S:b,I:c)", 13},
        {"N(S:a,O:b,S:c,I:d)", -1},  // no kind 27, 28, 29, 41 or 42
        {"N(S:a,O:b,S:c,I:d,I:e)", -1},
        {"N(S:a,O:b,S:c,I:d,I:e,I:f)", 43},
        {"N(S:a,O:b,S:c,I:d,I:e,I:f,S:g)", 43},
        {"N(S:a,S:b,S:c,S:d,I:e)", 30},
        {"N(S:a,S:b,S:c)", 32},
        {"N(P:a,S:b)", 35},
        {"N(P:a,S:b,O:c,I:d)", 35},
        {"N(P:a,I:b,I:c)", 44},
        {"N(P:a,I:b,I:c,S:d)", 44},
        {"N(I:a,P:b)", 45},
        {"N(I:a,P:b,I:c,S:d)", 46},
        {"N(S:a,S:b,S:c,I:d,I:e)", 48},
        {"N(:a)", -1},                // nothing before the colon
        {"N(s:a)", -1},               // letters are compared with case
        {"N(A:a)", -1},               // an action is no first parameter
        {"N(Int:a)", -1},
        {"N( I :a)", 6},              // the first letter is trimmed
        {"N(I:a, I :b)", -1},         // later letters are not
        {"N(P :a*,I:b)", 2},
        {"N(P:a, I :b*)", -1},
        {"N(O:a,O:b)", 8},
        {"N(O:a,O:b,X:c,Y:d)", 8},
        {"N(S:a,O:b,S:c)", 40},
        {"N(S:a,O:b,S:c,S:d)", -1},   // kind 40 must end
        {"N(S:a,S:b,I:c,X:d)", -1},   // so must kind 13
        {"N(I:a,I:b,I:c,X:d)", 31},
        {"N(O:a,,O:c)", 4},           // an empty parameter ends the list
        {"N(O:a,)", 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CScriptCompiler::ClassifySignature(c.declaration), c.kind) << c.declaration;
        // Both functions have to give the same kind for every declaration in the table, including
        // the ones that fit none.
        EXPECT_EQ(CScriptCompiler::ClassifyDeclaration(c.declaration), c.kind) << c.declaration;
    }
}

TEST(Signatures, ParametersAreTheTrimmedPiecesBetweenTheBrackets)
{
    // The spaces around the parameters are there to be trimmed; the expected pieces have none at
    // either end.
    const CString declaration = "Give( S:Item*ITEMS , O:Who* ,I:Count*EA )";
    EXPECT_EQ(S(CScriptCompiler::GetFunctionName(declaration)), "Give");
    EXPECT_EQ(S(CScriptCompiler::GetParameter(declaration, 1)), "S:Item*ITEMS");
    // Parameters are counted from 1, and 0 or a negative index gives the first one. An index past
    // the last gives an empty text, so a caller can step upwards until nothing comes back.
    EXPECT_EQ(S(CScriptCompiler::GetParameter(declaration, 0)), "S:Item*ITEMS");
    EXPECT_EQ(S(CScriptCompiler::GetParameter(declaration, -4)), "S:Item*ITEMS");
    EXPECT_EQ(S(CScriptCompiler::GetParameter(declaration, 3)), "I:Count*EA");
    EXPECT_EQ(S(CScriptCompiler::GetParameter(declaration, 4)), "");
    EXPECT_EQ(S(CScriptCompiler::GetParameter(declaration, 32767)), "");
    EXPECT_EQ(S(CScriptCompiler::GetParameter("Name()", 1)), "");
    EXPECT_EQ(S(CScriptCompiler::GetParameter("Name", 1)), "");
    // Without its closing bracket the last parameter loses a character.
    EXPECT_EQ(S(CScriptCompiler::GetParameter("N(I:a,I:Value", 2)), "I:Valu");

    // The type is the text before the colon, or the whole text when there is no colon. The list
    // name is what follows the asterisk, and it is empty both when nothing follows and when there
    // is no asterisk.
    EXPECT_EQ(S(CScriptCompiler::GetParameterType("I:Count*EA")), "I");
    EXPECT_EQ(S(CScriptCompiler::GetParameterType("I")), "I");
    EXPECT_EQ(S(CScriptCompiler::GetParameterIdsName("I:Count*EA")), "EA");
    EXPECT_EQ(S(CScriptCompiler::GetParameterIdsName("I:Count*")), "");
    EXPECT_EQ(S(CScriptCompiler::GetParameterIdsName("I:Count")), "");

    CString parameter;
    // A value that no declaration contains, so that it shows whether the call wrote to the type.
    CString type = "kept";
    EXPECT_EQ(CScriptCompiler::GetParameterAndType(declaration, 2, parameter, type), 0);
    EXPECT_EQ(S(parameter), "O:Who*");
    EXPECT_EQ(S(type), "O");
    type = "kept";
    // A result of 1 means there is no such parameter. The parameter text is then emptied but the
    // type keeps its old value, so the result has to be checked before the type is used.
    EXPECT_EQ(CScriptCompiler::GetParameterAndType(declaration, 5, parameter, type), 1);
    EXPECT_EQ(S(parameter), "");
    EXPECT_EQ(S(type), "kept");
}

TEST(Signatures, DeclarationsAreFoundByNameWithoutCaseAndById)
{
    CIdsSymbolList list;
    // The ids are in no order and one name is in capitals, so the lookups can rely on neither
    // sorting nor case.
    for (const auto& [id, name] : {std::pair<int32_t, const char*>{16412, "See(O:Object*)"},
                                   {3, "Attack(O:Target*)"},
                                   {16500, "HEARD(O:Object*,I:Range*)"}}) {
        auto* symbol = new CIdsSymbol;
        symbol->m_id = id;
        symbol->m_name = name;
        list.m_symbols.AddTail(symbol);
    }
    // The wanted name is trimmed and compared, ignoring case, with the whole name before the
    // bracket. "Hear" therefore does not find HEARD, and a full declaration finds nothing. What
    // comes back is the declaration as stored in the list.
    EXPECT_EQ(S(CScriptCompiler::FindDeclarationByName(list, "see")), "See(O:Object*)");
    EXPECT_EQ(S(CScriptCompiler::FindDeclarationByName(list, " ATTACK ")), "Attack(O:Target*)");
    EXPECT_EQ(S(CScriptCompiler::FindDeclarationByName(list, "See(O:Object*)")), "");
    EXPECT_EQ(S(CScriptCompiler::FindDeclarationByName(list, "Hear")), "");
    EXPECT_EQ(S(CScriptCompiler::FindDeclarationByName(list, "heard")), "HEARD(O:Object*,I:Range*)");
    EXPECT_EQ(S(CScriptCompiler::FindDeclarationById(list, 3)), "Attack(O:Target*)");
    // An unknown id gives an empty text, not an error; the writer then puts out empty brackets
    // without a name.
    EXPECT_EQ(S(CScriptCompiler::FindDeclarationById(list, 4)), "");
}

TEST(Signatures, TextBeforeAndAfterTheFirstCharacter)
{
    EXPECT_EQ(S(CScriptCompiler::TextBeforeChar("a,b,c", ',')), "a");
    EXPECT_EQ(S(CScriptCompiler::TextAfterChar("a,b,c", ',')), "b,c");
    EXPECT_EQ(S(CScriptCompiler::TextBeforeChar("abc", ',')), "abc");
    // An empty result does not tell whether the character was there: "abc" has no comma and "x,"
    // ends with one, yet both give an empty text after it.
    EXPECT_EQ(S(CScriptCompiler::TextAfterChar("abc", ',')), "");
    EXPECT_EQ(S(CScriptCompiler::TextBeforeChar(",x", ',')), "");
    EXPECT_EQ(S(CScriptCompiler::TextAfterChar("x,", ',')), "");
    EXPECT_EQ(S(CScriptCompiler::TextBeforeChar("", ',')), "");
}

} // namespace
