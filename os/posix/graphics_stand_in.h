// POSIX backend: the stand-in for DXGI and Direct3D 11. Linux has no DXGI;
// this small in-memory model has the shape the capture probe needs: a
// factory with adapters, adapters with outputs at desktop coordinates, a
// device with its immediate context, textures, duplications, and reference
// counting. SystemGraphicsStack() on Linux is a stand-in without adapters.
//
// Thread rule: a StandInStack and its objects may be used from any thread;
// reference counts are atomic and the machine description is constant.
#pragma once

#include <memory>
#include <vector>

#include "os/graphics.h"

namespace ZVK::Os::Graphics::Posix {

struct StandInAdapter {
  // Desktop coordinates of each output, output 0 first.
  std::vector<DesktopRect> outputs;
};

struct StandInMachine {
  std::vector<StandInAdapter> adapters;
};

class StandInStack final : public Stack {
 public:
  explicit StandInStack(StandInMachine machine);
  ~StandInStack() override;
  StandInStack(const StandInStack&) = delete;
  StandInStack& operator=(const StandInStack&) = delete;

  HResult CreateDXGIFactory1(Factory2** factory) override;
  // Fails with kInvalidArgument unless `adapter` is one of this stack's
  // adapters with kDriverTypeUnknown and `sdkVersion` is kD3D11SdkVersion,
  // and with kDxgiErrorUnsupported unless the levels include 11_0.
  HResult D3D11CreateDevice(Adapter2* adapter, std::uint32_t driverType, void* softwareModule,
                            std::uint32_t flags, const std::uint32_t* featureLevels,
                            std::uint32_t featureLevelCount, std::uint32_t sdkVersion,
                            Device** device, std::uint32_t* featureLevel,
                            DeviceContext** immediateContext) override;

  // How many objects handed out by this stack are still referenced. Objects
  // may outlive the stack.
  int liveObjects() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace ZVK::Os::Graphics::Posix
