#include "animation/ObjAnimation.h"

std::atomic<int32_t> g_bSpriteMirror{1};
