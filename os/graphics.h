// The graphics stack that the capture probe walks through: a DXGI factory,
// its adapters and outputs, a Direct3D 11 device with its immediate context,
// a 2D texture and an output duplication.
//
// The interface mirrors the few DXGI and Direct3D 11 calls the probe makes,
// argument for argument, so that the Windows backend is a plain forwarder to
// the system's functions and a scripted stack in a test can record exactly
// what the probe asked for. Result codes are HRESULT values; numeric
// constants below have the values of their Windows counterparts.
//
// Backends: on Windows SystemGraphicsStack() is DXGI and Direct3D 11 itself.
// On Linux it is a stand-in of the POSIX backend whose factory has no adapter.
//
// Ownership: every object handed out through an out-parameter carries one
// reference that the receiver gives back with Release(). Out-parameters are
// null whenever no object is handed out.
//
// Thread rule: objects follow the rules of their Windows counterparts; the
// probe uses each object on one thread only.
#pragma once

#include <cstdint>

namespace ZVK::Os::Graphics {

using HResult = std::int32_t;

// True for a failing HRESULT (a negative value).
constexpr bool Failed(HResult result) { return result < 0; }

inline constexpr HResult kOk = 0;
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);   // E_NOTIMPL
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);      // E_NOINTERFACE
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);      // E_OUTOFMEMORY
inline constexpr HResult kInvalidArgument = static_cast<HResult>(0x80070057u);  // E_INVALIDARG
inline constexpr HResult kDxgiErrorNotFound = static_cast<HResult>(0x887A0002u);
inline constexpr HResult kDxgiErrorUnsupported = static_cast<HResult>(0x887A0004u);

// D3D_DRIVER_TYPE_UNKNOWN: the device is created on the adapter given.
inline constexpr std::uint32_t kDriverTypeUnknown = 0;
// D3D11_CREATE_DEVICE_SINGLETHREADED.
inline constexpr std::uint32_t kCreateDeviceSingleThreaded = 0x1;
// D3D_FEATURE_LEVEL_11_0.
inline constexpr std::uint32_t kFeatureLevel11_0 = 0xB000;
// D3D11_SDK_VERSION.
inline constexpr std::uint32_t kD3D11SdkVersion = 7;
// DXGI_FORMAT_R8G8B8A8_UNORM.
inline constexpr std::uint32_t kFormatR8G8B8A8Unorm = 28;
// D3D11_USAGE_DEFAULT.
inline constexpr std::uint32_t kUsageDefault = 0;
// D3D11_BIND_SHADER_RESOURCE and D3D11_BIND_RENDER_TARGET.
inline constexpr std::uint32_t kBindShaderResource = 0x8;
inline constexpr std::uint32_t kBindRenderTarget = 0x20;

// A rectangle in desktop coordinates (RECT).
struct DesktopRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// What the probe reads of DXGI_OUTPUT_DESC.
struct OutputDescription {
  DesktopRect desktopCoordinates;
};

// D3D11_TEXTURE2D_DESC, field for field.
struct Texture2DDescription {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mipLevels = 0;
  std::uint32_t arraySize = 0;
  std::uint32_t format = 0;
  std::uint32_t sampleCount = 0;
  std::uint32_t sampleQuality = 0;
  std::uint32_t usage = 0;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
  std::uint32_t miscFlags = 0;
};

// The reference counting of every object (IUnknown without QueryInterface;
// the conversions the probe needs are typed methods below). Release() on the
// last reference destroys the object; the returned counts are informative.
class Object {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  Object() = default;
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
};

class Adapter;
class Adapter2;
class Output;
class Output1;
class Device;
class DeviceContext;
class Texture2D;
class Duplication;

// IDXGIFactory2.
class Factory2 : public Object {
 public:
  // Adapter `index`, or kDxgiErrorNotFound when there is none.
  virtual HResult EnumAdapters(std::uint32_t index, Adapter** adapter) = 0;
};

// IDXGIAdapter.
class Adapter : public Object {
 public:
  // The same adapter as IDXGIAdapter2, or kNoInterface.
  virtual HResult QueryInterface(Adapter2** adapter2) = 0;
};

// IDXGIAdapter2.
class Adapter2 : public Object {
 public:
  // Output `index`, or kDxgiErrorNotFound when there is none.
  virtual HResult EnumOutputs(std::uint32_t index, Output** output) = 0;
};

// IDXGIOutput.
class Output : public Object {
 public:
  // The same output as IDXGIOutput1, or kNoInterface.
  virtual HResult QueryInterface(Output1** output1) = 0;
};

// IDXGIOutput1.
class Output1 : public Object {
 public:
  virtual HResult GetDesc(OutputDescription* description) = 0;
  // A duplication of this output for `device`.
  // REQUIRES: `device` comes from the same stack as this output.
  virtual HResult DuplicateOutput(Device* device, Duplication** duplication) = 0;
};

// ID3D11Device.
class Device : public Object {
 public:
  // `initialData` stands for the D3D11_SUBRESOURCE_DATA array; the probe
  // passes none.
  virtual HResult CreateTexture2D(const Texture2DDescription* description, const void* initialData,
                                  Texture2D** texture) = 0;
};

// ID3D11DeviceContext, ID3D11Texture2D and IDXGIOutputDuplication: the probe
// only obtains and releases them.
class DeviceContext : public Object {};
class Texture2D : public Object {};
class Duplication : public Object {};

// The two free functions of the stack. Implementations keep no state between
// calls that a caller could notice.
class Stack {
 public:
  virtual ~Stack() = default;

  // CreateDXGIFactory1 for the interface IDXGIFactory2.
  virtual HResult CreateDXGIFactory1(Factory2** factory) = 0;

  // D3D11CreateDevice. `softwareModule` stands for the HMODULE of a software
  // rasterizer; `featureLevels` points to `featureLevelCount` D3D_FEATURE_LEVEL
  // values. `featureLevel` may be null.
  // REQUIRES: `adapter` is null or comes from this stack.
  virtual HResult D3D11CreateDevice(Adapter2* adapter, std::uint32_t driverType,
                                    void* softwareModule, std::uint32_t flags,
                                    const std::uint32_t* featureLevels,
                                    std::uint32_t featureLevelCount, std::uint32_t sdkVersion,
                                    Device** device, std::uint32_t* featureLevel,
                                    DeviceContext** immediateContext) = 0;
};

// The system's stack. It is stateless and lives for the whole process; any
// thread may use it.
Stack& SystemGraphicsStack();

}  // namespace ZVK::Os::Graphics
