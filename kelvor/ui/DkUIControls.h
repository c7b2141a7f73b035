// ui/controls/: the generic controls of the interface framework, one header
// per family; this header gathers them.
#pragma once

#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/Scroller.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/TextEntry.h"
#include "ui/controls/UIControlButtons.h"
#include "ui/controls/ValueSlider.h"
