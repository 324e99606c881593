// NetObject: common root of the objects that cross the library boundary.
#include "transport/net_object.h"

NetObject::~NetObject() = default;
