// A script compiler over IDS lists served from the override folder of a
// game application, with the game state whose IDS cache gives the integer
// parameters their symbols. The lists are plain text resources; the game is
// built after they are written, so its preloaded lists hold them.
#pragma once

#include "script/CScriptCompiler.h"

#include "game/CVtxGame.h"

#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace compilertest {

// The lists of the compiler's exact-text cases.
inline const char kTrigger[] = "IDS\n16419 True()\n16412 See(O:Object*)\n16399 Global(S:Name*,S:Area*,I:Value*)\n";
inline const char kAction[] = "IDS\n3 Attack(O:Target*)\n23 MoveToPoint(P:Point*)\n30 SetGlobal(S:Name*,S:Area*,I:Value*)\n";
inline const char kObject[] = "IDS\n1 Myself\n";

// The empty selector's block.
inline const char kEmptySelector[] = "OB\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 [-1.-1.-1.-1] \"\"OB\n";

// A selector in short: "." for the empty one, else its name in quotes, its
// special cases after "sc" and its allegiance after "ea", in that order.
inline std::string Sel(const CAIObjectType& selector)
{
    std::string text;
    if (!selector.m_name.IsEmpty())
        text += "\"" + std::string(selector.m_name) + "\"";
    for (int i = 0; i < CAIObjectType::SPECIAL_CASE_COUNT && selector.m_specialCases[i] != 0; ++i)
        text += (i == 0 ? "sc" : ".") + std::to_string(selector.m_specialCases[i]);
    if (selector.m_allegiance != 0)
        text += "ea" + std::to_string(selector.m_allegiance);
    return text.empty() ? "." : text;
}

} // namespace compilertest

class CompilerTest : public OverrideFolderTest {
protected:
    using Lists = std::vector<std::pair<std::string, std::string>>;

    // Serves the lists (name, text), builds the game and a compiler.
    void Start(const Lists& lists)
    {
        InstallFiles("ids", lists);
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
        m_compiler = std::make_unique<CScriptCompiler>();
    }
    // The three lists of the exact-text cases, and those given.
    void StartWithFixtureLists(Lists more = {})
    {
        more.push_back({"TRIGGER", compilertest::kTrigger});
        more.push_back({"ACTION", compilertest::kAction});
        more.push_back({"OBJECT", compilertest::kObject});
        Start(more);
    }
    void TearDown() override
    {
        m_compiler.reset();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    CScriptCompiler& Compiler() { return *m_compiler; }
    std::string Errors() const { return static_cast<LPCSTR>(m_compiler->m_errorText); }

    std::unique_ptr<CVtxGame> m_game;
    std::unique_ptr<CScriptCompiler> m_compiler;
};
