#include "sound/SoundObject.h"

// ---- CSoundObject ---------------------------------------------------------------

CSoundObject::CSoundObject() : m_pitchVariance(0), m_volumeVariance(0) {}

CSoundObject::~CSoundObject() = default;

void CSoundObject::SetResRef(const CResourceName& name)
{
    m_resRef = name;
}

void CSoundObject::Clear()
{
    m_resRef = CResourceName();
    m_pitchVariance = 0;
    m_volumeVariance = 0;
}
