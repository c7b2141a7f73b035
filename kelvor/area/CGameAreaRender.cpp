// The area's drawing on the main thread: the fade to and from black that
// script actions start, stepped once per drawn frame.
#include "area/CGameArea.h"

#include <algorithm>

namespace {

// The fade state shared by every area: only the visible area draws, so only
// one fade runs at a time.
BOOL g_fadeOutFirstStep = TRUE;
BOOL g_fadeInFirstStep = TRUE;
BOOL g_overrideWasNone = FALSE;
int32_t g_fadeOutStep[3] = {};
int32_t g_fadeInStep[3] = {};

int32_t Channel(COLORREF colour, int i)
{
    return static_cast<int32_t>((colour >> (8 * i)) & 0xFF);
}

COLORREF WithChannel(COLORREF colour, int i, int32_t value)
{
    return (colour & ~(0xFFu << (8 * i))) | (static_cast<COLORREF>(value) << (8 * i));
}

} // namespace

// One step of the fade to black. The first call only takes the colour of the
// current light (without an override) and the per-channel steps.
void CGameArea::FadeOutStep()
{
    if (g_fadeOutFirstStep) {
        g_fadeOutFirstStep = FALSE;
        const COLORREF saved = viewport.lightingOverride;
        viewport.lightingOverride = CVantorix::NoLight;
        const COLORREF c = viewport.GetGlobalLighting();
        viewport.lightingOverride = saved;
        g_overrideWasNone = saved == CVantorix::NoLight;
        viewport.fadeBaseLight = c;
        for (int i = 0; i < 3; ++i)
            g_fadeOutStep[i] = Channel(c, i) / 5;
        fadeStarted = 1;
        fadeOutActive = 1;
        return;
    }
    if (viewport.lightingOverride == 0) {
        g_fadeOutFirstStep = TRUE;
        fadeOutActive = 0;
        fadedToBlack = 1;
        return;
    }
    COLORREF light = viewport.lightingOverride;
    for (int i = 0; i < 3; ++i)
        light = WithChannel(light, i, std::max(Channel(light, i) - g_fadeOutStep[i], 0));
    viewport.lightingOverride = light;
}

// One step of the fade back to the colour the fade-out started from.
void CGameArea::FadeInStep()
{
    if (g_fadeInFirstStep) {
        g_fadeInFirstStep = FALSE;
        for (int i = 0; i < 3; ++i)
            g_fadeInStep[i] = Channel(viewport.fadeBaseLight, i) / 5;
        fadeInActive = 1;
        return;
    }
    if (viewport.lightingOverride == viewport.fadeBaseLight) {
        g_fadeInFirstStep = TRUE;
        if (g_overrideWasNone)
            viewport.lightingOverride = CVantorix::NoLight;
        if (fadeFlags & 1)
            PlayPostRestComment();
        fadeInActive = 0;
        fadeFlags &= ~1u;
        fadeStarted = 0;
        return;
    }
    COLORREF light = viewport.lightingOverride;
    for (int i = 0; i < 3; ++i)
        light = WithChannel(light, i,
                            std::min(Channel(light, i) + g_fadeInStep[i], Channel(viewport.fadeBaseLight, i)));
    viewport.lightingOverride = light;
}
