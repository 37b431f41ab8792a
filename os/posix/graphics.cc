// POSIX backend of the graphics stack: the in-memory stand-in.
#include <atomic>
#include <new>
#include <utility>

#include "os/posix/graphics_stand_in.h"

namespace ZVK::Os::Graphics::Posix {

// Models a machine's graphics objects in memory, with reference counts but no drawing. The stack
// makes factories, a factory lists adapters and an adapter lists its outputs, all read from one
// constant machine description; an adapter of the same stack is then needed to create a device and
// its context. Each object holds a shared pointer to Shared, so the description and the live count
// last until the stack and its last object are gone.
struct StandInStack::Shared {
  explicit Shared(StandInMachine m) : machine(std::move(m)) {}
  const StandInMachine machine;
  std::atomic<int> live{0};
};

namespace {

using Shared = StandInStack::Shared;

// Reference counting shared by every stand-in object; Interfaces are the
// neutral interfaces the object answers to (an adapter is both Adapter and
// Adapter2, as a COM object answers to each of its interfaces).
template <typename... Interfaces>
class Counted : public Interfaces... {
 public:
  explicit Counted(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { ++shared_->live; }

  // The new count comes from the atomic step itself, so concurrent callers get different values.
  std::uint32_t AddRef() override { return ++references_; }
  std::uint32_t Release() override {
    // The result of the one atomic decrement decides: with two references released at once, one
    // thread gets 1 and the other 0, and only the latter deletes. The object must not be touched
    // after that.
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // The body runs before shared_ is destroyed, so the counter still exists here even if this
  // object is the last holder.
  ~Counted() override { --shared_->live; }
  const std::shared_ptr<Shared>& shared() const { return shared_; }

 private:
  std::shared_ptr<Shared> shared_;
  // The first reference belongs to whoever receives the new object, who owes it one Release.
  std::atomic<std::uint32_t> references_{1};
};

// Stores a new object in *out, or fails with kOutOfMemory.
template <typename Made, typename Interface, typename... Arguments>
HResult Make(Interface** out, Arguments&&... arguments) {
  *out = new (std::nothrow) Made(std::forward<Arguments>(arguments)...);
  // When nothrow new fails, no constructor runs: *out is null and the live count is unchanged.
  return *out != nullptr ? kOk : kOutOfMemory;
}

class StandInDeviceContext final : public Counted<DeviceContext> {
  using Counted::Counted;
};
class StandInTexture2D final : public Counted<Texture2D> {
  using Counted::Counted;
};
class StandInDuplication final : public Counted<Duplication> {
  using Counted::Counted;
};

// Limits of a Direct3D 11 texture at feature level 11_0.
constexpr std::uint32_t kMaxTextureSide = 16384;

class StandInDevice final : public Counted<Device> {
 public:
  using Counted::Counted;

  HResult CreateTexture2D(const Texture2DDescription* description, const void* /*initialData*/,
                          Texture2D** texture) override {
    *texture = nullptr;
    // A side of 16384 passes and 16385 is refused. The output was cleared first, so a refused call
    // leaves null, not an old pointer.
    if (description == nullptr || description->width == 0 || description->height == 0 ||
        description->width > kMaxTextureSide || description->height > kMaxTextureSide ||
        description->arraySize == 0 || description->sampleCount == 0) {
      return kInvalidArgument;
    }
    return Make<StandInTexture2D>(texture, shared());
  }
};

class StandInOutput final : public Counted<Output, Output1> {
 public:
  StandInOutput(std::shared_ptr<Shared> shared, DesktopRect desktop)
      : Counted(std::move(shared)), desktop_(desktop) {}

  HResult QueryInterface(Output1** output1) override {
    // The second pointer is a reference of its own on the same count: after this call a new output
    // needs two Releases.
    AddRef();
    *output1 = this;
    return kOk;
  }

  HResult GetDesc(OutputDescription* description) override {
    if (description == nullptr) return kInvalidArgument;
    description->desktopCoordinates = desktop_;
    return kOk;
  }

  HResult DuplicateOutput(Device* device, Duplication** duplication) override {
    *duplication = nullptr;
    // The device must only be present; the duplication keeps no link to it.
    if (device == nullptr) return kInvalidArgument;
    return Make<StandInDuplication>(duplication, shared());
  }

 private:
  const DesktopRect desktop_;
};

class StandInAdapterObject final : public Counted<Adapter, Adapter2> {
 public:
  StandInAdapterObject(std::shared_ptr<Shared> shared, std::size_t index)
      : Counted(std::move(shared)), index_(index) {}

  HResult QueryInterface(Adapter2** adapter2) override {
    AddRef();
    *adapter2 = this;
    return kOk;
  }

  HResult EnumOutputs(std::uint32_t index, Output** output) override {
    *output = nullptr;
    // index_ is in range because EnumAdapters checked it against this same constant list.
    const auto& outputs = shared()->machine.adapters[index_].outputs;
    // The first index past the end stops an enumeration: with two outputs, 0 and 1 succeed and 2
    // is not found.
    if (index >= outputs.size()) return kDxgiErrorNotFound;
    return Make<StandInOutput>(output, shared(), outputs[index]);
  }

  // Identifies the stack by the address of its Shared, for the check in D3D11CreateDevice.
  const Shared* owner() const { return shared().get(); }

 private:
  const std::size_t index_;
};

class StandInFactory final : public Counted<Factory2> {
 public:
  using Counted::Counted;

  HResult EnumAdapters(std::uint32_t index, Adapter** adapter) override {
    *adapter = nullptr;
    if (index >= shared()->machine.adapters.size()) return kDxgiErrorNotFound;
    return Make<StandInAdapterObject>(adapter, shared(), index);
  }
};

}  // namespace

StandInStack::StandInStack(StandInMachine machine)
    : shared_(std::make_shared<Shared>(std::move(machine))) {}

// Drops only the stack's own hold on Shared; objects still referenced keep working.
StandInStack::~StandInStack() = default;

HResult StandInStack::CreateDXGIFactory1(Factory2** factory) {
  return Make<StandInFactory>(factory, shared_);
}

HResult StandInStack::D3D11CreateDevice(Adapter2* adapter, std::uint32_t driverType,
                                        void* /*softwareModule*/, std::uint32_t /*flags*/,
                                        const std::uint32_t* featureLevels,
                                        std::uint32_t featureLevelCount, std::uint32_t sdkVersion,
                                        Device** device, std::uint32_t* featureLevel,
                                        DeviceContext** immediateContext) {
  *device = nullptr;
  *immediateContext = nullptr;
  // Every Adapter2 of a stand-in stack is a StandInAdapterObject.
  const auto* standIn = static_cast<const StandInAdapterObject*>(adapter);
  // Ownership is compared by address, so an adapter of another stack is refused even if both
  // describe the same machine.
  if (standIn == nullptr || standIn->owner() != shared_.get() || driverType != kDriverTypeUnknown ||
      sdkVersion != kD3D11SdkVersion) {
    return kInvalidArgument;
  }
  bool level11 = false;
  // The level may stand anywhere in the list. A null list counts as empty and ends as unsupported.
  for (std::uint32_t i = 0; featureLevels != nullptr && i < featureLevelCount; ++i) {
    level11 = level11 || featureLevels[i] == kFeatureLevel11_0;
  }
  if (!level11) return kDxgiErrorUnsupported;
  if (const HResult made = Make<StandInDevice>(device, shared_); Failed(made)) return made;
  // The caller gets both objects or neither: if the context fails, releasing the device's only
  // reference deletes it and restores the live count.
  if (const HResult made = Make<StandInDeviceContext>(immediateContext, shared_); Failed(made)) {
    (*device)->Release();
    *device = nullptr;
    return made;
  }
  // The chosen level is optional to the caller and is written only on success.
  if (featureLevel != nullptr) *featureLevel = kFeatureLevel11_0;
  return kOk;
}

// Counts objects, not references: a texture with three references adds 1.
int StandInStack::liveObjects() const { return shared_->live.load(); }

}  // namespace ZVK::Os::Graphics::Posix

namespace ZVK::Os::Graphics {

// The static is initialized once even if threads race here. With an empty machine, EnumAdapters
// reports not found from index 0 on.
Stack& SystemGraphicsStack() {
  // Linux has no graphics adapter that DXGI could report. Stateless apart
  // from the count of live objects; never destroyed.
  static Posix::StandInStack* const stack = new Posix::StandInStack(Posix::StandInMachine{});
  return *stack;
}

}  // namespace ZVK::Os::Graphics
