// The ground marker. Least bodies of construction and destruction; the
// marker's image, colours and drawing come with the creature's drawing code.
#include "object/CTargetMarker.h"

#include "video/DkVidImage.h"

// Least body: the marker starts without its image; the drawing code builds
// "WMPICKR" when it first needs it.
CTargetMarker::CTargetMarker() = default;

CTargetMarker::~CTargetMarker()
{
    delete m_pImage;
    m_pImage = nullptr;
}
