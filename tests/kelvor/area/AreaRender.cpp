// The area's fade to black and back, stepped once per drawn frame.
#include "AreaGameTest.h"

namespace {

class AreaRender : public AreaGameTest {
protected:
    // Fade-out calls until the fade reports black (at most 100).
    int FadeOutCalls()
    {
        int calls = 0;
        while (!m_area->fadedToBlack && calls < 100) {
            m_area->FadeOutStep();
            ++calls;
        }
        return calls;
    }
};

TEST_F(AreaRender, AFadeOutInDaylightNeedsFiveStepsAndTheNightColourThirteen)
{
    struct Case {
        COLORREF light;
        int calls;      // set-up call, steps, the call that ends the fade
    };
    for (const Case& c : {Case{0xFFFFFF, 1 + 5 + 1}, Case{0xC86464, 1 + 13 + 1}}) {
        m_area->viewport.dayNightLight = c.light;
        m_area->viewport.lightingOverride = CVantorix::NoLight;
        m_area->fadedToBlack = 0;
        EXPECT_EQ(FadeOutCalls(), c.calls) << std::hex << c.light;
        EXPECT_EQ(m_area->viewport.lightingOverride, 0u);
        EXPECT_EQ(m_area->fadeOutActive, 0);
        EXPECT_EQ(m_area->fadeStarted, 1);
        EXPECT_EQ(m_area->viewport.fadeBaseLight, c.light);

        // The fade back ends at the base colour and gives the override up.
        m_area->FadeInStep();
        EXPECT_EQ(m_area->fadeInActive, 1);
        int steps = 0;
        while (m_area->fadeInActive && steps < 100) {
            m_area->FadeInStep();
            ++steps;
        }
        EXPECT_EQ(steps, 5 + 1) << std::hex << c.light;
        EXPECT_EQ(m_area->viewport.lightingOverride, CVantorix::NoLight);
        EXPECT_EQ(m_area->fadeStarted, 0);
    }
}

TEST_F(AreaRender, AFadeOutUnderAnOverrideStartsFromItAndKeepsTheBaseColourAfterTheFadeIn)
{
    m_area->viewport.dayNightLight = 0xC86464;
    m_area->viewport.lightingOverride = 0x808080;
    m_area->fadeFlags = 1;
    m_area->FadeOutStep();
    // The steps (20, 20, 40) come from the light without the override.
    EXPECT_EQ(m_area->viewport.fadeBaseLight, 0xC86464u);
    EXPECT_EQ(m_area->viewport.lightingOverride, 0x808080u);
    m_area->FadeOutStep();
    EXPECT_EQ(m_area->viewport.lightingOverride, 0x586C6Cu);
    EXPECT_EQ(FadeOutCalls(), 6 + 1);

    m_area->FadeInStep();
    while (m_area->fadeInActive)
        m_area->FadeInStep();
    EXPECT_EQ(m_area->viewport.lightingOverride, 0xC86464u);
    EXPECT_EQ(m_area->fadeFlags & 1, 0u);
}

} // namespace
