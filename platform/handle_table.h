// The process's table of kernel handles: every HANDLE names one shared kernel object.
#pragma once

#include "platform/win_types.h"

#include <memory>

namespace bg {

// Base of every object a HANDLE can name (events, threads, files, find searches...). The object
// lives while a handle or a user (a running thread) holds it.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Adds an object and returns its new handle (never null nor INVALID_HANDLE_VALUE).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Removes a handle; false when it was not in the table. The object goes with its last user.
bool RemoveHandle(HANDLE handle);

// The object of a handle when it is of type T, else null.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

}  // namespace bg
