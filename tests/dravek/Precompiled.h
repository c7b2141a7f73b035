// What most engine test files include, compiled once for all of them: the
// test framework, the standard library, the platform and the engine's most
// used headers.
#pragma once

#include "platform/Precompiled.h"

#include "frame/Dravek.h"
#include "resource/DkDimm.h"
#include "video/DkVideo.h"
