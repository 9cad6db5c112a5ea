// The plug-in's identity: what a host learns about it in any format, in one place, so that every
// binary (VST 2.4, and the further formats built on the same core) reports the same plug-in.
// Standard library only: the resource list the build embeds is generated from this header.
#pragma once

namespace info {

constexpr const char* kName = "MyZumvoce"; // effect and product name
constexpr const char* kVendor = "Velmor";
constexpr int kVendorVersion = 1000; // what hosts see as the plug-in's version
constexpr char kUniqueId[5] = "ZmVc"; // the four characters of the VST unique ID, big-endian
constexpr char kChunkMagic[5] = "cVmZ"; // the first four bytes of every chunk: the ID's bytes, little-endian

// Resource ids of what every binary carries inside itself.
constexpr int kFactoryBankId = 286; // type "FXB": the factory bank in the published bank layout
constexpr int kBackgroundId = 285; // type "PNG": the editor's 416x264 background
constexpr int kKnobId = 274; // type "PNG": the knob strip

// The LV2 plug-in and its UI, under the vendor's domain.
constexpr const char* kLv2Uri = "https://velmor.com/plugins/myzumvoce";
constexpr const char* kLv2UiUri = "https://velmor.com/plugins/myzumvoce#ui";

constexpr int kLatency = 125; // samples the host is told the output trails the input
constexpr int kInputs = 2;
constexpr int kOutputs = 2;
constexpr int kEditorWidth = 416;
constexpr int kEditorHeight = 264;

} // namespace info
