// One counted reference to an object of the graphics stack, given back when
// the holder goes or is reset.
//
// Not thread-safe: one holder belongs to one thread.
#pragma once

namespace ZVK::Platform {

template <typename T>
class GraphicsReference {
 public:
  GraphicsReference() = default;
  ~GraphicsReference() { reset(); }
  GraphicsReference(const GraphicsReference&) = delete;
  GraphicsReference& operator=(const GraphicsReference&) = delete;

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T* operator->() const { return object_; }

  // The out-parameter through which the stack hands over a reference.
  // REQUIRES: the holder is empty.
  T** receive() { return &object_; }

  // Releases the reference, if one is held.
  void reset() {
    if (object_ != nullptr) {
      T* const object = object_;
      object_ = nullptr;
      object->Release();
    }
  }

 private:
  T* object_ = nullptr;
};

}  // namespace ZVK::Platform
