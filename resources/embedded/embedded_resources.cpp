// EmbeddedResources: anchor of the bg_resources library.
#include "resources/embedded/embedded_resources.h"

namespace res {

bool HasEmbeddedResources() { return true; }

}  // namespace res
