// A scripted graphics stack for the probe's tests: one chosen step fails with
// a chosen HRESULT, the output has a chosen desktop, and every call, every
// object handed out and every release is recorded.
//
// Objects are named after what they stand for: "factory", "adapter",
// "adapter2" (adapter 0 as IDXGIAdapter2), "output", "output1" (output 0 as
// IDXGIOutput1), "device", "context", "texture", "duplication". Each object
// handed out is a reference of its own. The stack owns the objects' memory,
// so a release too many is recorded instead of freeing twice.
//
// Not thread-safe: one test thread drives it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/graphics.h"

namespace ZVK::Testing {

enum class GraphicsStep {
  kCreateFactory,
  kEnumAdapters,
  kQueryAdapter2,
  kEnumOutputs,
  kQueryOutput1,
  kGetDesc,
  kCreateDevice,
  kCreateTexture,
  kDuplicateOutput,
};

struct GraphicsScript {
  // The step that fails, if any, and its result. A failing enumeration
  // returns `failure` and no object, so kOk there means "succeeded but gave
  // nothing".
  std::optional<GraphicsStep> failingStep;
  Os::Graphics::HResult failure = Os::Graphics::kNotImplemented;
  Os::Graphics::DesktopRect desktop{0, 0, 1920, 1080};
};

class ScriptedGraphicsStack final : public Os::Graphics::Stack {
 public:
  explicit ScriptedGraphicsStack(GraphicsScript script);
  ~ScriptedGraphicsStack() override;
  ScriptedGraphicsStack(const ScriptedGraphicsStack&) = delete;
  ScriptedGraphicsStack& operator=(const ScriptedGraphicsStack&) = delete;

  Os::Graphics::HResult CreateDXGIFactory1(Os::Graphics::Factory2** factory) override;
  Os::Graphics::HResult D3D11CreateDevice(Os::Graphics::Adapter2* adapter, std::uint32_t driverType,
                                          void* softwareModule, std::uint32_t flags,
                                          const std::uint32_t* featureLevels,
                                          std::uint32_t featureLevelCount, std::uint32_t sdkVersion,
                                          Os::Graphics::Device** device,
                                          std::uint32_t* featureLevel,
                                          Os::Graphics::DeviceContext** immediateContext) override;

  // Every call with its arguments, in order, e.g. "EnumAdapters(0)".
  const std::vector<std::string>& calls() const;
  // The names of the objects handed out, in order.
  const std::vector<std::string>& obtained() const;
  // One entry per Release(): the object's name, or "<name> released too
  // often" for a release of an object without references.
  const std::vector<std::string>& released() const;
  // References handed out and not yet released.
  int heldReferences() const;

  // Used by the scripted objects.
  struct Recorder;

 private:
  std::unique_ptr<Recorder> recorder_;
};

// Every call of a probe that succeeds, in order, as calls() records them,
// with a texture of `textureWidth` by `textureHeight` pixels.
std::vector<std::string> SuccessfulProbeCalls(std::uint32_t textureWidth,
                                              std::uint32_t textureHeight);

// The name of `step` as the tests' tables show it.
const char* StepName(GraphicsStep step);

}  // namespace ZVK::Testing
