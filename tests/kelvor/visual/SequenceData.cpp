// The sequences' data names: the rune's four sounds, and the names made
// from a companion's script name, which never pass eight letters.
#include "visual/SequenceData.h"

#include <gtest/gtest.h>

// Checks how sequence sounds and cells get their names: rune sounds 1 to 4 become the stem with 03
// to 06, and a companion's names are its script name, cut where needed, with a fixed ending.
TEST(SequenceData, RuneSoundsAreTheStemWithThreeToSix)
{
    const std::string stem = sequencedata::Names().runeSoundStem;
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(sequencedata::RuneSound(n), CResourceName((stem + "0" + std::to_string(n + 2)).c_str())) << n;
}

TEST(SequenceData, CompanionNamesKeepTheirEndingAndEightLetters)
{
    struct Case {
        const char* script;
        const char* taunt;
        const char* cell;
        const char* sound;
    };
    // The script name gives way, never the ending: TNT leaves room for five letters (ALDRI) and
    // BRST for four (ALDR). The burst sound also keeps four, though BST would leave room for a
    // fifth. An empty or null script leaves the bare ending.
    const Case cases[] = {
        {"ALDRIC", "ALDRITNT", "ALDRBRST", "ALDRBST"},
        {"CAEL", "CAELTNT", "CAELBRST", "CAELBST"},
        {"AVERYLONGSCRIPTNAME", "AVERYTNT", "AVERBRST", "AVERBST"},
        {"", "TNT", "BRST", "BST"},
        {nullptr, "TNT", "BRST", "BST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script != nullptr ? c.script : "(none)");
        EXPECT_EQ(sequencedata::TauntListName(c.script), CResourceName(c.taunt));
        EXPECT_EQ(sequencedata::CompanionBurstCell(c.script), CResourceName(c.cell));
        EXPECT_EQ(sequencedata::CompanionBurstSound(c.script), CResourceName(c.sound));
    }
}
