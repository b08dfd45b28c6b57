// Surfaces: memory, images from resources, the colour key and direct
// access to the pixels.
#include "frame/gapikit.h"
#include "kit/gif_loader.h"
#include "kit/kit_access.h"

#include <new>
#include <utility>

// Manages what a surface's state points at: zeroed memory of its own, a decoded GIF resource, or
// pixels attached from elsewhere. The state is built in place inside the object, and the other
// functions reach it through KitAccess. Both CreateSurface overloads refuse a locked surface, then
// reset it before they check their arguments, so a failed create loses the old pixels and leaves
// the surface empty. GetBuffer hands out the raw layout and sets the lock that ReleaseBuffer
// clears.
CGapiSurface::CGapiSurface() {
  new (state_) kit::SurfaceState();
}

CGapiSurface::~CGapiSurface() {
  // Resetting first takes the surface off its display while the state still exists. The state was
  // made with placement new, so its destructor has to be called by hand.
  kit::ResetSurface(*this);
  KitAccess::Of(*this).~SurfaceState();
}

namespace kit {

void ResetSurface(CGapiSurface& s) {
  SurfaceState& st = KitAccess::Of(s);
  // Unbinding comes before the assignment, which wipes display and nextBound and frees any owned
  // pixels.
  if (st.display != nullptr) Unbind(*st.display, s);
  st = SurfaceState();
}

void AttachMemory(CGapiSurface& s, uint16_t* origin, DWORD width, DWORD height, LONG xPitch,
                  LONG yPitch) {
  // ViewOf halves the pitches to count in pixels, so they must be even. Negative ones pass: -480
  // bytes becomes -240 pixels.
  if (origin == nullptr || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      xPitch % 2 != 0 || yPitch % 2 != 0 || xPitch == 0 || yPitch == 0) {
    return;
  }
  SurfaceState& st = KitAccess::Of(s);
  st.origin = origin;
  st.width = width;
  st.height = height;
  st.xPitch = xPitch;
  st.yPitch = yPitch;
}

}  // namespace kit

HRESULT CGapiSurface::CreateSurface(DWORD width, DWORD height) {
  kit::SurfaceState& st = KitAccess::Of(*this);
  if (st.locked) return GDERR_LOCKED;
  kit::ResetSurface(*this);
  if (width == 0 || height == 0 || width > kit::kMaxSide || height > kit::kMaxSide ||
      int64_t(width) * height > kit::kMaxPixels) {
    return GDERR_INVALIDPARAMS;
  }
  // The trailing parentheses zero the pixels, so a new surface starts black.
  st.owned.reset(new (std::nothrow) uint16_t[size_t(width) * height]());
  if (st.owned == nullptr) return GDERR_OUTOFMEMORY;
  kit::AttachMemory(*this, st.owned.get(), width, height, 2, LONG(width * 2));
  return S_OK;
}

HRESULT CGapiSurface::CreateSurface(HINSTANCE instance, DWORD resourceId, LPCWSTR resourceType) {
  kit::SurfaceState& st = KitAccess::Of(*this);
  if (st.locked) return GDERR_LOCKED;
  kit::ResetSurface(*this);
  // MAKEINTRESOURCEW keeps only the low 16 bits, so a larger id would name a different resource.
  if (resourceType == nullptr || resourceId > 0xFFFF) return GDERR_INVALIDPARAMS;
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(resourceId), resourceType);
  if (found == nullptr) return GDERR_NORESOURCE;
  HGLOBAL loaded = LoadResource(instance, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  DWORD size = SizeofResource(instance, found);
  if (bytes == nullptr) return GDERR_NORESOURCE;

  kit::DecodedImage image;
  HRESULT r = kit::DecodeGif(static_cast<const uint8_t*>(bytes), size, &image);
  if (FAILED(r)) return r;
  // Ownership moves into the state first, because the next call stores only a bare pointer to the
  // pixels.
  st.owned = std::move(image.pixels);
  kit::AttachMemory(*this, st.owned.get(), DWORD(image.width), DWORD(image.height), 2,
                    LONG(image.width * 2));
  return S_OK;
}

HRESULT CGapiSurface::SetColorKey(COLORREF key) {
  kit::SurfaceState& st = KitAccess::Of(*this);
  st.hasKey = true;
  // The key is kept at pixel precision, so 0xFF00FF and 0xF800F8 give the same key.
  st.key = kit::To565(key);
  return S_OK;
}

HRESULT CGapiSurface::GetBuffer(GDBUFFERDESC* desc) {
  kit::SurfaceState& st = KitAccess::Of(*this);
  if (desc == nullptr) return GDERR_INVALIDPARAMS;
  if (st.locked) return GDERR_LOCKED;
  if (st.origin == nullptr) return GDERR_NOSURFACE;
  desc->dwWidth = st.width;
  desc->dwHeight = st.height;
  desc->lXPitch = st.xPitch;
  desc->lYPitch = st.yPitch;
  desc->pBuffer = st.origin;
  desc->dwPixelFormat = 565;
  st.locked = true;
  return S_OK;
}

HRESULT CGapiSurface::ReleaseBuffer() {
  kit::SurfaceState& st = KitAccess::Of(*this);
  if (!st.locked) return GDERR_INVALIDPARAMS;
  st.locked = false;
  return S_OK;
}

DWORD CGapiSurface::GetWidth() const {
  return KitAccess::Of(*this).width;
}
DWORD CGapiSurface::GetHeight() const {
  return KitAccess::Of(*this).height;
}
