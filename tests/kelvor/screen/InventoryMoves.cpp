// Inventory screen: slot controls, item moves and item sounds.
#include "screen/VtxScreenInventory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace inventorymovestest {

// One row gives the inputs, a slot control and a companion index, and the picture and tooltip
// expected for them.
struct LookCase {
    int32_t control;
    int32_t companion;
    const char* picture;   // empty: none
    DWORD tooltip;
};

TEST(InventoryMoves, EmptySlotLookFollowsControlAndCompanion)
{
    // Runs of controls with the same look are sampled at their ends, such as 19 and 23 or 24 and
    // 43. Controls 0 and 5 also depend on the companion: control 5 has its own look for 4 and 5
    // and a shared one for 0 and -1.
    const LookCase cases[] = {
        {0, 0, "IVPIEYER", 32787}, {0, 1, "IVPIEARR", 32857}, {0, -1, "IVPIEARR", 32857},
        {1, 0, "IVPITATT", 32797}, {2, 3, "IVPIRING", 4269}, {3, 0, "IVPIHNDR", 32801},
        {4, 2, "IVPITATT", 32797}, {5, 4, "IVPILENS", 32795}, {5, 5, "IVSLOT", 32796},
        {5, 0, "IVPIEARL", 31580}, {5, -1, "IVPIEARL", 31580}, {6, 0, "IVPICHST", 32798},
        {7, 0, "IVPIRING", 4268}, {8, 0, "IVPIWRST", 32802}, {9, 7, "IVPITATT", 32797},
        {10, 4, "IVPIBOW", 4261}, {13, 4, "IVPIBOW", 4261}, {11, 6, "IVPITETH", 4261},
        {12, 0, "IVISWRD", 4261}, {14, 0, "IVQIITM", 4274}, {18, 6, "IVQIITM", 4274},
        {19, 0, "IVIARW", 4262}, {23, 0, "IVIARW", 4262}, {24, 0, "", 4275},
        {43, 0, "", 4275}, {47, 0, "", 4273}, {56, 0, "", 4273},
        {44, 0, "", 0xFFFFFFFF}, {45, 0, "", 0xFFFFFFFF}, {46, 0, "", 0xFFFFFFFF},
        {57, 0, "", 0xFFFFFFFF}, {-1, 0, "", 0xFFFFFFFF},
    };
    for (const LookCase& c : cases) {
        // Both outputs start with values no row expects, so the call must write them even when
        // there is no picture: control 24 has to empty the name, and control 44 must also set the
        // tooltip to 0xFFFFFFFF.
        CResourceName picture("JUNK");
        DWORD tooltip = 1;
        CVtxScreenInventory::GetEmptySlotLook(c.control, c.companion, picture, tooltip);
        EXPECT_EQ(std::string(picture.GetString()), std::string(c.picture))
            << "control " << c.control << " companion " << c.companion;
        EXPECT_EQ(tooltip, c.tooltip) << "control " << c.control << " companion " << c.companion;
    }
}

} // namespace inventorymovestest
