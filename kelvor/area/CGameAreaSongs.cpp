// The area's music.
#include "area/CGameArea.h"

// Least body until the area's music is built: the song type is recorded;
// starting its song comes with the area's song table.
void CGameArea::PlaySong(int16_t type, int32_t /*transition*/)
{
    songType = type;
}

// Least body: the play position of the day and night songs is kept with the
// area's music code.
void CGameArea::SaveMusicPosition() {}
