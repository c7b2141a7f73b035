// Environmental reverb of the mixer.
#pragma once

#include "mfc/Afx.h"

#include <cstdint>

// Environmental reverb of the mixer. Without reverb hardware (always, here)
// setting an environment answers false.
class CEaxReverb : public CObject {
public:
    CEaxReverb();
    ~CEaxReverb() override = default;

    // Sets the listener's reverb environment, asking the frame's slot 53 for
    // the preset; false without hardware reverb. The environment number is
    // remembered either way.
    BOOL SetEnvironment(int nEnvironment);
    int GetEnvironment() const { return m_environment; }

    BOOL m_available;
    int32_t m_environment;
};
