// The graphics kit: a full-screen display with a back buffer, 16-bit
// surfaces, a bitmap font, key input and a frame timer. The program calls
// these classes; kit/ implements them.
//
// Conventions: every operation returns an HRESULT, negative on failure,
// except GetWidth and GetHeight. Colours are COLORREF (0x00BBGGRR) and are
// converted to RGB 5-6-5 on use. Every drawing operation clips to its
// surface: nothing outside the surface is read or written, whatever the
// arguments.
//
// Each object keeps the kit's state of it in storage of its own, sized
// here and opaque to the program: a change inside the kit recompiles only
// the kit.
#ifndef TIPSOGRAPH_FRAME_GAPIKIT_H
#define TIPSOGRAPH_FRAME_GAPIKIT_H

#include <windows.h>

// ---------------------------------------------------------------------------
// Result codes. The special codes are returned only for their own meaning.

// Flip: the back buffer was replaced (display resumed or its mode changed);
// fetch it again with GetBackBuffer.
#define GDERR_BACKBUFFERLOST ((HRESULT)0xC86600F0)
// WaitForNextFrame: the frame time had already passed (not a failure).
#define GDINFO_FRAMELATE ((HRESULT)0x48660100)
// OpenDisplay: the device's screen is not 16 bits deep.
#define GDERR_INCOMPATIBLEDISPLAY ((HRESULT)0xC8660120)
// OpenDisplay: the device's screen driver is missing or of the wrong version.
#define GDERR_DRIVERMISSING ((HRESULT)0xC8660130)
// Ordinary failures.
#define GDERR_INVALIDPARAMS ((HRESULT)0xC8660010)
#define GDERR_OUTOFMEMORY ((HRESULT)0xC8660020)
#define GDERR_NOTOPEN ((HRESULT)0xC8660030)
#define GDERR_ALREADYOPEN ((HRESULT)0xC8660040)
#define GDERR_NORESOURCE ((HRESULT)0xC8660050)
#define GDERR_BADIMAGE ((HRESULT)0xC8660060)
#define GDERR_LOCKED ((HRESULT)0xC8660070)
#define GDERR_NOSURFACE ((HRESULT)0xC8660080)

// ---------------------------------------------------------------------------
// Flags.

// OpenDisplay: the display takes the whole panel. The back buffer is the
// full 240x320 panel, laid out in memory as the panel is scanned, and Flip
// presents all of it; nothing of the panel is left to other windows. It is
// the only presentation there is, so flags 0 mean the same; any other bit
// is rejected with GDERR_INVALIDPARAMS.
#define GDDISPLAY_FULLSCREEN 0x00001000u

// SetDisplayMode: 1 portrait, the panel as it stands: 240x320 logical,
// logical (x, y) is panel (x, y). 2 landscape, the panel turned a quarter
// clockwise: 320x240 logical, logical (x, y) is panel (y, 319 - x), so the
// logical top row is the panel's left column. 0 leaves the mode as it is;
// any other value is rejected with GDERR_INVALIDPARAMS. A change while the
// display is open replaces the back buffer's view: the next Flip returns
// GDERR_BACKBUFFERLOST unless GetBackBuffer was called again first.
#define GDDISPLAYMODE_PORTRAIT 1u
#define GDDISPLAYMODE_LANDSCAPE 2u

// BltFast: skip source pixels of the source's colour key (no effect while
// the source has no key).
#define GDBLTFAST_KEYSRC 0x00000001u
// FillRect: blend with the opacity of the _GDFILLRECTFX record, per
// channel: out = (colour * a + below * (32 - a)) / 32 truncated, with
// a = round(opacity * 32 / 255); 128 is exactly half and half, 255 opaque.
// Without the record nothing is drawn (GDERR_INVALIDPARAMS).
#define GDFILLRECT_OPACITY 0x00000001u
// DrawTextW.
#define GDDRAWTEXT_LEFT 0x00000001u        // the text begins at x
#define GDDRAWTEXT_CENTER 0x00000002u      // the text is centred on x
#define GDDRAWTEXT_RIGHT 0x00000004u       // the text ends at x
#define GDDRAWTEXT_CALCWIDTH 0x00000010u   // measure only: draw nothing
#define GDDRAWTEXT_SYSTEMFONT 0x00000100u  // the kit's own font, in the colour
// With no alignment flag the text begins at x. The form with a colour
// always uses the kit's own font: a proportional 5x7 font with one row of
// descenders, 8 rows from y down, one blank column between glyphs; the
// width is from the first glyph column to the last. The bitmap-font form
// stands each glyph cell with its top at y - 1, so the strip's marking row
// is never drawn and cell row r lands on row y + r - 1; the width is the
// sum of the cells. Characters the font has no cell for draw nothing and
// take no room.

// ---------------------------------------------------------------------------
// Records.

typedef struct _GDBUFFERDESC {
  DWORD dwWidth;
  DWORD dwHeight;
  LONG lXPitch;         // bytes from a pixel to its right-hand neighbour
  LONG lYPitch;         // bytes from a pixel to the one below it
  void* pBuffer;        // pixel (0, 0)
  DWORD dwPixelFormat;  // 565
} GDBUFFERDESC;

// The state of every virtual key when the list was filled: nonzero while
// the key is down.
typedef struct _GDKEYLIST {
  BYTE keyDown[256];
} GDKEYLIST;

typedef struct _GDFILLRECTFX {
  DWORD dwOpacity;  // 0 transparent to 255 opaque
} GDFILLRECTFX;

typedef struct _GDTEXTFX {
  DWORD dwReserved;
} GDTEXTFX;
typedef struct _GDBLTFASTFX {
  DWORD dwReserved;
} GDBLTFASTFX;
typedef struct _GDLINEFX {
  DWORD dwReserved;
} GDLINEFX;
typedef struct _GDFONTFX {
  DWORD dwReserved;
} GDFONTFX;

class CGapiBitmapFont;

// ---------------------------------------------------------------------------

class CGapiSurface {
 public:
  CGapiSurface();
  virtual ~CGapiSurface();
  CGapiSurface(const CGapiSurface&) = delete;
  CGapiSurface& operator=(const CGapiSurface&) = delete;

  // Loads a GIF resource at its own size. On failure the surface is left
  // empty (0x0) and still usable: every operation on it does nothing.
  HRESULT CreateSurface(HINSTANCE instance, DWORD resourceId, LPCWSTR resourceType);
  // A blank (black) surface of the given size. Images and surfaces are at
  // most 4096 pixels a side and 4M pixels in all.
  HRESULT CreateSurface(DWORD width, DWORD height);

  HRESULT SetColorKey(COLORREF key);
  HRESULT BltFast(LONG x, LONG y, CGapiSurface* source, const RECT* sourceRect, DWORD flags,
                  const GDBLTFASTFX* fx);
  HRESULT FillRect(const RECT* rect, COLORREF colour, DWORD flags, const GDFILLRECTFX* fx);
  // One pixel wide, both end points included; the pixels are those of the
  // whole line, whatever part of it the clipping leaves.
  HRESULT DrawLine(LONG x1, LONG y1, LONG x2, LONG y2, COLORREF colour, DWORD flags,
                   const GDLINEFX* fx);
  // With a bitmap font. y is the top of the text line; *width (if given)
  // receives the text's width in pixels.
  HRESULT DrawTextW(LONG x, LONG y, LPCWSTR text, CGapiBitmapFont* font, DWORD flags,
                    const GDTEXTFX* fx, LONG* width);
  // With the kit's own font (at most 8 pixels high) in a colour.
  HRESULT DrawTextW(LONG x, LONG y, LPCWSTR text, COLORREF colour, DWORD flags, const GDTEXTFX* fx,
                    LONG* width);

  // Direct access to the pixels until ReleaseBuffer; the record tells the
  // surface's true pitches, which may be negative or exchanged, and the
  // address of pixel (0, 0). A second GetBuffer before ReleaseBuffer fails
  // with GDERR_LOCKED, and so does replacing a locked surface.
  HRESULT GetBuffer(GDBUFFERDESC* desc);
  HRESULT ReleaseBuffer();

  DWORD GetWidth() const;
  DWORD GetHeight() const;

 private:
  friend struct KitAccess;
  // The kit's own, in place: making a surface allocates nothing.
  alignas(8) unsigned char state_[96];
};

class CGapiBitmapFont : public CGapiSurface {
 public:
  CGapiBitmapFont();
  ~CGapiBitmapFont() override;

  // Builds the glyph cells from the runs of white pixels in the image's top
  // row, for the character codes 32 to 127; the top row itself is never
  // drawn. The cells' pixels are read here, with the colour key the image
  // has now: text draws them as they were, whatever happens to the image
  // afterwards.
  HRESULT CreateFont(DWORD flags, const GDFONTFX* fx);

 private:
  friend struct KitAccess;
  alignas(8) unsigned char fontState_[1024];
};

class CGapiDisplay {
 public:
  CGapiDisplay();
  ~CGapiDisplay();
  CGapiDisplay(const CGapiDisplay&) = delete;
  CGapiDisplay& operator=(const CGapiDisplay&) = delete;

  HRESULT SetDisplayMode(DWORD mode);
  HRESULT OpenDisplay(HWND window, DWORD flags);
  HRESULT GetBackBuffer(CGapiSurface* surface);
  HRESULT Flip();
  HRESULT CloseDisplay();
  HRESULT SuspendDisplay();
  HRESULT ResumeDisplay();
  // Window (panel) point to logical display coordinates, in place.
  HRESULT DeviceToLogical(POINT* point);

 private:
  friend struct KitAccess;
  alignas(8) unsigned char state_[96];
};

class CGapiInput {
 public:
  CGapiInput();
  ~CGapiInput();
  CGapiInput(const CGapiInput&) = delete;
  CGapiInput& operator=(const CGapiInput&) = delete;

  HRESULT OpenInput();
  HRESULT CloseInput();
  // keyDown is indexed by virtual-key code; all zero (and GDERR_NOTOPEN)
  // while input is closed, as it is until OpenInput.
  HRESULT GetKeyList(GDKEYLIST* keys);

 private:
  friend struct KitAccess;
  alignas(8) unsigned char state_[16];
};

class CGapiTimer {
 public:
  CGapiTimer();
  ~CGapiTimer();
  CGapiTimer(const CGapiTimer&) = delete;
  CGapiTimer& operator=(const CGapiTimer&) = delete;

  HRESULT StartTimer(DWORD framesPerSecond);
  // Blocks until the next frame time; returns GDINFO_FRAMELATE at once when
  // that time has already passed, and the schedule restarts from now.
  HRESULT WaitForNextFrame();

 private:
  friend struct KitAccess;
  alignas(8) unsigned char state_[32];
};

#endif
