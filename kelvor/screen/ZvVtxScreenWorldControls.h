// The world screen's own control classes, built by the control factory
// through the screen's layout-control creators.
#pragma once

#include "ui/DkUIControls.h"
#include "ui/controls/UIControlButtons.h"

#include <cstdint>

// ---- world screen controls (ZvVtxScreenWorldControls.cpp) ----

// (end of world screen controls)

// ---- container panel controls (ZvVtxScreenWorldContainer.cpp) ----

// (end of container panel controls)
