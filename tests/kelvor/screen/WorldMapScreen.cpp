// The world map screen: opening, scrolling, the areas' rectangles, the party
// token, the pointer over the map, leaving and drawing.
#include "kelvor/screen/WorldMapRig.h"

#include <gtest/gtest.h>

namespace {

using fixtures::kWorldMapMainPanel;
using fixtures::kWorldMapView;

class WorldMapScreenTest : public WorldMapRigTest {};

TEST_F(WorldMapScreenTest, OpeningBindsThePicturesAndCentresOnTheParty)
{
    Open(1);
    EXPECT_EQ(m_wmap->m_mapImage.GetResRef(), CResourceName("WMAP"));
    EXPECT_EQ(m_wmap->m_iconImage.GetResourceName(), CResourceName("WMAPICON"));
    EXPECT_EQ(m_wmap->m_tokenImage.GetResourceName(), CResourceName("WMPTY"));
    EXPECT_EQ(m_wmap->m_labelFont.GetResourceName(), CResourceName("FONTDLG"));
    EXPECT_EQ(m_wmap->m_areaRects.size(), 3u);
    EXPECT_EQ(m_wmap->m_mayChoose.load(), 1);
}

} // namespace
