// LumSkin::Load: reads a skin container from the program's "SKINDAT" resources.
#include "framework/lum_skin.h"

#include "platform/resources.h"

// Finds and locks the resource, then hands its bytes to LoadFromMemory, which copies them and
// checks all the content. When the resource is missing or cannot be locked, the skin is emptied
// first, so no entries of an earlier load stay behind.
bool LumSkin::Load(HINSTANCE instance, int resourceId) {
  m_instance = instance;
  m_resourceId = resourceId;
  HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(resourceId), u"SKINDAT");
  if (!resource) {
    ReleaseAll();
    m_loadError = "no SKINDAT resource " + std::to_string(resourceId);
    return false;
  }
  HGLOBAL handle = LoadResource(instance, resource);
  const DWORD size = SizeofResource(instance, resource);
  const BYTE* data = static_cast<const BYTE*>(LockResource(handle));
  if (!data) {
    ReleaseAll();
    m_loadError = "SKINDAT resource " + std::to_string(resourceId) + " cannot be loaded";
    return false;
  }
  return LoadFromMemory(data, size);
}
