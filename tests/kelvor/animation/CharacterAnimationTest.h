// What the character animation tests share: a game whose animation data and
// cell resources the test writes into the override folder, and character
// animations built from them directly (not through the factory).
#pragma once

#include "animation/zvanimation.h"

#include "fixtures/AnimationData.h"
#include "fixtures/CellSheet.h"
#include "kelvor/creature/CreatureGameTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CharacterAnimationTest : public CreatureGameTest {
protected:
    void SetUp() override
    {
        CreatureGameTest::SetUp();
        m_savedMirror = g_bSpriteMirror.load();
        g_bSpriteMirror.store(1);
    }
    void TearDown() override
    {
        g_bSpriteMirror.store(m_savedMirror);
        CreatureGameTest::TearDown();
    }

    // Writes the animation data and the cells ("<NAME>.bam"), indexes the
    // folder and has the game load "resdata" again.
    void Install(const fixtures::AnimationData& data, const std::vector<std::pair<std::string, std::string>>& cells)
    {
        m_dir.WriteFile("override/resdata.ini", data.Text());
        InstallFiles("bam", cells);
        m_game->m_resourceData.LoadFromResource("resdata");
    }

    std::unique_ptr<CGameAnimationTypeZorvanthelCharacter> Make(uint16_t nAnimationId, uint16_t nFacing = 0)
    {
        return std::make_unique<CGameAnimationTypeZorvanthelCharacter>(nAnimationId, m_colors, nFacing);
    }

    static std::string NameOf(CCellImage* pCell)
    {
        return pCell != nullptr ? std::string(static_cast<LPCSTR>(pCell->GetResourceName().GetString())) : "";
    }

    const BYTE m_colors[7] = {};
    int32_t m_savedMirror = 1;
};
