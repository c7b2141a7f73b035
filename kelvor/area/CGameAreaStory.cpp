// The area's fixed story rules: the first-visit checks of a freshly loaded
// area and where the protagonist goes when it dies.
#include "area/CGameArea.h"

// Least body: the first-visit checks come with the area's story code.
void CGameArea::RunFirstVisitChecks() {}
