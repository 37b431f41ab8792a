/*
 * Plays the graphics stack in memory, with objects that do nothing but count references and write
 * down what is asked of them. Control runs down a chain: the stack makes the factory, which hands
 * out the adapter, and so on to the output, while the device makes the texture. A call that can be
 * scripted to fail first adds its text to the one Recorder all objects share, then returns the
 * script's failure or goes on. The expected call list is built here too, so that its texture line
 * has the same wording as the recorded one.
 */
#include "tests/capture_probe/scripted_graphics_stack.h"

#include <cstdio>

namespace ZVK::Testing {

namespace Graphics = Os::Graphics;
using Graphics::HResult;

namespace {

// Sixteen characters are enough: "0x", at most eight digits and the final null take 11. The value
// 40 gives "0x28".
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

// Used for both the recorded and the expected call, so a change of wording here cannot make them
// differ. Of the initial data only its presence is noted.
std::string TextureCall(const Graphics::Texture2DDescription& d, bool withData) {
  return "CreateTexture2D(" + std::to_string(d.width) + "x" + std::to_string(d.height) + ", mips " +
         std::to_string(d.mipLevels) + ", array " + std::to_string(d.arraySize) + ", format " +
         std::to_string(d.format) + ", samples " + std::to_string(d.sampleCount) + "/" +
         std::to_string(d.sampleQuality) + ", usage " + std::to_string(d.usage) + ", bind " +
         Hex(d.bindFlags) + ", cpu " + Hex(d.cpuAccessFlags) + ", misc " + Hex(d.miscFlags) +
         ", data " + (withData ? "given" : "none") + ")";
}

}  // namespace

// The state of one stack. Objects point back to it without owning it, so none may be used after
// the stack is gone. It keeps their memory until then, whatever their reference counts say; thus a
// Release() too many is recorded and does not touch freed memory.
struct ScriptedGraphicsStack::Recorder {
  explicit Recorder(GraphicsScript s) : script(s) {}

  GraphicsScript script;
  std::vector<std::string> calls;
  std::vector<std::string> obtained;
  std::vector<std::string> released;
  // The objects' memory (with their own deleters) and their names.
  std::vector<std::shared_ptr<void>> objects;
  // Looked up by address, which stays unique because no object is freed while the recorder lives.
  std::vector<std::pair<const Graphics::Object*, std::string>> names;
  // References out over all objects together; it is back at 0 once each one has been returned.
  int held = 0;

  bool Fails(GraphicsStep step) const { return script.failingStep == step; }

  // Makes an object of type T named `name`, hands it out through `out`.
  template <typename T>
  HResult Hand(const char* name, T** out) {
    auto object = std::make_shared<T>(this, name);
    *out = object.get();
    names.emplace_back(object.get(), name);
    objects.push_back(std::move(object));
    obtained.push_back(name);
    // Counts the reference the caller now owns, matching the 1 that references_ starts with.
    ++held;
    return Graphics::kOk;
  }

  // Names of objects, for arguments that are objects.
  std::string NameOf(const Graphics::Object* object) const;
};

namespace {

using Recorder = ScriptedGraphicsStack::Recorder;

// Reference counting and naming shared by every scripted object.
template <typename Interface>
class Scripted : public Interface {
 public:
  Scripted(Recorder* recorder, const char* name) : recorder_(recorder), name_(name) {}
  ~Scripted() override = default;

  std::uint32_t AddRef() override {
    ++recorder_->held;
    return ++references_;
  }
  // Lists the name at each counted release, not just the last. For a new texture the first call
  // lists "texture" and returns 0; a second lists "texture released too often" and leaves the held
  // count alone, so a comparison with the expected order fails.
  std::uint32_t Release() override {
    if (references_ == 0) {
      recorder_->released.push_back(name_ + " released too often");
      return 0;
    }
    --recorder_->held;
    recorder_->released.push_back(name_);
    return --references_;
  }

 protected:
  Recorder* recorder() const { return recorder_; }

 private:
  Recorder* const recorder_;
  const std::string name_;
  std::uint32_t references_ = 1;
};

// Fails a scripted step: clears the out-parameter and returns the failure.
template <typename T>
HResult Fail(const Recorder& recorder, T** out) {
  *out = nullptr;
  // The code may also be a success: with kOk the caller gets success and a null pointer, which is
  // how a test scripts an adapter or output that is missing without an error.
  return recorder.script.failure;
}

class ScriptedContext final : public Scripted<Graphics::DeviceContext> {
  using Scripted::Scripted;
};
class ScriptedTexture final : public Scripted<Graphics::Texture2D> {
  using Scripted::Scripted;
};
class ScriptedDuplication final : public Scripted<Graphics::Duplication> {
  using Scripted::Scripted;
};

class ScriptedDevice final : public Scripted<Graphics::Device> {
 public:
  using Scripted::Scripted;

  HResult CreateTexture2D(const Graphics::Texture2DDescription* description,
                          const void* initialData, Graphics::Texture2D** texture) override {
    // Recorded before the failure check, so that the failing call is in the list as well.
    recorder()->calls.push_back(TextureCall(*description, initialData != nullptr));
    if (recorder()->Fails(GraphicsStep::kCreateTexture)) return Fail(*recorder(), texture);
    // Hand() builds the type that its pointer argument names, so it needs a pointer to the
    // scripted class; the result is then converted to the interface.
    ScriptedTexture* made = nullptr;
    const HResult result = recorder()->Hand("texture", &made);
    *texture = made;
    return result;
  }
};

class ScriptedOutput1 final : public Scripted<Graphics::Output1> {
 public:
  ScriptedOutput1(Recorder* recorder, const char* name) : Scripted(recorder, name) {}

  HResult GetDesc(Graphics::OutputDescription* description) override {
    recorder()->calls.push_back("GetDesc");
    // No object is handed out here, so there is nothing to clear and the description stays as the
    // caller passed it.
    if (recorder()->Fails(GraphicsStep::kGetDesc)) return recorder()->script.failure;
    description->desktopCoordinates = recorder()->script.desktop;
    return Graphics::kOk;
  }

  HResult DuplicateOutput(Graphics::Device* device, Graphics::Duplication** duplication) override {
    // The device appears by name, so passing null or an object from elsewhere changes the recorded
    // text.
    recorder()->calls.push_back("DuplicateOutput(" + recorder()->NameOf(device) + ")");
    if (recorder()->Fails(GraphicsStep::kDuplicateOutput)) return Fail(*recorder(), duplication);
    ScriptedDuplication* made = nullptr;
    const HResult result = recorder()->Hand("duplication", &made);
    *duplication = made;
    return result;
  }
};

class ScriptedOutput final : public Scripted<Graphics::Output> {
 public:
  using Scripted::Scripted;

  HResult QueryInterface(Graphics::Output1** output1) override {
    recorder()->calls.push_back("QueryInterface(IDXGIOutput1)");
    if (recorder()->Fails(GraphicsStep::kQueryOutput1)) return Fail(*recorder(), output1);
    ScriptedOutput1* made = nullptr;
    const HResult result = recorder()->Hand("output1", &made);
    *output1 = made;
    return result;
  }
};

class ScriptedAdapter2 final : public Scripted<Graphics::Adapter2> {
 public:
  using Scripted::Scripted;

  HResult EnumOutputs(std::uint32_t index, Graphics::Output** output) override {
    recorder()->calls.push_back("EnumOutputs(" + std::to_string(index) + ")");
    // Only output 0 exists. Any other index also gets a null pointer and the script's failure
    // code, whichever step is set to fail.
    if (recorder()->Fails(GraphicsStep::kEnumOutputs) || index != 0) {
      return Fail(*recorder(), output);
    }
    ScriptedOutput* made = nullptr;
    const HResult result = recorder()->Hand("output", &made);
    *output = made;
    return result;
  }
};

class ScriptedAdapter final : public Scripted<Graphics::Adapter> {
 public:
  using Scripted::Scripted;

  // Makes a separate object with its own count, where COM would give another reference to the same
  // one. That lets the release list tell "adapter2" from "adapter".
  HResult QueryInterface(Graphics::Adapter2** adapter2) override {
    recorder()->calls.push_back("QueryInterface(IDXGIAdapter2)");
    if (recorder()->Fails(GraphicsStep::kQueryAdapter2)) return Fail(*recorder(), adapter2);
    ScriptedAdapter2* made = nullptr;
    const HResult result = recorder()->Hand("adapter2", &made);
    *adapter2 = made;
    return result;
  }
};

class ScriptedFactory final : public Scripted<Graphics::Factory2> {
 public:
  using Scripted::Scripted;

  HResult EnumAdapters(std::uint32_t index, Graphics::Adapter** adapter) override {
    recorder()->calls.push_back("EnumAdapters(" + std::to_string(index) + ")");
    // As with outputs, there is one adapter, at index 0.
    if (recorder()->Fails(GraphicsStep::kEnumAdapters) || index != 0) {
      return Fail(*recorder(), adapter);
    }
    ScriptedAdapter* made = nullptr;
    const HResult result = recorder()->Hand("adapter", &made);
    *adapter = made;
    return result;
  }
};

}  // namespace

// Compares addresses only and never follows the pointer, so an unknown object is harmless to look
// up.
std::string Recorder::NameOf(const Graphics::Object* object) const {
  if (object == nullptr) return "null";
  for (const auto& [known, name] : names) {
    if (known == object) return name;
  }
  return "a foreign object";
}

ScriptedGraphicsStack::ScriptedGraphicsStack(GraphicsScript script)
    : recorder_(std::make_unique<Recorder>(script)) {}

// Defined here, where Recorder is complete, because the unique_ptr must be able to delete it.
ScriptedGraphicsStack::~ScriptedGraphicsStack() = default;

HResult ScriptedGraphicsStack::CreateDXGIFactory1(Graphics::Factory2** factory) {
  recorder_->calls.push_back("CreateDXGIFactory1(IDXGIFactory2)");
  if (recorder_->Fails(GraphicsStep::kCreateFactory)) return Fail(*recorder_, factory);
  ScriptedFactory* made = nullptr;
  const HResult result = recorder_->Hand("factory", &made);
  *factory = made;
  return result;
}

HResult ScriptedGraphicsStack::D3D11CreateDevice(
    Graphics::Adapter2* adapter, std::uint32_t driverType, void* softwareModule,
    std::uint32_t flags, const std::uint32_t* featureLevels, std::uint32_t featureLevelCount,
    std::uint32_t sdkVersion, Graphics::Device** device, std::uint32_t* featureLevel,
    Graphics::DeviceContext** immediateContext) {
  std::string levels;
  for (std::uint32_t i = 0; i < featureLevelCount; ++i) {
    // Puts a space between levels but none before the first: 0xB000 and 0xA100 give "0xB000
    // 0xA100".
    levels += (i > 0 ? " " : "") + Hex(featureLevels[i]);
  }
  recorder_->calls.push_back(
      "D3D11CreateDevice(" + recorder_->NameOf(adapter) + ", driver " + std::to_string(driverType) +
      ", software " + (softwareModule != nullptr ? "given" : "none") + ", flags " + Hex(flags) +
      ", levels {" + levels + "}, sdk " + std::to_string(sdkVersion) + ")");
  // There are two out-parameters and Fail() clears one, so the context is cleared separately.
  if (recorder_->Fails(GraphicsStep::kCreateDevice)) {
    *immediateContext = nullptr;
    return Fail(*recorder_, device);
  }
  ScriptedDevice* madeDevice = nullptr;
  // The device is handed out before the context, and the tests expect them in that order in
  // obtained().
  recorder_->Hand("device", &madeDevice);
  ScriptedContext* madeContext = nullptr;
  recorder_->Hand("context", &madeContext);
  *device = madeDevice;
  *immediateContext = madeContext;
  // The caller may pass null when it does not want the level.
  if (featureLevel != nullptr) *featureLevel = Graphics::kFeatureLevel11_0;
  return Graphics::kOk;
}

// These accessors return the live lists, not copies: a kept reference shows later calls too and is
// valid only as long as the stack.
const std::vector<std::string>& ScriptedGraphicsStack::calls() const { return recorder_->calls; }
const std::vector<std::string>& ScriptedGraphicsStack::obtained() const {
  return recorder_->obtained;
}
const std::vector<std::string>& ScriptedGraphicsStack::released() const {
  return recorder_->released;
}
int ScriptedGraphicsStack::heldReferences() const { return recorder_->held; }

// Lists the calls in the order they are made, since tests take the first N entries as the
// expectation for a probe that stops at call N. With a failing device creation, N is 7.
std::vector<std::string> SuccessfulProbeCalls(std::uint32_t textureWidth,
                                              std::uint32_t textureHeight) {
  Graphics::Texture2DDescription texture;
  texture.width = textureWidth;
  texture.height = textureHeight;
  texture.mipLevels = 1;
  texture.arraySize = 1;
  texture.format = 28;
  texture.sampleCount = 1;
  texture.sampleQuality = 0;
  texture.usage = 0;
  texture.bindFlags = 0x28;
  return {
      "CreateDXGIFactory1(IDXGIFactory2)",
      "EnumAdapters(0)",
      "QueryInterface(IDXGIAdapter2)",
      "EnumOutputs(0)",
      "QueryInterface(IDXGIOutput1)",
      "GetDesc",
      "D3D11CreateDevice(adapter2, driver 0, software none, flags 0x1, levels {0xB000}, sdk 7)",
      TextureCall(texture, false),
      "DuplicateOutput(device)",
  };
}

// These words are also the STEP arguments of capture_probe_scenario, which finds a step by
// comparing them, so they must stay distinct and match what the process tests pass.
const char* StepName(GraphicsStep step) {
  switch (step) {
    case GraphicsStep::kCreateFactory:
      return "factory";
    case GraphicsStep::kEnumAdapters:
      return "adapters";
    case GraphicsStep::kQueryAdapter2:
      return "adapter2";
    case GraphicsStep::kEnumOutputs:
      return "outputs";
    case GraphicsStep::kQueryOutput1:
      return "output1";
    case GraphicsStep::kGetDesc:
      return "desc";
    case GraphicsStep::kCreateDevice:
      return "device";
    case GraphicsStep::kCreateTexture:
      return "texture";
    case GraphicsStep::kDuplicateOutput:
      return "duplicate";
  }
  return "?";
}

}  // namespace ZVK::Testing
