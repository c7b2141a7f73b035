// The protagonist's class change (action 293) and the companions' levels in
// their fixed classes.
#include "object/CGameAIBase.h"

#include "creature/ObjCreature.h"
#include "charscreens/VtxScreenCharacter.h"

#include "ScriptObjectTest.h"
#include "fixtures/CreatureWriter.h"

#include <cstring>
#include <string>

namespace {

// Runs script action 293 on an area script runner and asks the same runner for companion class
// levels. NewCreature builds a creature from a writer's image and gives it a script name. The
// class change finds its target through the game's first fixed character slot, while the level
// lookup is handed its creature and goes by the script name.
class ProtagonistClassTest : public ScriptObjectTest {
protected:
    CGameSprite& NewCreature(const char* scriptName)
    {
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        CGameSprite* pCreature = CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()),
                                                     static_cast<uint32_t>(kImage.size()));
        EXPECT_NE(pCreature, nullptr);
        // strncpy fills the rest of the field with zeros, so nothing of a name from the image
        // stays behind.
        std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName);
        return *pCreature;
    }
};

TEST_F(ProtagonistClassTest, ClassChangeReachesEverySelectorAndTheCharacterScreen)
{
    CGameAreaScriptRunner& runner = NewRunner();
    CGameSprite& hero = NewCreature("HERO");
    m_game->m_fixedCharacterSlots[0] = hero.GetId();
    // The races 1, 5 and 6 differ so the checks can tell the source: the start selector must lose
    // its 6 and take the 5 of the base selector.
    hero.m_typeAI = CAIObjectType(2, 1, 1, 2, 0, 1);
    hero.m_baseTypeAI = CAIObjectType(2, 4, 5, 2, 0, 1);
    hero.m_startTypeAI = CAIObjectType(2, 4, 6, 9, 0, 2);
    m_app->m_pScreenCharacter = new CVtxScreenCharacter;
    // Member 3 is selected first so that the return to 0 is visible.
    m_app->m_pScreenCharacter->SetSelectedMember(3);

    runner.m_curAction = Action(293, 4);
    EXPECT_EQ(runner.ExecuteAction(), -1);
    // The own selector keeps its other fields; the remembered and the base
    // selector are both the former remembered one with the new class.
    EXPECT_EQ(hero.m_typeAI.m_class, 4);
    EXPECT_EQ(hero.m_typeAI.m_race, 1);
    EXPECT_EQ(hero.m_baseTypeAI.m_class, 4);
    EXPECT_EQ(hero.m_baseTypeAI.m_race, 5);
    EXPECT_TRUE(hero.m_startTypeAI == hero.m_baseTypeAI);
    EXPECT_EQ(m_app->m_pScreenCharacter->m_selectedMember, 0);
    EXPECT_EQ(SharesHeld(), 0);
}

TEST_F(ProtagonistClassTest, NoProtagonistChangesNothing)
{
    CGameAreaScriptRunner& runner = NewRunner();
    runner.m_curAction = Action(293, 4);
    // With no id put in slot 0 the action gives -2, where a completed change gives -1.
    EXPECT_EQ(runner.ExecuteAction(), -2);
    EXPECT_TRUE(Queued<CMessageUpdateCreature>().empty());
}

TEST_F(ProtagonistClassTest, CompanionLevelsInTheirFixedClasses)
{
    CGameAreaScriptRunner& runner = NewRunner();
    struct Case {
        const char* scriptName;
        uint8_t cls;
        uint8_t level;
    };
    // Level bytes 7, 5 and 3: combination 9 keeps the thief in the second
    // byte, combination 7 the mage; a single class reads the first.
    const Case cases[] = {
        {"HERO", 1, 7}, {"hero", 2, 7}, {"HERO", 4, 7}, {"HERO", 3, 0},
        {"ALDRIC", 2, 7}, {"ALDRIC", 4, 5}, {"ALDRIC", 1, 0},
        {"BRYNNE", 1, 7}, {"BRYNNE", 2, 0},
        {"CAEL", 3, 7}, {"DESSA", 2, 7}, {"EDRIK", 2, 7}, {"FAYE", 2, 7}, {"FAYE", 1, 0},
        {"GORLAN", 1, 5}, {"GORLAN", 2, 7}, {"GORLAN", 4, 0},
        {"STRANGER", 2, 0}, {"", 2, 0},
    };
    for (const Case& c : cases) {
        CGameSprite& creature = NewCreature(c.scriptName);
        // Every creature gets the same three levels, so the expected number tells which byte was
        // read: GORLAN gives 5 for class 1 and 7 for class 2, and 0 for class 4, which he does not
        // have.
        creature.GetDerivedStats().m_level1 = 7;
        creature.GetDerivedStats().m_level2 = 5;
        creature.GetDerivedStats().m_level3 = 3;
        EXPECT_EQ(runner.GetCompanionClassLevel(&creature, c.cls), c.level) << c.scriptName << " " << int(c.cls);
    }
    EXPECT_EQ(runner.GetCompanionClassLevel(nullptr, 2), 0);
}

} // namespace
