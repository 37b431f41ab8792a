// One run of the desktop duplication probe: the steps a capture of output 0
// of adapter 0 would take, each failure logged to the probe log.
//
// Not thread-safe: an attempt lives on the caller's stack for one call.
// Different attempts may run on different threads at once; they share
// nothing but the probe log.
#pragma once

#include <cstdint>

#include "capture_probe/graphics_reference.h"
#include "os/graphics.h"

namespace ZVK::Platform {

class DuplicationAttempt {
 public:
  // `graphics` must outlive the attempt.
  explicit DuplicationAttempt(Os::Graphics::Stack& graphics);
  // Releases what is still held, as release() does.
  ~DuplicationAttempt();
  DuplicationAttempt(const DuplicationAttempt&) = delete;
  DuplicationAttempt& operator=(const DuplicationAttempt&) = delete;

  // Creates a factory, takes adapter 0 and its output 0, reads the output's
  // desktop size, creates a device on the adapter, a texture of that size and
  // a duplication of the output. True when the duplication was created.
  // A failing step writes one line to the probe log (when the log cannot be
  // created the line is lost) and ends the attempt with false; a missing
  // adapter or output gives false without a line. The factory, adapter and
  // output are released before returning; device, context, texture and
  // duplication stay held until release().
  // REQUIRES: called once per attempt.
  bool initialize();

  // Creates the texture of width() by height() pixels on the device; on
  // failure logs "Create texture failed" and returns false.
  // REQUIRES: the device was created.
  bool createTexture();

  // Releases the duplication, the texture, the context and the device, in
  // this order, where obtained.
  void release();

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  Os::Graphics::Stack& graphics_;
  // Declared so that destruction runs in release()'s order.
  GraphicsReference<Os::Graphics::Device> device_;
  GraphicsReference<Os::Graphics::DeviceContext> context_;
  GraphicsReference<Os::Graphics::Texture2D> texture_;
  GraphicsReference<Os::Graphics::Duplication> duplication_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// What canDuplicateOutput answers, on `graphics`: one attempt, its objects
// released, its answer. Throws only what allocation throws.
bool CanDuplicateOutput(Os::Graphics::Stack& graphics);

}  // namespace ZVK::Platform
