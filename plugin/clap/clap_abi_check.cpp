// Compile-time checks of the CLAP records against the sizes and offsets that
// hosts use (x86_64; Win64 differs only in the width of the x11 window id).
#include <cstddef>

#include "plugin/clap/clap_abi.h"

namespace orvane::plugin {
namespace {

// The "#" operators turn the names into the message, so a mismatch reads like "ClapHost.name". The
// macro ends without a semicolon, which each use supplies.
#define ORVANE_CHECK_FIELD(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field)

// The offsets below count 8 bytes per pointer, so a 32-bit build stops here with a clear reason.
static_assert(sizeof(void*) == 8, "the shell is built for 64-bit hosts only");
// The language leaves the size of bool open, while the resize hints and the signatures rely on one
// byte.
static_assert(sizeof(bool) == 1);

static_assert(sizeof(ClapVersion) == 12);
ORVANE_CHECK_FIELD(ClapVersion, major, 0);
ORVANE_CHECK_FIELD(ClapVersion, minor, 4);
ORVANE_CHECK_FIELD(ClapVersion, revision, 8);

// The version takes 12 bytes and 4 of padding align the first pointer at 16; three pointers then
// give 16 + 3 * 8 = 40.
static_assert(sizeof(ClapPluginEntry) == 40);
ORVANE_CHECK_FIELD(ClapPluginEntry, clapVersion, 0);
ORVANE_CHECK_FIELD(ClapPluginEntry, init, 16);
ORVANE_CHECK_FIELD(ClapPluginEntry, deinit, 24);
ORVANE_CHECK_FIELD(ClapPluginEntry, getFactory, 32);

// The size alone would not notice two pointers that changed places, which is why the offsets are
// checked too.
static_assert(sizeof(ClapPluginFactory) == 24);
ORVANE_CHECK_FIELD(ClapPluginFactory, getPluginCount, 0);
ORVANE_CHECK_FIELD(ClapPluginFactory, getPluginDescriptor, 8);
ORVANE_CHECK_FIELD(ClapPluginFactory, createPlugin, 16);

// The padded version takes 16 bytes and nine pointers follow: 16 + 9 * 8 = 88.
static_assert(sizeof(ClapPluginDescriptor) == 88);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, clapVersion, 0);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, id, 16);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, name, 24);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, vendor, 32);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, url, 40);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, manualUrl, 48);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, supportUrl, 56);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, version, 64);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, description, 72);
ORVANE_CHECK_FIELD(ClapPluginDescriptor, features, 80);

// Two data pointers and ten functions: 12 * 8 = 96. A swapped pair would make the host call the
// wrong function, with no error at link time.
static_assert(sizeof(ClapPlugin) == 96);
ORVANE_CHECK_FIELD(ClapPlugin, desc, 0);
ORVANE_CHECK_FIELD(ClapPlugin, pluginData, 8);
ORVANE_CHECK_FIELD(ClapPlugin, init, 16);
ORVANE_CHECK_FIELD(ClapPlugin, destroy, 24);
ORVANE_CHECK_FIELD(ClapPlugin, activate, 32);
ORVANE_CHECK_FIELD(ClapPlugin, deactivate, 40);
ORVANE_CHECK_FIELD(ClapPlugin, startProcessing, 48);
ORVANE_CHECK_FIELD(ClapPlugin, stopProcessing, 56);
ORVANE_CHECK_FIELD(ClapPlugin, reset, 64);
ORVANE_CHECK_FIELD(ClapPlugin, process, 72);
ORVANE_CHECK_FIELD(ClapPlugin, getExtension, 80);
ORVANE_CHECK_FIELD(ClapPlugin, onMainThread, 88);

// As in the descriptor, 16 bytes of padded version and nine pointers make 88. The shell reads this
// record from the host's memory, so a wrong offset would yield a wrong pointer.
static_assert(sizeof(ClapHost) == 88);
ORVANE_CHECK_FIELD(ClapHost, clapVersion, 0);
ORVANE_CHECK_FIELD(ClapHost, hostData, 16);
ORVANE_CHECK_FIELD(ClapHost, name, 24);
ORVANE_CHECK_FIELD(ClapHost, vendor, 32);
ORVANE_CHECK_FIELD(ClapHost, url, 40);
ORVANE_CHECK_FIELD(ClapHost, version, 48);
ORVANE_CHECK_FIELD(ClapHost, getExtension, 56);
ORVANE_CHECK_FIELD(ClapHost, requestRestart, 64);
ORVANE_CHECK_FIELD(ClapHost, requestProcess, 72);
ORVANE_CHECK_FIELD(ClapHost, requestCallback, 80);

// framesCount ends at 12 and the transport pointer needs a multiple of 8, so 4 bytes are padding.
// The two port counts share one 8-byte slot at 40.
static_assert(sizeof(ClapProcess) == 64);
ORVANE_CHECK_FIELD(ClapProcess, steadyTime, 0);
ORVANE_CHECK_FIELD(ClapProcess, framesCount, 8);
ORVANE_CHECK_FIELD(ClapProcess, transport, 16);
ORVANE_CHECK_FIELD(ClapProcess, audioInputs, 24);
ORVANE_CHECK_FIELD(ClapProcess, audioOutputs, 32);
ORVANE_CHECK_FIELD(ClapProcess, audioInputsCount, 40);
ORVANE_CHECK_FIELD(ClapProcess, audioOutputsCount, 44);
ORVANE_CHECK_FIELD(ClapProcess, inEvents, 48);
ORVANE_CHECK_FIELD(ClapProcess, outEvents, 56);

// The two 4-byte counts fill 16 to 24, so the 64-bit mask follows without padding.
static_assert(sizeof(ClapAudioBuffer) == 32);
ORVANE_CHECK_FIELD(ClapAudioBuffer, data32, 0);
ORVANE_CHECK_FIELD(ClapAudioBuffer, data64, 8);
ORVANE_CHECK_FIELD(ClapAudioBuffer, channelCount, 16);
ORVANE_CHECK_FIELD(ClapAudioBuffer, latency, 20);
ORVANE_CHECK_FIELD(ClapAudioBuffer, constantMask, 24);

// Every event the shell reads or writes, with its official size.
static_assert(sizeof(ClapEventHeader) == 16);
// 4 + 4 + 2 + 2 + 4 = 16 with no gaps; hence the first field after the header is at 16 in every
// event below.
ORVANE_CHECK_FIELD(ClapEventHeader, size, 0);
ORVANE_CHECK_FIELD(ClapEventHeader, time, 4);
ORVANE_CHECK_FIELD(ClapEventHeader, spaceId, 8);
ORVANE_CHECK_FIELD(ClapEventHeader, type, 10);
ORVANE_CHECK_FIELD(ClapEventHeader, flags, 12);

// The key ends at 26 and the double is aligned to 8, so velocity starts at 32 and the record ends
// at 40.
static_assert(sizeof(ClapEventNote) == 40);
ORVANE_CHECK_FIELD(ClapEventNote, noteId, 16);
ORVANE_CHECK_FIELD(ClapEventNote, portIndex, 20);
ORVANE_CHECK_FIELD(ClapEventNote, channel, 22);
ORVANE_CHECK_FIELD(ClapEventNote, key, 24);
ORVANE_CHECK_FIELD(ClapEventNote, velocity, 32);

// Two gaps: 4 bytes before the cookie pointer (20 to 24) and 6 before the value (42 to 48).
static_assert(sizeof(ClapEventParamValue) == 56);
ORVANE_CHECK_FIELD(ClapEventParamValue, paramId, 16);
ORVANE_CHECK_FIELD(ClapEventParamValue, cookie, 24);
ORVANE_CHECK_FIELD(ClapEventParamValue, noteId, 32);
ORVANE_CHECK_FIELD(ClapEventParamValue, portIndex, 36);
ORVANE_CHECK_FIELD(ClapEventParamValue, channel, 38);
ORVANE_CHECK_FIELD(ClapEventParamValue, key, 40);
ORVANE_CHECK_FIELD(ClapEventParamValue, value, 48);

// No member needs more than 4-byte alignment, so the size stays 16 + 4 = 20 and is not rounded up
// to 24.
static_assert(sizeof(ClapEventParamGesture) == 20);
ORVANE_CHECK_FIELD(ClapEventParamGesture, paramId, 16);

// Padding follows the flags (20 to 24). Nine 8-byte fields then reach 96, and the bar number with
// the two halves of the time signature fills the last 8 bytes.
static_assert(sizeof(ClapEventTransport) == 104);
ORVANE_CHECK_FIELD(ClapEventTransport, flags, 16);
ORVANE_CHECK_FIELD(ClapEventTransport, songPosBeats, 24);
ORVANE_CHECK_FIELD(ClapEventTransport, songPosSeconds, 32);
ORVANE_CHECK_FIELD(ClapEventTransport, tempo, 40);
ORVANE_CHECK_FIELD(ClapEventTransport, tempoInc, 48);
ORVANE_CHECK_FIELD(ClapEventTransport, loopStartBeats, 56);
ORVANE_CHECK_FIELD(ClapEventTransport, loopEndBeats, 64);
ORVANE_CHECK_FIELD(ClapEventTransport, loopStartSeconds, 72);
ORVANE_CHECK_FIELD(ClapEventTransport, loopEndSeconds, 80);
ORVANE_CHECK_FIELD(ClapEventTransport, barStart, 88);
ORVANE_CHECK_FIELD(ClapEventTransport, barNumber, 96);
ORVANE_CHECK_FIELD(ClapEventTransport, tsigNum, 100);
ORVANE_CHECK_FIELD(ClapEventTransport, tsigDenom, 102);

// The data bytes end at 21, and 4-byte alignment rounds the size up to 24.
static_assert(sizeof(ClapEventMidi) == 24);
ORVANE_CHECK_FIELD(ClapEventMidi, portIndex, 16);
ORVANE_CHECK_FIELD(ClapEventMidi, data, 18);

// In both lists the context pointer comes first and the functions follow it.
static_assert(sizeof(ClapInputEvents) == 24);
ORVANE_CHECK_FIELD(ClapInputEvents, ctx, 0);
ORVANE_CHECK_FIELD(ClapInputEvents, size, 8);
ORVANE_CHECK_FIELD(ClapInputEvents, get, 16);
static_assert(sizeof(ClapOutputEvents) == 16);
ORVANE_CHECK_FIELD(ClapOutputEvents, ctx, 0);
ORVANE_CHECK_FIELD(ClapOutputEvents, tryPush, 8);

// With two pointers in 16 bytes, the function's offset of 8 also settles that ctx is at 0.
static_assert(sizeof(ClapIStream) == 16);
ORVANE_CHECK_FIELD(ClapIStream, read, 8);
static_assert(sizeof(ClapOStream) == 16);
ORVANE_CHECK_FIELD(ClapOStream, write, 8);

// The name moves flags to 4 + 256 = 260. Padding comes before portType (268 to 272) and at the end
// (284 to 288), as the pointer gives the record 8-byte alignment.
static_assert(sizeof(ClapAudioPortInfo) == 288);
ORVANE_CHECK_FIELD(ClapAudioPortInfo, id, 0);
ORVANE_CHECK_FIELD(ClapAudioPortInfo, name, 4);
ORVANE_CHECK_FIELD(ClapAudioPortInfo, flags, 260);
ORVANE_CHECK_FIELD(ClapAudioPortInfo, channelCount, 264);
ORVANE_CHECK_FIELD(ClapAudioPortInfo, portType, 272);
ORVANE_CHECK_FIELD(ClapAudioPortInfo, inPlacePair, 280);

// 12 + 256 = 268. Without a pointer inside, the record needs no padding at its end, unlike the
// audio port's.
static_assert(sizeof(ClapNotePortInfo) == 268);
ORVANE_CHECK_FIELD(ClapNotePortInfo, id, 0);
ORVANE_CHECK_FIELD(ClapNotePortInfo, supportedDialects, 4);
ORVANE_CHECK_FIELD(ClapNotePortInfo, preferredDialect, 8);
ORVANE_CHECK_FIELD(ClapNotePortInfo, name, 12);

// The name ends at 16 + 256 = 272 and the module at 272 + 1024 = 1296, where three doubles bring
// the total to 1320. A change to either text size shows up here.
static_assert(sizeof(ClapParamInfo) == 1320);
ORVANE_CHECK_FIELD(ClapParamInfo, id, 0);
ORVANE_CHECK_FIELD(ClapParamInfo, flags, 4);
ORVANE_CHECK_FIELD(ClapParamInfo, cookie, 8);
ORVANE_CHECK_FIELD(ClapParamInfo, name, 16);
ORVANE_CHECK_FIELD(ClapParamInfo, module, 272);
ORVANE_CHECK_FIELD(ClapParamInfo, minValue, 1296);
ORVANE_CHECK_FIELD(ClapParamInfo, maxValue, 1304);
ORVANE_CHECK_FIELD(ClapParamInfo, defaultValue, 1312);

// The pointers in the union keep it 8 bytes wide even where unsigned long has only 4, so the size
// holds on Win64 as well.
static_assert(sizeof(ClapWindow) == 16);
ORVANE_CHECK_FIELD(ClapWindow, api, 0);
ORVANE_CHECK_FIELD(ClapWindow, x11, 8);
// Three one-byte booleans and one byte of padding put the first width at 4.
static_assert(sizeof(ClapGuiResizeHints) == 12);
ORVANE_CHECK_FIELD(ClapGuiResizeHints, canResizeHorizontally, 0);
ORVANE_CHECK_FIELD(ClapGuiResizeHints, canResizeVertically, 1);
ORVANE_CHECK_FIELD(ClapGuiResizeHints, preserveAspectRatio, 2);
ORVANE_CHECK_FIELD(ClapGuiResizeHints, aspectRatioWidth, 4);
ORVANE_CHECK_FIELD(ClapGuiResizeHints, aspectRatioHeight, 8);

// Extension tables: one function pointer per 8 bytes, in the order hosts call them.
static_assert(sizeof(ClapPluginAudioPorts) == 16);
// With two slots in 16 bytes, this offset fixes the first function's place too.
ORVANE_CHECK_FIELD(ClapPluginAudioPorts, get, 8);
static_assert(sizeof(ClapPluginNotePorts) == 16);
ORVANE_CHECK_FIELD(ClapPluginNotePorts, get, 8);
// Six functions: 6 * 8 = 48. The offsets matter most where neighbours have similar signatures,
// such as the two text conversions.
static_assert(sizeof(ClapPluginParams) == 48);
ORVANE_CHECK_FIELD(ClapPluginParams, getInfo, 8);
ORVANE_CHECK_FIELD(ClapPluginParams, getValue, 16);
ORVANE_CHECK_FIELD(ClapPluginParams, valueToText, 24);
ORVANE_CHECK_FIELD(ClapPluginParams, textToValue, 32);
ORVANE_CHECK_FIELD(ClapPluginParams, flush, 40);
// Three slots, with rescan left at 0 by the other two.
static_assert(sizeof(ClapHostParams) == 24);
ORVANE_CHECK_FIELD(ClapHostParams, clear, 8);
ORVANE_CHECK_FIELD(ClapHostParams, requestFlush, 16);
static_assert(sizeof(ClapPluginState) == 16);
ORVANE_CHECK_FIELD(ClapPluginState, load, 8);
// A table with a single function needs only its size checked, since the first member is at offset
// 0.
static_assert(sizeof(ClapHostState) == 8);
static_assert(sizeof(ClapPluginLatency) == 8);
static_assert(sizeof(ClapHostLatency) == 8);
static_assert(sizeof(ClapPluginTimerSupport) == 8);
static_assert(sizeof(ClapHostTimerSupport) == 16);
ORVANE_CHECK_FIELD(ClapHostTimerSupport, unregisterTimer, 8);
static_assert(sizeof(ClapPluginPosixFdSupport) == 8);
// The first two functions have the same signature, so the compiler would accept them swapped; only
// the offsets tell them apart.
static_assert(sizeof(ClapHostPosixFdSupport) == 24);
ORVANE_CHECK_FIELD(ClapHostPosixFdSupport, modifyFd, 8);
ORVANE_CHECK_FIELD(ClapHostPosixFdSupport, unregisterFd, 16);
// Fifteen functions: 15 * 8 = 120. Pairs such as show and hide have the same type, so each slot is
// checked by name.
static_assert(sizeof(ClapPluginGui) == 120);
ORVANE_CHECK_FIELD(ClapPluginGui, isApiSupported, 0);
ORVANE_CHECK_FIELD(ClapPluginGui, getPreferredApi, 8);
ORVANE_CHECK_FIELD(ClapPluginGui, create, 16);
ORVANE_CHECK_FIELD(ClapPluginGui, destroy, 24);
ORVANE_CHECK_FIELD(ClapPluginGui, setScale, 32);
ORVANE_CHECK_FIELD(ClapPluginGui, getSize, 40);
ORVANE_CHECK_FIELD(ClapPluginGui, canResize, 48);
ORVANE_CHECK_FIELD(ClapPluginGui, getResizeHints, 56);
ORVANE_CHECK_FIELD(ClapPluginGui, adjustSize, 64);
ORVANE_CHECK_FIELD(ClapPluginGui, setSize, 72);
ORVANE_CHECK_FIELD(ClapPluginGui, setParent, 80);
ORVANE_CHECK_FIELD(ClapPluginGui, setTransient, 88);
ORVANE_CHECK_FIELD(ClapPluginGui, suggestTitle, 96);
ORVANE_CHECK_FIELD(ClapPluginGui, show, 104);
ORVANE_CHECK_FIELD(ClapPluginGui, hide, 112);
// Five functions: 5 * 8 = 40. requestShow and requestHide share a signature and are held apart by
// their offsets.
static_assert(sizeof(ClapHostGui) == 40);
ORVANE_CHECK_FIELD(ClapHostGui, requestResize, 8);
ORVANE_CHECK_FIELD(ClapHostGui, requestShow, 16);
ORVANE_CHECK_FIELD(ClapHostGui, requestHide, 24);
ORVANE_CHECK_FIELD(ClapHostGui, closed, 32);
static_assert(sizeof(ClapPluginPresetLoad) == 8);
// Both functions have the same type, and a swap would turn the answers about threads around.
static_assert(sizeof(ClapHostThreadCheck) == 16);
ORVANE_CHECK_FIELD(ClapHostThreadCheck, isAudioThread, 8);
static_assert(sizeof(ClapHostLog) == 8);
static_assert(sizeof(ClapHostPresetLoad) == 16);
ORVANE_CHECK_FIELD(ClapHostPresetLoad, loaded, 8);

#undef ORVANE_CHECK_FIELD

}  // namespace
}  // namespace orvane::plugin
