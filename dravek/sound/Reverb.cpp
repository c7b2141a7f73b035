#include "sound/Reverb.h"

// ---- CEaxReverb -------------------------------------------------------------------

CEaxReverb::CEaxReverb() : m_available(FALSE), m_environment(0) {}

BOOL CEaxReverb::SetEnvironment(int nEnvironment)
{
    m_environment = nEnvironment;
    // The platform's sound device offers no reverb property set.
    return m_available;
}
