// The area's drawing: the objects in list order with the creatures over
// the rest, the first frame that restarts the clock, the fade steps; and the
// fade to black and back, stepped once per drawn frame.
#include "AreaGameTest.h"
#include "object/CGameDoor.h"
#include "object/CGameStatic.h"

#include <string>
#include <vector>

namespace {

// The order the probes were drawn in.
std::vector<std::string> g_drawn;

class DrawProbe : public CGameObject {
public:
    DrawProbe(uint8_t type, std::string name) : m_name(std::move(name)) { m_objectType = type; }
    void Render(CGameArea*, CDisplayMode*, int32_t) override { g_drawn.push_back(m_name); }
    std::string m_name;
};

class StaticProbe : public CGameStatic {
public:
    StaticProbe(uint32_t flags, std::string name) : m_name(std::move(name)) { platform::WriteLE32(m_record + 52, flags); }
    void Render(CGameArea*, CDisplayMode*, int32_t) override { g_drawn.push_back(m_name); }
    std::string m_name;
};

class DoorProbe : public CGameDoor {
public:
    void Reset(int32_t mode) override { resets.push_back(mode); }
    std::vector<int32_t> resets;
};

class AreaRender : public AreaGameTest {
protected:
    template <class T>
    T* Add(T* pObject, CPtrList& list)
    {
        int32_t id = -1;
        EXPECT_EQ(Game().m_objectRegistry.Add(&id, pObject, INFINITE), 0);
        pObject->m_id = id;
        pObject->m_pArea = m_area;
        list.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
        return pObject;
    }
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

TEST_F(AreaRender, SortedObjectsDrawTheCreaturesAndTheirStaticsAfterTheRest)
{
    g_drawn.clear();
    Add(new DrawProbe(CGameObject::TYPE_CONTAINER, "back"), m_area->objectsBack);
    Add(new DrawProbe(CGameObject::TYPE_CREATURE, "creature 1"), m_area->objectsSorted);
    Add(new DrawProbe(CGameObject::TYPE_DOOR, "door"), m_area->objectsSorted);
    Add(new StaticProbe(0x8, "static with creatures"), m_area->objectsSorted);
    Add(new StaticProbe(0x1, "static"), m_area->objectsSorted);
    Add(new DrawProbe(CGameObject::TYPE_CREATURE, "creature 2"), m_area->objectsSorted);
    Add(new DrawProbe(CGameObject::TYPE_AMBIENT_SOUND, "front"), m_area->objectsFront);
    m_area->settleTicks = 1;
    Game().m_clock.m_running = 0;
    m_area->Render(nullptr, 0);
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"back", "door", "static", "creature 1", "static with creatures",
                                                 "creature 2", "front"}));
    // The first frame starts the clock again and ends the settling.
    EXPECT_EQ(Game().m_clock.m_running, 1);
    EXPECT_EQ(m_area->settleTicks, 0);

    // Nothing is drawn while the area is not loaded; a paused world screen
    // keeps the clock stopped.
    g_drawn.clear();
    m_area->loaded = 0;
    m_area->Render(nullptr, 0);
    EXPECT_TRUE(g_drawn.empty());
    m_area->loaded = 1;
    m_app->m_pScreenWorld->m_paused = 1;
    m_area->settleTicks = 1;
    Game().m_clock.m_running = 0;
    m_area->Render(nullptr, 0);
    EXPECT_EQ(Game().m_clock.m_running, 0);
    EXPECT_EQ(m_area->settleTicks, 0);
}

TEST_F(AreaRender, TheFrameStepsTheFadesAndAHeldFadeInWaits)
{
    m_area->viewport.dayNightLight = 0xFFFFFF;
    m_area->fadeOutActive = 1;
    for (int frame = 0; frame < 7; ++frame)
        m_area->Render(nullptr, 0);
    EXPECT_EQ(m_area->fadedToBlack, 1);
    m_area->fadeInActive = 1;
    m_area->fadeHoldTicks = 2;
    m_area->Render(nullptr, 0);
    EXPECT_EQ(m_area->fadedToBlack, 1);     // held
    m_area->fadeHoldTicks = 0;
    m_area->Render(nullptr, 0);
    EXPECT_EQ(m_area->fadedToBlack, 0);
    while (m_area->fadeInActive)
        m_area->Render(nullptr, 0);
    EXPECT_EQ(m_area->viewport.lightingOverride, CVantorix::NoLight);
    // A hold without a fade is dropped by the next frame.
    m_area->fadeHoldTicks = 30;
    m_area->Render(nullptr, 0);
    EXPECT_EQ(m_area->fadeHoldTicks, 0u);
}

TEST_F(AreaRender, ResetDoorsResetsTheDoorsOfTheBackAndSortedLists)
{
    DoorProbe* pBack = Add(new DoorProbe, m_area->objectsBack);
    DoorProbe* pSorted = Add(new DoorProbe, m_area->objectsSorted);
    DoorProbe* pFront = Add(new DoorProbe, m_area->objectsFront);
    Add(new DrawProbe(CGameObject::TYPE_CONTAINER, "chest"), m_area->objectsSorted);
    EXPECT_EQ(m_area->ResetDoors(), 2);
    EXPECT_EQ(pBack->resets, std::vector<int32_t>{0});
    EXPECT_EQ(pSorted->resets, std::vector<int32_t>{0});
    EXPECT_TRUE(pFront->resets.empty());
}

} // namespace
