// DirectDraw as the video layer uses it: result codes, flags, structures and
// the interfaces (abstract classes counting their own references).
//
// Structures carry the fields of the 32-bit original in the original order.
// DDSURFACEDESC holds a pointer (lpSurface), so it is larger on a 64-bit build;
// it is only ever passed in memory, never stored in a file.
#pragma once

#include "win32/WinTypes.h"

// ---- Result codes ------------------------------------------------------------
constexpr HRESULT MAKE_DDHRESULT(DWORD code) { return static_cast<HRESULT>(0x88760000u | code); }

// Equal to S_OK. DD_FALSE is a success code too, so SUCCEEDED(hr) lets both through; compare with
// DD_OK where the difference matters.
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DD_FALSE = S_FALSE;

// The code is ORed into 0x88760000, whose top bit marks failure and whose facility is 0x876: code
// 5 gives 0x88760005, a negative HRESULT. A code must stay below 0x10000, or it would spill into
// the facility bits.
constexpr HRESULT DDERR_ALREADYINITIALIZED = MAKE_DDHRESULT(5);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MAKE_DDHRESULT(10);
constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MAKE_DDHRESULT(20);
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MAKE_DDHRESULT(40);
constexpr HRESULT DDERR_EXCEPTION = MAKE_DDHRESULT(55);
// An alias of a general COM code, like DDERR_INVALIDPARAMS, DDERR_OUTOFMEMORY and
// DDERR_UNSUPPORTED below. These four do not carry facility 0x876, so a test on the facility
// misses them, and a switch cannot list both an alias and its COM name.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_HEIGHTALIGN = MAKE_DDHRESULT(90);
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MAKE_DDHRESULT(95);
constexpr HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
constexpr HRESULT DDERR_INVALIDCLIPLIST = MAKE_DDHRESULT(110);
constexpr HRESULT DDERR_INVALIDMODE = MAKE_DDHRESULT(120);
constexpr HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
constexpr HRESULT DDERR_LOCKEDSURFACES = MAKE_DDHRESULT(160);
constexpr HRESULT DDERR_NOCLIPLIST = MAKE_DDHRESULT(205);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
constexpr HRESULT DDERR_NOCOLORKEY = MAKE_DDHRESULT(215);
constexpr HRESULT DDERR_NOCOLORKEYHW = MAKE_DDHRESULT(220);
constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = MAKE_DDHRESULT(222);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
constexpr HRESULT DDERR_NOFLIPHW = MAKE_DDHRESULT(230);
constexpr HRESULT DDERR_NOGDI = MAKE_DDHRESULT(240);
constexpr HRESULT DDERR_NOMIRRORHW = MAKE_DDHRESULT(250);
constexpr HRESULT DDERR_NOTFOUND = MAKE_DDHRESULT(255);
constexpr HRESULT DDERR_NOOVERLAYHW = MAKE_DDHRESULT(260);
constexpr HRESULT DDERR_NOSTRETCHHW = MAKE_DDHRESULT(310);
constexpr HRESULT DDERR_OUTOFCAPS = MAKE_DDHRESULT(360);
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
// Kept apart from DDERR_OUTOFMEMORY, so a caller can react by asking for a system memory surface.
// The codes are decimal: 380 is 0x17C, which shows up in a debugger as 0x8876017C.
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);
constexpr HRESULT DDERR_PALETTEBUSY = MAKE_DDHRESULT(387);
constexpr HRESULT DDERR_COLORKEYNOTSET = MAKE_DDHRESULT(400);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MAKE_DDHRESULT(410);
constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = MAKE_DDHRESULT(420);
constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
constexpr HRESULT DDERR_CANTLOCKSURFACE = MAKE_DDHRESULT(435);
constexpr HRESULT DDERR_SURFACEISOBSCURED = MAKE_DDHRESULT(440);
// The surface's memory is gone until Restore succeeds; 450 is 0x1C2, so the full value is
// 0x887601C2. A display mode change puts existing surfaces into this state.
constexpr HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = MAKE_DDHRESULT(460);
constexpr HRESULT DDERR_TOOBIGHEIGHT = MAKE_DDHRESULT(470);
constexpr HRESULT DDERR_TOOBIGSIZE = MAKE_DDHRESULT(480);
constexpr HRESULT DDERR_TOOBIGWIDTH = MAKE_DDHRESULT(490);
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MAKE_DDHRESULT(510);
constexpr HRESULT DDERR_UNSUPPORTEDMASK = MAKE_DDHRESULT(520);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MAKE_DDHRESULT(537);
// A passing condition, not a broken surface: the caller may repeat the call or pass the WAIT flag
// of the method in question.
constexpr HRESULT DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
constexpr HRESULT DDERR_XALIGN = MAKE_DDHRESULT(560);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MAKE_DDHRESULT(561);
constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MAKE_DDHRESULT(562);
constexpr HRESULT DDERR_NODIRECTDRAWHW = MAKE_DDHRESULT(563);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
constexpr HRESULT DDERR_NOEMULATION = MAKE_DDHRESULT(565);
constexpr HRESULT DDERR_REGIONTOOSMALL = MAKE_DDHRESULT(566);
constexpr HRESULT DDERR_CLIPPERISUSINGHWND = MAKE_DDHRESULT(567);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MAKE_DDHRESULT(568);
constexpr HRESULT DDERR_NOHWND = MAKE_DDHRESULT(569);
constexpr HRESULT DDERR_HWNDSUBCLASSED = MAKE_DDHRESULT(570);
constexpr HRESULT DDERR_HWNDALREADYSET = MAKE_DDHRESULT(571);
constexpr HRESULT DDERR_NOPALETTEATTACHED = MAKE_DDHRESULT(572);
constexpr HRESULT DDERR_NOPALETTEHW = MAKE_DDHRESULT(573);
constexpr HRESULT DDERR_BLTFASTCANTCLIP = MAKE_DDHRESULT(574);
constexpr HRESULT DDERR_NOBLTHW = MAKE_DDHRESULT(575);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MAKE_DDHRESULT(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
constexpr HRESULT DDERR_CANTDUPLICATE = MAKE_DDHRESULT(583);
constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
constexpr HRESULT DDERR_CANTCREATEDC = MAKE_DDHRESULT(585);
constexpr HRESULT DDERR_NODC = MAKE_DDHRESULT(586);
constexpr HRESULT DDERR_WRONGMODE = MAKE_DDHRESULT(587);
constexpr HRESULT DDERR_IMPLICITLYCREATED = MAKE_DDHRESULT(588);
constexpr HRESULT DDERR_NOTPALETTIZED = MAKE_DDHRESULT(589);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = MAKE_DDHRESULT(590);

// ---- Surface capabilities (DDSCAPS::dwCaps) ----------------------------------
constexpr DWORD DDSCAPS_ALPHA = 0x00000002;
// In a flip chain this marks the surface drawn to while the front one is shown. CreateSurface sets
// it on the back buffer it makes and refuses it in a request for an offscreen surface.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
// Asks for a flip chain when combined with DDSCAPS_PRIMARYSURFACE. It then also needs
// DDSCAPS_COMPLEX and a back buffer count.
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
// Excludes DDSCAPS_VIDEOMEMORY: CreateSurface answers a request for both with DDERR_INVALIDCAPS.
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
constexpr DWORD DDSCAPS_MODEX = 0x00200000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

// ---- Surface description fields present (DDSURFACEDESC::dwFlags) -------------
constexpr DWORD DDSD_CAPS = 0x00000001;
// A field of the description counts only if its bit is set in dwFlags, so a filled field without
// its bit is ignored. Width and height together are 0x2 | 0x4 = 0x6.
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr DWORD DDSD_ALPHABITDEPTH = 0x00000080;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKDESTOVERLAY = 0x00002000;
constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
constexpr DWORD DDSD_CKSRCOVERLAY = 0x00008000;
// Says that ddckCKSrcBlt is filled, so a surface can get its source colour key at creation,
// without a SetColorKey call.
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;
constexpr DWORD DDSD_LINEARSIZE = 0x00080000;
// The lowest hex digit is E, so the DDSD_CAPS bit (1) is not part of this mask; OR it in where the
// capabilities are meant as well.
constexpr DWORD DDSD_ALL = 0x000FF9EE;

// ---- Pixel format flags (DDPIXELFORMAT::dwFlags) -----------------------------
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
constexpr DWORD DDPF_ALPHA = 0x00000002;
// The format is named by dwFourCC, and the RGB masks do not describe it.
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_PALETTEINDEXED4 = 0x00000008;
constexpr DWORD DDPF_PALETTEINDEXEDTO8 = 0x00000010;
// Each pixel is one byte holding a palette index, so a fill colour or colour key for such a
// surface is an index, not an RGB value.
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;

// ---- Blt flags ---------------------------------------------------------------
constexpr DWORD DDBLT_ASYNC = 0x00000200;
// Fills the destination with DDBLTFX::dwFillColor. No source surface takes part, but the fx
// structure is required.
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_DDFX = 0x00000800;
constexpr DWORD DDBLT_DDROPS = 0x00001000;
constexpr DWORD DDBLT_KEYDEST = 0x00002000;
// Takes the key from ddckDestColorkey in DDBLTFX in place of the one set on the surface.
// DDBLT_KEYSRCOVERRIDE does the same with ddckSrcColorkey.
constexpr DWORD DDBLT_KEYDESTOVERRIDE = 0x00004000;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr DWORD DDBLT_ROP = 0x00020000;
constexpr DWORD DDBLT_ROTATIONANGLE = 0x00040000;
// Waits for a busy blitter instead of returning DDERR_WASSTILLDRAWING.
constexpr DWORD DDBLT_WAIT = 0x01000000;

// Effects of DDBLTFX::dwDDFX.
constexpr DWORD DDBLTFX_ARITHSTRETCHY = 0x00000001;
// Mirror effects go into DDBLTFX::dwDDFX and take effect only if the Blt flags contain DDBLT_DDFX.
constexpr DWORD DDBLTFX_MIRRORLEFTRIGHT = 0x00000002;
constexpr DWORD DDBLTFX_MIRRORUPDOWN = 0x00000004;
constexpr DWORD DDBLTFX_NOTEARING = 0x00000008;

// BltFast flags.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
// BltFast has its own numbering: the source key is 0x1 here but 0x8000 (DDBLT_KEYSRC) for Blt, so
// the two sets must not be mixed.
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
// The WAIT flags differ from call to call. Passed to Lock, this 0x10 would mean DDLOCK_READONLY,
// while DDLOCK_WAIT is 0x1 and DDBLT_WAIT is 0x01000000.
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;

// ---- Lock, Flip, cooperative level, colour keys, enumeration -----------------
constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
// DDLOCK_SURFACEMEMORYPTR above is zero, the default, so it cannot be tested with a bitwise AND;
// this is the first flag with a bit of its own.
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_EVENT = 0x00000002;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;

constexpr DWORD DDFLIP_WAIT = 0x00000001;
constexpr DWORD DDFLIP_EVEN = 0x00000002;
constexpr DWORD DDFLIP_ODD = 0x00000004;
constexpr DWORD DDFLIP_NOVSYNC = 0x00000008;

// Goes together with DDSCL_EXCLUSIVE. SetCooperativeLevel accepts the pair, 0x1 | 0x10 = 0x11, and
// refuses either one alone.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
// The windowed level, and the alternative to the exclusive pair: exactly one of the two must be
// requested.
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;

constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_DESTOVERLAY = 0x00000004;
// Selects the key for GetColorKey and SetColorKey. The same key has other values elsewhere:
// DDSD_CKSRCBLT in a surface description and DDCKEYCAPS_SRCBLT in the device capabilities.
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDCKEY_SRCOVERLAY = 0x00000010;

// Zero stops and one goes on, the reverse of what HRESULT habits suggest: a callback that ends
// with DD_OK cancels the enumeration after the first mode.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

constexpr DWORD DDEDM_REFRESHRATES = 0x00000001;
constexpr DWORD DDEDM_STANDARDVGAMODES = 0x00000002;

// ---- Device capabilities (DDCAPS) --------------------------------------------
constexpr DWORD DDCAPS_BLT = 0x00000040;
constexpr DWORD DDCAPS_BLTQUEUE = 0x00000080;
constexpr DWORD DDCAPS_BLTFOURCC = 0x00000100;
constexpr DWORD DDCAPS_BLTSTRETCH = 0x00000200;
constexpr DWORD DDCAPS_GDI = 0x00000400;
constexpr DWORD DDCAPS_OVERLAY = 0x00000800;
constexpr DWORD DDCAPS_COLORKEY = 0x00400000;
constexpr DWORD DDCAPS_BLTCOLORFILL = 0x04000000;
constexpr DWORD DDCAPS_CANBLTSYSMEM = 0x80000000u;

// Belongs to DDCAPS::dwCKeyCaps. The same bit, 0x200, means DDCAPS_BLTSTRETCH in dwCaps, so each
// set must be tested against its own field.
constexpr DWORD DDCKEYCAPS_SRCBLT = 0x00000200;

// These bits belong to DDCAPS::dwFXCaps; mirroring and stretching are reported separately for each
// axis.
constexpr DWORD DDFXCAPS_BLTMIRRORLEFTRIGHT = 0x00000010;
constexpr DWORD DDFXCAPS_BLTMIRRORUPDOWN = 0x00000020;
constexpr DWORD DDFXCAPS_BLTSTRETCHX = 0x00200000;
constexpr DWORD DDFXCAPS_BLTSTRETCHY = 0x02000000;

// ---- Structures --------------------------------------------------------------
struct DDCOLORKEY {
    // The key is an inclusive range of raw pixel values in the surface's own format; for a single
    // colour both ends hold the same value.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
using LPDDCOLORKEY = DDCOLORKEY*;

// A structure around one DWORD. It is passed by pointer both to ask for a kind of surface
// (GetAttachedSurface) and to receive one (GetCaps).
struct DDSCAPS {
    DWORD dwCaps;
};
using LPDDSCAPS = DDSCAPS*;

// 32 bytes: the masks describe where each channel sits in a pixel.
struct DDPIXELFORMAT {
    // The caller sets this to sizeof(DDPIXELFORMAT). CreateSurface refuses a supplied format with
    // another size, even if the outer description is correct.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    // A 16-bit 5-6-5 format, for example, has the masks 0xF800, 0x07E0 and 0x001F. Bit depth alone
    // does not settle the layout, since 5-5-5 pixels also occupy 16 bits.
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
using LPDDPIXELFORMAT = DDPIXELFORMAT*;
// Eight DWORDs of 4 bytes make 32. Callers put this size into dwSize and the code compares it, so
// a field added or widened by accident must fail at compile time.
static_assert(sizeof(DDPIXELFORMAT) == 32);

// Used both ways: the caller fills it to request a surface or filter modes, and methods fill it to
// describe one. It takes 108 bytes with 4-byte pointers and, with 8-byte pointers and the padding
// they bring, 120, so dwSize must come from sizeof and not from a literal.
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // Bytes from one row to the next, which may exceed width times bytes per pixel. Row y starts
    // at lpSurface + y * lPitch; stepping by the width would skew the picture.
    LONG lPitch;
    // Counts the surfaces behind the front one, so 1 means a chain of two.
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Filled by Lock and usable until the matching Unlock; do not keep it longer.
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
using LPDDSURFACEDESC = DDSURFACEDESC*;

// Extra arguments for Blt. Which fields are read depends on the Blt flags, so a caller normally
// zeroes the structure, sets dwSize and fills what its flags need.
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    DWORD dwZDestConst;
    DWORD dwZSrcConstBitDepth;
    DWORD dwZSrcConst;
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    DWORD dwAlphaDestConst;
    DWORD dwAlphaSrcConstBitDepth;
    DWORD dwAlphaSrcConst;
    // Three names for the same 4 bytes: writing one overwrites the others.
    union {
        DWORD dwFillColor; // in the destination's pixel format
        DWORD dwFillDepth;
        DWORD dwFillPixel;
    };
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

// The caller sets dwSize before GetCaps, which refuses a structure of another size and otherwise
// overwrites the remaining fields.
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaBltConstBitDepths;
    DWORD dwAlphaBltPixelBitDepths;
    DWORD dwAlphaBltSurfaceBitDepths;
    DWORD dwAlphaOverlayConstBitDepths;
    DWORD dwAlphaOverlayPixelBitDepths;
    DWORD dwAlphaOverlaySurfaceBitDepths;
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwNumFourCCCodes;
    DWORD dwAlignBoundarySrc;
    DWORD dwAlignSizeSrc;
    DWORD dwAlignBoundaryDest;
    DWORD dwAlignSizeDest;
    DWORD dwAlignStrideAlign;
    // 256 bits, one for each ternary raster operation: code 0xCC (204) is bit 12 of dwRops[6],
    // since 204 = 6 * 32 + 12.
    DWORD dwRops[8];
    DDSCAPS ddsCaps;
    DWORD dwMinOverlayStretch;
    DWORD dwMaxOverlayStretch;
    DWORD dwMinLiveVideoStretch;
    DWORD dwMaxLiveVideoStretch;
    DWORD dwMinHwCodecStretch;
    DWORD dwMaxHwCodecStretch;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
};
using LPDDCAPS = DDCAPS*;

// ---- Interfaces --------------------------------------------------------------
struct IDirectDraw;
// Declared ahead because the pointer aliases and the interfaces below refer to one another before
// their definitions.
struct IDirectDrawSurface;
struct IDirectDrawClipper;
using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

// Called once per display mode; DDENUMRET_CANCEL stops the enumeration.
using LPDDENUMMODESCALLBACK = HRESULT (*)(LPDDSURFACEDESC desc, LPVOID context);

// The three identifiers differ only in the last digits of the first field (80, 81, 85), so a
// comparison must cover the whole GUID. Being inline, each has one definition however many sources
// include this header.
inline constexpr GUID IID_IDirectDraw = {0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectDrawSurface = {0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr GUID IID_IDirectDrawClipper = {0x6C14DB85, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

struct IDirectDrawClipper : IUnknown {
    virtual HRESULT GetHWnd(HWND* hwnd) = 0;
    // Clips blits onto the surfaces it is attached to to the window's client area.
    virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;
};

// The interfaces hold a subset of DirectDraw's methods, so their virtual tables do not line up
// with those of the system library; objects from the two cannot be exchanged.
struct IDirectDrawSurface : IUnknown {
    // A null rectangle stands for the whole surface, and rectangles of different sizes stretch the
    // picture. src is null for a colour fill.
    virtual HRESULT Blt(LPCRECT destRect, LPDIRECTDRAWSURFACE src, LPCRECT srcRect, DWORD flags, LPDDBLTFX fx) = 0;
    // Copies without stretching: x and y give the top left corner in the destination, and the size
    // comes from srcRect. It does not work with a clipper.
    virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE src, LPCRECT srcRect, DWORD flags) = 0;
    // A null target means the next surface of the chain.
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) = 0;
    // caps selects the surface wanted, for example DDSCAPS_BACKBUFFER on the front of a flip
    // chain.
    virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) = 0;
    virtual HRESULT GetCaps(LPDDSCAPS caps) = 0;
    virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) = 0;
    virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    // Must be paired with ReleaseDC; the surface counts as locked in between.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT IsLost() = 0;
    // desc needs its dwSize set and receives the pointer and the pitch. A null rect locks the
    // whole surface, and each successful Lock needs its Unlock.
    virtual HRESULT Lock(LPCRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    // Gives a lost surface its memory back but not its picture, which the caller has to draw
    // again.
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    // Takes the pointer that Lock gave (or the rectangle, or null).
    virtual HRESULT Unlock(LPVOID locked) = 0;
};

struct IDirectDraw : IUnknown {
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
    // The primary takes its size and format from the display; an offscreen surface needs width and
    // height from the caller.
    virtual HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) = 0;
    // A null filter lists every mode; context is handed to the callback unchanged.
    virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context, LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC desc) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    // Comes before creating a primary surface, which otherwise fails with
    // DDERR_NOCOOPERATIVELEVELSET.
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    // Needs the exclusive level, so the order is SetCooperativeLevel, SetDisplayMode, then
    // CreateSurface; surfaces made earlier are lost when the mode changes.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
};

// Creates the DirectDraw object of the default display device (guid null).
HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer);
