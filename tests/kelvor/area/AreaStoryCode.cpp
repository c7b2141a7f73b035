// The area's story-specific code: the listed exits of a few areas and the
// comment a companion speaks when the screen fades back in after a rest.
#include "area/CGameArea.h"

#include "message/CMessage.h"
#include "object/CGameTrigger.h"
#include "projectile/ZvGlobals.h"

#include "AreaGameTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The fixture works on the base's area m_area and reads results straight from the application's
// message queue. The queue is not run here, so whatever a call has posted is still waiting in it
// when the test looks.
class AreaStoryCodeTest : public AreaGameTest {
protected:
    BOOL Listed(const char* szArea, const char* szRegion)
    {
        m_area->resourceName = szArea;
        CGameTrigger region;
        std::strncpy(region.m_scriptName, szRegion, sizeof(region.m_scriptName) - 1);
        return m_area->IsListedTransition(&region);
    }
    // A party member with the script name, in the next party place.
    CGameSprite* AddMember(const char* szScriptName)
    {
        CGameSprite* pMember = Creature(MakeCreature());
        std::strncpy(pMember->m_scriptName, szScriptName, sizeof(pMember->m_scriptName) - 1);
        // The id goes in at the old count and the count then rises, so the first member added
        // takes place 0 and the second place 1. The channel expected below depends on this order.
        Game().m_partyIds[Game().m_partyCount++] = pMember->GetId();
        return pMember;
    }
    std::vector<CMessagePlaySound*> QueuedSounds()
    {
        std::vector<CMessagePlaySound*> sounds;
        CPtrList& list = m_app->m_cMessageQueue.m_list;
        // GetNext returns the current entry and moves pos on, so the loop has no step of its own.
        // The list holds untyped pointers, so each is first cast to CMessage before dynamic_cast
        // can pick out the sounds. The messages stay in the queue, and the returned pointers are
        // good only while they do.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            if (auto* pSound = dynamic_cast<CMessagePlaySound*>(static_cast<CMessage*>(list.GetNext(pos))))
                sounds.push_back(pSound);
        return sounds;
    }
};

TEST_F(AreaStoryCodeTest, ListedExitsByArea)
{
    struct Case {
        const char* area;
        const char* region;
        BOOL listed;
    } cases[] = {
        {"AR0200", "to0301", TRUE},  {"ar0200", "TO0301", TRUE},  {"AR0200", "to0300", FALSE},
        {"AR0101", "to0100", TRUE},  {"AR0101", "to0200", FALSE}, {"AR0101", "to0101", FALSE},
        {"AR0100", "to0300", TRUE},  {"AR0500", "to0405", TRUE},  {"AR0600", "to0500", TRUE},
        {"AR0700", "to0100", FALSE}, {"AR0300", "", FALSE},
    };
    // The second row differs from the first only in letter case and must still match. AR0200 lists
    // to0301 but not to0300, so a similar name is not enough.
    for (const Case& c : cases)
        EXPECT_EQ(Listed(c.area, c.region), c.listed) << c.area << " " << c.region;
    EXPECT_FALSE(m_area->IsListedTransition(nullptr));
}

TEST_F(AreaStoryCodeTest, ACompanionSpeaksOnItsOwnChannelAfterARest)
{
    // The stranger takes place 0, which puts the companion in place 1 and shows that the speaker
    // is not simply the first member.
    AddMember("STRANGER");
    CGameSprite* pCompanion = AddMember(COMPANION_SCRIPT_NAMES[2]);
    m_area->PlayPostRestComment();
    const std::vector<CMessagePlaySound*> sounds = QueuedSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->m_callerId, pCompanion->GetId());
    EXPECT_EQ(sounds[0]->m_targetId, pCompanion->GetId());
    EXPECT_EQ(sounds[0]->m_channel, 9);   // party place 1
    EXPECT_EQ(sounds[0]->m_positional, 0);
    EXPECT_FALSE(sounds[0]->m_name.GetString().IsEmpty());
}

TEST_F(AreaStoryCodeTest, NoCompanionNoComment)
{
    AddMember("STRANGER");
    m_area->PlayPostRestComment();
    EXPECT_TRUE(QueuedSounds().empty());
    // The stranger's id stays in the array. Only the count says that the party is empty.
    Game().m_partyCount = 0;
    m_area->PlayPostRestComment();
    EXPECT_TRUE(QueuedSounds().empty());
}

} // namespace
