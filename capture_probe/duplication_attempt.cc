// The desktop duplication probe.
#include "capture_probe/duplication_attempt.h"

#include <exception>

#include "capture_probe/encoder_log.h"
#include "os/hresult_text.h"

namespace ZVK::Platform {
namespace {

namespace Graphics = Os::Graphics;

// From this desktop height on, the texture has half the desktop's width and
// height.
constexpr std::uint32_t kHalvingHeight = 1440;

// Writes the failed step and the text of its result to the probe log. When
// the log cannot be created the line is lost: the probe's answer is false
// either way, and the next failure tries to create the log again.
void LogFailure(const char* message, Graphics::HResult result) {
  try {
    OutputDuplication::EncoderLog::instance().logError(message, Os::HResultText(result));
  } catch (const std::exception&) {
  }
}

}  // namespace

DuplicationAttempt::DuplicationAttempt(Graphics::Stack& graphics) : graphics_(graphics) {}

DuplicationAttempt::~DuplicationAttempt() { release(); }

bool DuplicationAttempt::initialize() {
  // Declared in creation order: leaving this function releases output 0 as
  // IDXGIOutput1, output 0, adapter 0 as IDXGIAdapter2, adapter 0 and the
  // factory, in this order, whichever were obtained.
  GraphicsReference<Graphics::Factory2> factory;
  GraphicsReference<Graphics::Adapter> adapter;
  GraphicsReference<Graphics::Adapter2> adapter2;
  GraphicsReference<Graphics::Output> output;
  GraphicsReference<Graphics::Output1> output1;

  Graphics::HResult result = graphics_.CreateDXGIFactory1(factory.receive());
  if (Graphics::Failed(result)) {
    LogFailure("Factory creation failed", result);
    return false;
  }

  // No adapter is not an error of the probe: the machine cannot duplicate.
  result = factory->EnumAdapters(0, adapter.receive());
  if (result == Graphics::kDxgiErrorNotFound || !adapter) return false;

  result = adapter->QueryInterface(adapter2.receive());
  if (Graphics::Failed(result)) {
    LogFailure("Query interface adapter failed", result);
    return false;
  }

  result = adapter2->EnumOutputs(0, output.receive());
  if (result == Graphics::kDxgiErrorNotFound || !output) return false;

  result = output->QueryInterface(output1.receive());
  if (Graphics::Failed(result)) {
    LogFailure("Query interface output failed", result);
    return false;
  }

  Graphics::OutputDescription description;
  result = output1->GetDesc(&description);
  if (Graphics::Failed(result)) {
    LogFailure("Output get desc failed", result);
    return false;
  }
  const Graphics::DesktopRect& desktop = description.desktopCoordinates;
  width_ = static_cast<std::uint32_t>(desktop.right - desktop.left);
  height_ = static_cast<std::uint32_t>(desktop.bottom - desktop.top);
  if (height_ >= kHalvingHeight) {
    width_ /= 2;
    height_ /= 2;
  }

  const std::uint32_t featureLevels[] = {Graphics::kFeatureLevel11_0};
  result = graphics_.D3D11CreateDevice(
      adapter2.get(), Graphics::kDriverTypeUnknown, nullptr, Graphics::kCreateDeviceSingleThreaded,
      featureLevels, 1, Graphics::kD3D11SdkVersion, device_.receive(), nullptr, context_.receive());
  if (Graphics::Failed(result)) {
    LogFailure("Create device failed", result);
    return false;
  }

  if (!createTexture()) return false;

  result = output1->DuplicateOutput(device_.get(), duplication_.receive());
  if (Graphics::Failed(result)) {
    LogFailure("Duplicate output failed", result);
    return false;
  }
  return true;
}

bool DuplicationAttempt::createTexture() {
  Graphics::Texture2DDescription description;
  description.width = width_;
  description.height = height_;
  description.mipLevels = 1;
  description.arraySize = 1;
  description.format = Graphics::kFormatR8G8B8A8Unorm;
  description.sampleCount = 1;
  description.sampleQuality = 0;
  description.usage = Graphics::kUsageDefault;
  description.bindFlags = Graphics::kBindShaderResource | Graphics::kBindRenderTarget;
  description.cpuAccessFlags = 0;
  description.miscFlags = 0;
  const Graphics::HResult result =
      device_->CreateTexture2D(&description, nullptr, texture_.receive());
  if (Graphics::Failed(result)) {
    LogFailure("Create texture failed", result);
    return false;
  }
  return true;
}

void DuplicationAttempt::release() {
  duplication_.reset();
  texture_.reset();
  context_.reset();
  device_.reset();
}

bool CanDuplicateOutput(Graphics::Stack& graphics) {
  DuplicationAttempt attempt(graphics);
  const bool answer = attempt.initialize();
  attempt.release();
  return answer;
}

}  // namespace ZVK::Platform
