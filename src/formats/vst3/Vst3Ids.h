// What the VST 3 module tells hosts about itself beyond the plug-in's identity: its class ID and
// the parameter IDs the adapter adds to the plug-in's own seven (which keep their indices as IDs).
#pragma once

#include "Vst3Interfaces.h"

namespace vst3ids {

// The audio module class: 'ZmVc', then "Velmor" and the format's name in ASCII.
constexpr vst3::uint32 kClassWords[4] = {0x5A6D5663, 0x56656C6D, 0x6F725653, 0x54330001};
constexpr vst3::Uid kEffectClass = vst3::makeUid(kClassWords[0], kClassWords[1], kClassWords[2], kClassWords[3]);

constexpr vst3::ParamID kProgramParam = 100;      // the program list's program-change parameter
constexpr vst3::ParamID kBypassParam = 101;       // the host's bypass switch
constexpr vst3::ParamID kFirstMidiCcParam = 1000; // hidden proxies: controller n is 1000 + n
constexpr int kMidiCcCount = 128;
constexpr vst3::ProgramListID kProgramList = 1;
constexpr int kMidiChannels = 16;

} // namespace vst3ids
