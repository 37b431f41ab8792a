// Win32 backend of the graphics stack: DXGI and Direct3D 11 themselves.
//
// Each object of the neutral interface wraps one reference to the system's
// object and gives it back when its own last reference goes. Arguments are
// passed through unchanged; the static_asserts pin the neutral constants to
// the system's values.
#include "os/graphics.h"

#include <d3d11.h>
#include <dxgi1_2.h>

#include <atomic>
#include <new>

namespace ZVK::Os::Graphics {
namespace {

// Puts DXGI and Direct3D 11 behind the neutral interfaces. Calls start at SystemGraphicsStack,
// whose factory leads to adapters and outputs and, through QueryInterface, to Adapter2 and
// Output1; a device made from an Adapter2 then goes into DuplicateOutput. Each call that yields an
// object takes the system's pointer into a local and passes it through Hand, which turns it into a
// counted Wrapped. Objects passed back in are cast down to these classes, so they must come from
// this backend.
static_assert(kDxgiErrorNotFound == DXGI_ERROR_NOT_FOUND);
static_assert(kDxgiErrorUnsupported == DXGI_ERROR_UNSUPPORTED);
static_assert(kNotImplemented == E_NOTIMPL);
static_assert(kNoInterface == E_NOINTERFACE);
static_assert(kOutOfMemory == E_OUTOFMEMORY);
static_assert(kDriverTypeUnknown == D3D_DRIVER_TYPE_UNKNOWN);
static_assert(kCreateDeviceSingleThreaded == D3D11_CREATE_DEVICE_SINGLETHREADED);
static_assert(kFeatureLevel11_0 == D3D_FEATURE_LEVEL_11_0);
static_assert(kD3D11SdkVersion == D3D11_SDK_VERSION);
static_assert(kFormatR8G8B8A8Unorm == DXGI_FORMAT_R8G8B8A8_UNORM);
static_assert(kUsageDefault == D3D11_USAGE_DEFAULT);
static_assert(kBindShaderResource == D3D11_BIND_SHADER_RESOURCE);
static_assert(kBindRenderTarget == D3D11_BIND_RENDER_TARGET);
// D3D11CreateDevice below reinterprets the caller's uint32 array as D3D_FEATURE_LEVEL values,
// which needs elements of equal size.
static_assert(sizeof(D3D_FEATURE_LEVEL) == sizeof(std::uint32_t));

// One reference to a system object of type Native, seen as Neutral.
template <typename Neutral, typename Native>
class Wrapped : public Neutral {
 public:
  // Takes over the caller's reference without an AddRef; the count of 1 belongs to whoever
  // receives the wrapper.
  explicit Wrapped(Native* native) : native_(native) {}

  std::uint32_t AddRef() override { return ++references_; }
  std::uint32_t Release() override {
    // Kept in a local because the members are gone after `delete this`. From 2 it returns 1 and
    // the object lives; from 1 it returns 0 and the destructor gives the system's reference back.
    const std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // Lends the pointer without an AddRef: keep this wrapper alive while using it.
  Native* native() const { return native_; }

 protected:
  ~Wrapped() override { native_->Release(); }

 private:
  Native* const native_;
  std::atomic<std::uint32_t> references_{1};
};

// Hands the reference `native` (may be null) to the caller as a new wrapper
// in *out. Returns `result`, or E_OUTOFMEMORY (with the reference given back)
// when no wrapper can be made.
template <typename Wrapper, typename Neutral, typename Native>
HResult Hand(HRESULT result, Native* native, Neutral** out) {
  *out = nullptr;
  if (native == nullptr) return result;
  // The nothrow form turns a failed allocation into a null pointer, so that it can be reported as
  // a result code rather than an exception.
  Wrapper* wrapper = new (std::nothrow) Wrapper(native);
  if (wrapper == nullptr) {
    native->Release();
    return E_OUTOFMEMORY;
  }
  *out = wrapper;
  return result;
}

class SystemDeviceContext final : public Wrapped<DeviceContext, ID3D11DeviceContext> {
  using Wrapped::Wrapped;
};
class SystemTexture2D final : public Wrapped<Texture2D, ID3D11Texture2D> {
  using Wrapped::Wrapped;
};
class SystemDuplication final : public Wrapped<Duplication, IDXGIOutputDuplication> {
  using Wrapped::Wrapped;
};

class SystemDevice final : public Wrapped<Device, ID3D11Device> {
 public:
  using Wrapped::Wrapped;

  HResult CreateTexture2D(const Texture2DDescription* description, const void* initialData,
                          Texture2D** texture) override {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = description->width;
    desc.Height = description->height;
    desc.MipLevels = description->mipLevels;
    desc.ArraySize = description->arraySize;
    desc.Format = static_cast<DXGI_FORMAT>(description->format);
    desc.SampleDesc.Count = description->sampleCount;
    desc.SampleDesc.Quality = description->sampleQuality;
    desc.Usage = static_cast<D3D11_USAGE>(description->usage);
    desc.BindFlags = description->bindFlags;
    desc.CPUAccessFlags = description->cpuAccessFlags;
    desc.MiscFlags = description->miscFlags;
    ID3D11Texture2D* created = nullptr;
    // `initialData` is read as D3D11_SUBRESOURCE_DATA, one entry per subresource: 3 mip levels in
    // an array of 2 need 6. Null creates the texture without initial contents.
    const HRESULT result = native()->CreateTexture2D(
        &desc, static_cast<const D3D11_SUBRESOURCE_DATA*>(initialData), &created);
    return Hand<SystemTexture2D>(result, created, texture);
  }
};

class SystemOutput1 final : public Wrapped<Output1, IDXGIOutput1> {
 public:
  using Wrapped::Wrapped;

  HResult GetDesc(OutputDescription* description) override {
    // Zeroed first, so that a failing call that writes nothing yields the rectangle {0, 0, 0, 0}.
    // A 1920x1080 output to the right of another of that size gives {1920, 0, 3840, 1080}: edges,
    // not a width and height.
    DXGI_OUTPUT_DESC native_description{};
    const HRESULT result = native()->GetDesc(&native_description);
    const RECT& rect = native_description.DesktopCoordinates;
    description->desktopCoordinates = {rect.left, rect.top, rect.right, rect.bottom};
    return result;
  }

  HResult DuplicateOutput(Device* device, Duplication** duplication) override {
    // The system needs its own device, not the wrapper. The cast is unchecked: `device` must be a
    // SystemDevice or null.
    IUnknown* native_device =
        device != nullptr ? static_cast<SystemDevice*>(device)->native() : nullptr;
    IDXGIOutputDuplication* created = nullptr;
    const HRESULT result = native()->DuplicateOutput(native_device, &created);
    return Hand<SystemDuplication>(result, created, duplication);
  }
};

class SystemOutput final : public Wrapped<Output, IDXGIOutput> {
 public:
  using Wrapped::Wrapped;

  HResult QueryInterface(Output1** output1) override {
    void* queried = nullptr;
    // The interface ID decides the type behind the void pointer, so it must match the cast below.
    // Success adds a reference, which Hand passes on; the new wrapper and this one can then be
    // released in either order.
    const HRESULT result = native()->QueryInterface(__uuidof(IDXGIOutput1), &queried);
    return Hand<SystemOutput1>(result, static_cast<IDXGIOutput1*>(queried), output1);
  }
};

class SystemAdapter2 final : public Wrapped<Adapter2, IDXGIAdapter2> {
 public:
  using Wrapped::Wrapped;

  HResult EnumOutputs(std::uint32_t index, Output** output) override {
    IDXGIOutput* found = nullptr;
    // With two outputs, indexes 0 and 1 succeed and 2 returns DXGI_ERROR_NOT_FOUND with *output
    // null, which ends a caller's loop.
    const HRESULT result = native()->EnumOutputs(index, &found);
    return Hand<SystemOutput>(result, found, output);
  }
};

class SystemAdapter final : public Wrapped<Adapter, IDXGIAdapter> {
 public:
  using Wrapped::Wrapped;

  HResult QueryInterface(Adapter2** adapter2) override {
    void* queried = nullptr;
    const HRESULT result = native()->QueryInterface(__uuidof(IDXGIAdapter2), &queried);
    return Hand<SystemAdapter2>(result, static_cast<IDXGIAdapter2*>(queried), adapter2);
  }
};

class SystemFactory2 final : public Wrapped<Factory2, IDXGIFactory2> {
 public:
  using Wrapped::Wrapped;

  HResult EnumAdapters(std::uint32_t index, Adapter** adapter) override {
    IDXGIAdapter* found = nullptr;
    const HRESULT result = native()->EnumAdapters(index, &found);
    return Hand<SystemAdapter>(result, found, adapter);
  }
};

class SystemStack final : public Stack {
 public:
  HResult CreateDXGIFactory1(Factory2** factory) override {
    void* created = nullptr;
    const HRESULT result = ::CreateDXGIFactory1(__uuidof(IDXGIFactory2), &created);
    return Hand<SystemFactory2>(result, static_cast<IDXGIFactory2*>(created), factory);
  }

  HResult D3D11CreateDevice(Adapter2* adapter, std::uint32_t driverType, void* softwareModule,
                            std::uint32_t flags, const std::uint32_t* featureLevels,
                            std::uint32_t featureLevelCount, std::uint32_t sdkVersion,
                            Device** device, std::uint32_t* featureLevel,
                            DeviceContext** immediateContext) override {
    IDXGIAdapter* native_adapter =
        adapter != nullptr ? static_cast<SystemAdapter2*>(adapter)->native() : nullptr;
    ID3D11Device* created_device = nullptr;
    ID3D11DeviceContext* created_context = nullptr;
    D3D_FEATURE_LEVEL level{};
    // Direct3D accepts an explicit adapter only with the driver type D3D_DRIVER_TYPE_UNKNOWN;
    // other hardware types need a null adapter.
    const HRESULT result = ::D3D11CreateDevice(
        native_adapter, static_cast<D3D_DRIVER_TYPE>(driverType),
        static_cast<HMODULE>(softwareModule), flags,
        reinterpret_cast<const D3D_FEATURE_LEVEL*>(featureLevels), featureLevelCount, sdkVersion,
        &created_device, featureLevel != nullptr ? &level : nullptr, &created_context);
    if (featureLevel != nullptr) *featureLevel = static_cast<std::uint32_t>(level);
    const HResult handed = Hand<SystemDevice>(result, created_device, device);
    const HResult handedContext =
        Hand<SystemDeviceContext>(result, created_context, immediateContext);
    // Hand changes the result only when it cannot make a wrapper. If the device is wrapped but the
    // context is not, Hand has already released the system's context, and releasing the device
    // wrapper here frees the device too. A failed creation does not enter: both pointers are null
    // and both results equal the original error.
    if (handed != result || handedContext != result) {
      // Half a device is no device.
      if (*device != nullptr) (*device)->Release();
      if (*immediateContext != nullptr) (*immediateContext)->Release();
      *device = nullptr;
      *immediateContext = nullptr;
      return E_OUTOFMEMORY;
    }
    return result;
  }
};

}  // namespace

// The one entry point to this backend. The stack is made on the first call and lives until the
// process exits; callers do not release it.
Stack& SystemGraphicsStack() {
  static SystemStack stack;  // stateless
  return stack;
}

}  // namespace ZVK::Os::Graphics
