// NetObject: common root of the objects that cross the library boundary, with a virtual deep copy.
#pragma once

// Every object is freed through its virtual destructor; whoever wants to keep an object it
// did not create keeps its own Clone.
class NetObject {
 public:
  NetObject() = default;
  NetObject(const NetObject&) = default;
  NetObject& operator=(const NetObject&) = default;
  virtual ~NetObject();
  // A new heap object of the same class, a deep copy of this one, owned by the caller.
  virtual NetObject* Clone() const = 0;
};
