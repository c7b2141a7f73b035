// The generic controls of the interface framework, one header per family.
#pragma once

#include "dkuicontrols/Caption.h"
#include "dkuicontrols/PushButtons.h"
#include "dkuicontrols/Scroller.h"
#include "dkuicontrols/TextArea.h"
#include "dkuicontrols/TextEntry.h"
#include "dkuicontrols/ValueSlider.h"
