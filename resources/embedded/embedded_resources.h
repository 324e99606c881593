// EmbeddedResources: the game's built resources, linked into the program by bg_resources.
#pragma once

namespace res {

// True in a program that links bg_resources; referencing it keeps the library
// (and with it the resource table) in the link.
bool HasEmbeddedResources();

}  // namespace res
