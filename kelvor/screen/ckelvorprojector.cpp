#include "screen/ckelvorprojector.h"

CKelvorProjector::CKelvorProjector()
{
    SelectVideoMode(0);
}

CKelvorProjector::~CKelvorProjector() = default;

// Least body: the movie is recorded; the movie player, the music fade and the
// screen switch come with the projector's own work.
void CKelvorProjector::PlayMovie(const CResourceName& cName, BOOL /*bClear*/, BOOL /*bEndsGame*/, BOOL bInGame)
{
    m_lastMovie = cName;
    m_bInGame = bInGame;
}
