// The area's story-specific code: listed exits, maze rooms and the comment a
// companion makes after a rest.
#include "area/CGameArea.h"

// Least body until the story-specific code is built: no comment is made.
void CGameArea::PlayPostRestComment() {}
