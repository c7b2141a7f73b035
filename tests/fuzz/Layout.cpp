// Interface layouts (resource type 1002): the parse and the panel and control
// accessors of a layout demanded through the resource manager.
#include "FuzzResources.h"

#include "ui/CDkuiResource.h"

#include "fixtures/LayoutWriter.h"

#include <algorithm>

// Demands the input as a layout, walks its panels and their controls through the accessors, and
// releases it again; if the demand fails, nothing is walked or released. Counts come from the
// file, so each is capped before it drives a loop.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ResourceBench::Get().WithResource<CDkuiResource>(1002, fuzz::Bytes(data, size), [](CDkuiResource& layout) {
        if (layout.Demand() == nullptr)
            return;
        const uint32_t panels = std::min<uint32_t>(layout.GetPanelCount(), 8);
        // The extra step asks for an index past the end: two panels give 0, 1 and 2. With more
        // than 8 panels, index 8 is still a real one.
        for (uint32_t i = 0; i < panels + 1; ++i) {
            if (BYTE* pPanel = layout.GetPanel(i))
                layout.GetBytesAfter(pPanel);
            const uint32_t controls = std::min<uint32_t>(layout.GetControlCount(i), 16);
            for (uint32_t j = 0; j < controls + 1; ++j)
                if (BYTE* pControl = layout.GetControl(i, j))
                    layout.GetBytesAfter(pControl);
        }
        layout.Release();
    });
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    fixtures::LayoutWriter w;
    const uint32_t panel = w.AddPanel(fixtures::LayoutPanel(1, 0, 0, 640, 480));
    fixtures::PushButtonRecord button(3, 10, 10, 100, 20);
    button.animation = "BUTTON";
    w.AddControl(panel, button);
    w.AddControl(panel, fixtures::LayoutControl(4, 0, 0, 5, 5).CommonBytes());
    // This panel gets no controls, so its inner loop asks only for control 0.
    w.AddPanel(fixtures::LayoutPanel(2, 0, 0, 10, 10));
    seeds.push_back(w.Bytes());
}
