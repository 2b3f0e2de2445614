// Reference counting shared by every object of the software device.
//
// Conventions: an object starts with one reference for its creator and is
// deleted at its last Release. Every live object is counted so tests can
// check that a create / re-create / release cycle leaves nothing behind
// (tests/platform/d3d/surface_test.cpp).
#pragma once

#include <atomic>

#include "platform/api/windef.h"

// Number of software-device objects (surfaces, devices, contexts, buffers,
// shapes) alive at this moment.
long LiveD3DObjectCount();

namespace d3dsoft {

void CountObjectCreated();
void CountObjectDestroyed();

// Live-object bookkeeping for classes that manage their own lifetime.
class CountedObject {
 public:
  CountedObject() { CountObjectCreated(); }
  CountedObject(const CountedObject&) = delete;
  CountedObject& operator=(const CountedObject&) = delete;
  ~CountedObject() { CountObjectDestroyed(); }
};

// Implements AddRef/Release of an interface for a stand-alone object.
template <class Interface>
class RefCounted : public Interface, private CountedObject {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~RefCounted() override = default;

 private:
  std::atomic<ULONG> m_refs{1};
};

}  // namespace d3dsoft
