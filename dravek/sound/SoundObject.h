// A playable sound of the engine.
#pragma once

#include "mfc/Afx.h"
#include "DkDataTypes.h"

#include <cstdint>

// One playable sound. Held by talk-table results and later by every part of
// the game that makes a noise. Not shared between threads on its own: its
// owner guards it.
class CSoundObject : public CObject {
public:
    CSoundObject();
    ~CSoundObject() override;

    // Sets the sound resource by name (type 4). An empty name leaves the
    // object without a sound.
    void SetResRef(const CResourceName& name);
    const CResourceName& GetResRef() const { return m_resRef; }
    // Forgets the sound: empty name, both variations 0.
    void Clear();

    // The sound resource's name (resource type 4); empty for no sound.
    CResourceName m_resRef;
    // Random frequency variation, in units of 500 Hz: the playback frequency
    // becomes base + variation x (r - 50) / 50 for r in 0..99, kept in 1..100.
    int32_t m_pitchVariance;
    // The second variation setting; kept, not used by the sound itself.
    int32_t m_volumeVariance;
};
