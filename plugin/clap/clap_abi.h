// Our declarations of the part of the CLAP 1.2 plug-in ABI that the shell uses:
// plain C records of data and function pointers, laid out exactly as hosts
// expect them (clap_abi_check.cpp holds the size and offset checks).
//
// Every function pointer uses the C calling convention; all strings are UTF-8
// and zero-terminated; booleans are one byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::plugin {

extern "C" {

// All bits set marks the absence of an id, which leaves 0 usable as a real id.
inline constexpr std::uint32_t kClapInvalidId = 0xFFFFFFFFu;
// Counts the terminator, so at most 255 bytes of text fit. The array sits inside records that
// hosts read, so another size would move each field after it.
inline constexpr std::uint32_t kClapNameSize = 256;
inline constexpr std::uint32_t kClapPathSize = 1024;
// Type numbers have a meaning only within their space, so a reader must compare spaceId with this
// before it looks at the type.
inline constexpr std::uint16_t kClapCoreEventSpace = 0;

// Event types of the core space.
enum ClapEventType : std::uint16_t {
    // These numbers cross the host boundary and must not be renumbered. The gap at 4 belongs to
    // CLAP's note expression event, which has no record here.
    kClapNoteOn = 0,
    kClapNoteOff = 1,
    kClapNoteChoke = 2,
    kClapNoteEnd = 3,
    kClapParamValue = 5,
    kClapParamMod = 6,
    kClapParamGestureBegin = 7,
    kClapParamGestureEnd = 8,
    kClapTransport = 9,
    kClapMidi = 10,
};

// Bits for ClapParamInfo::flags, combined with "or": a stepped parameter that can be automated is
// 1 + 32 = 33. The jump to bit 16 is part of the ABI, as CLAP gives the bits between to other
// properties.
enum ClapParamFlags : std::uint32_t {
    kClapParamIsStepped = 1u << 0,
    kClapParamIsPeriodic = 1u << 1,
    kClapParamIsHidden = 1u << 2,
    kClapParamIsReadOnly = 1u << 3,
    kClapParamIsBypass = 1u << 4,
    kClapParamIsAutomatable = 1u << 5,
    kClapParamIsEnum = 1u << 16,
};

// Bits for ClapHostParams::rescan, ordered from the lightest change to the heaviest. CLAP allows
// the last one only while the plug-in is not active.
enum ClapParamRescanFlags : std::uint32_t {
    kClapParamRescanValues = 1u << 0,
    kClapParamRescanText = 1u << 1,
    kClapParamRescanInfo = 1u << 2,
    kClapParamRescanAll = 1u << 3,
};

// Bits for ClapEventTransport::flags, not for the flags of its header. Tempo and beat positions
// mean something only when their bit is set. Bits 2 and 3 are CLAP's seconds timeline and time
// signature.
enum ClapTransportFlags : std::uint32_t {
    kClapTransportHasTempo = 1u << 0,
    kClapTransportHasBeatsTimeline = 1u << 1,
    kClapTransportIsPlaying = 1u << 4,
};

inline constexpr std::uint32_t kClapAudioPortIsMain = 1;
// Dialects are bits, so a port that takes both CLAP notes and MIDI reports 1 + 2 = 3 as supported,
// but names a single one as preferred.
inline constexpr std::uint32_t kClapNoteDialectClap = 1;
inline constexpr std::uint32_t kClapNoteDialectMidi = 2;
// Returned from process. Zero is CLAP's error status, so success cannot be reported as 0.
inline constexpr std::int32_t kClapProcessContinue = 1;
// Beat positions are fixed-point integers: 1.5 beats is stored as 1.5 * 2^31 = 3221225472. Divide
// by this factor to get beats.
inline constexpr double kClapBeatTimeFactor = 2147483648.0;  // 2^31
// With a file location the preset is found by its path; with a plug-in location it lies inside the
// plug-in and the load key selects it.
inline constexpr std::uint32_t kClapPresetLocationFile = 0;
inline constexpr std::uint32_t kClapPresetLocationPlugin = 1;
// Bits that serve both ways: the events asked for at registration, and those that are ready when
// onFd is called.
inline constexpr std::uint32_t kClapPosixFdRead = 1;
inline constexpr std::uint32_t kClapPosixFdWrite = 2;
inline constexpr std::uint32_t kClapPosixFdError = 4;

// Log severities of the host's log extension.
inline constexpr std::int32_t kClapLogError = 3;

// Twelve bytes with 4-byte alignment, so a record that continues with a pointer has 4 bytes of
// padding after it.
struct ClapVersion {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};
// The version that the exported entry announces to the host.
inline constexpr ClapVersion kClapVersion{1, 2, 10};

// Declared ahead because the tables below take pointers to these records before their definitions,
// and the records refer to one another.
struct ClapHost;
struct ClapPlugin;
struct ClapProcess;

// The record behind the library's exported clap_entry symbol. A host calls init first, asks for
// factories only after it returned true, and calls deinit last.
struct ClapPluginEntry {
    ClapVersion clapVersion;
    bool (*init)(const char* pluginPath);
    void (*deinit)();
    // Returns an untyped pointer that the host casts according to the id, or null for an id that
    // is not known.
    const void* (*getFactory)(const char* factoryId);
};

// The host keeps pointers into this record, so the strings must live as long as the descriptor
// itself.
struct ClapPluginDescriptor {
    ClapVersion clapVersion;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manualUrl;
    const char* supportUrl;
    const char* version;
    const char* description;
    // An array of strings ended by a null pointer; there is no separate count.
    const char* const* features;
};

// Lets a host list plug-ins without creating them: it reads the count, then a descriptor for each
// index below it, then creates one by its id.
struct ClapPluginFactory {
    std::uint32_t (*getPluginCount)(const ClapPluginFactory* factory);
    const ClapPluginDescriptor* (*getPluginDescriptor)(const ClapPluginFactory* factory,
                                                       std::uint32_t index);
    // Null means failure. The host pointer is handed over here and is the plug-in's only way back
    // to its host.
    const ClapPlugin* (*createPlugin)(const ClapPluginFactory* factory, const ClapHost* host,
                                      const char* pluginId);
};

// One instance as the host sees it. Each call passes this record back, and pluginData is where the
// implementation keeps its own object. The host activates before it starts processing, and stops
// processing before it deactivates.
struct ClapPlugin {
    const ClapPluginDescriptor* desc;
    void* pluginData;
    bool (*init)(const ClapPlugin* plugin);
    void (*destroy)(const ClapPlugin* plugin);
    // Fixes the sample rate and the range of block lengths until deactivate, so buffers can be
    // sized here rather than in process.
    bool (*activate)(const ClapPlugin* plugin, double sampleRate, std::uint32_t minFrames,
                     std::uint32_t maxFrames);
    void (*deactivate)(const ClapPlugin* plugin);
    bool (*startProcessing)(const ClapPlugin* plugin);
    void (*stopProcessing)(const ClapPlugin* plugin);
    void (*reset)(const ClapPlugin* plugin);
    // Runs on the audio thread and returns a status code, not a boolean.
    std::int32_t (*process)(const ClapPlugin* plugin, const ClapProcess* process);
    // Yields one of the ClapPlugin... tables below, cast by the id, or null when the extension is
    // not offered.
    const void* (*getExtension)(const ClapPlugin* plugin, const char* id);
    // The host's answer to requestCallback, delivered on the main thread.
    void (*onMainThread)(const ClapPlugin* plugin);
};

// The mirror of ClapPlugin. hostData belongs to the host and is not for the plug-in to read; the
// request functions only ask, and the host acts later.
struct ClapHost {
    ClapVersion clapVersion;
    void* hostData;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*getExtension)(const ClapHost* host, const char* extensionId);
    void (*requestRestart)(const ClapHost* host);
    void (*requestProcess)(const ClapHost* host);
    void (*requestCallback)(const ClapHost* host);
};

// Starts every event, so a list can hand out header pointers. The receiver checks spaceId, type
// and size before it casts to the full record.
struct ClapEventHeader {
    // Bytes of the whole event with this header included, for example 40 for a note.
    std::uint32_t size;
    // Frame within the current block at which the event takes effect.
    std::uint32_t time;
    std::uint16_t spaceId;
    std::uint16_t type;
    std::uint32_t flags;
};

// Serves note on, off, choke and end alike. In CLAP, -1 in noteId, portIndex, channel or key
// matches any value.
struct ClapEventNote {
    ClapEventHeader header;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    // Normalised from 0 to 1, unlike MIDI's 0 to 127.
    double velocity;
};

// Carries a plain value in the parameter's own range, not one scaled to 0..1. The note fields are
// -1 when the change applies to the whole plug-in.
struct ClapEventParamValue {
    ClapEventHeader header;
    std::uint32_t paramId;
    // The pointer given out in ClapParamInfo, returned so that the parameter can be found without
    // a search. It may be null.
    void* cookie;
    std::int32_t noteId;
    std::int16_t portIndex;
    std::int16_t channel;
    std::int16_t key;
    double value;
};

// Brackets a user's edit: the begin and end events share this record and differ only in the
// header's type.
struct ClapEventParamGesture {
    ClapEventHeader header;
    std::uint32_t paramId;
};

// Positions in beats are scaled by kClapBeatTimeFactor. The host's flags tell which groups of
// fields hold usable values.
struct ClapEventTransport {
    ClapEventHeader header;
    std::uint32_t flags;
    std::int64_t songPosBeats;
    std::int64_t songPosSeconds;
    double tempo;
    double tempoInc;
    std::int64_t loopStartBeats;
    std::int64_t loopEndBeats;
    std::int64_t loopStartSeconds;
    std::int64_t loopEndSeconds;
    std::int64_t barStart;
    std::int32_t barNumber;
    std::uint16_t tsigNum;
    std::uint16_t tsigDenom;
};

// A short MIDI message: the status byte, then two data bytes.
struct ClapEventMidi {
    ClapEventHeader header;
    std::uint16_t portIndex;
    std::uint8_t data[3];
};

// A list owned by the host. Valid indexes run from 0 to size - 1, and events come in order of
// time.
struct ClapInputEvents {
    void* ctx;
    std::uint32_t (*size)(const ClapInputEvents* list);
    const ClapEventHeader* (*get)(const ClapInputEvents* list, std::uint32_t index);
};

struct ClapOutputEvents {
    void* ctx;
    // False means that the event was not taken. CLAP expects events to be pushed in order of time.
    bool (*tryPush)(const ClapOutputEvents* list, const ClapEventHeader* event);
};

// One port's channels, as an array of channel pointers in single or double precision; the host
// fills in the one in use.
struct ClapAudioBuffer {
    float** data32;
    double** data64;
    std::uint32_t channelCount;
    std::uint32_t latency;
    // One bit per channel, set when its samples are all equal: 3 means that channels 0 and 1 are
    // constant. It is a hint, and the samples must be filled in all the same.
    std::uint64_t constantMask;
};

// All that one process call works on. The pointers are valid only for the duration of that call.
struct ClapProcess {
    std::int64_t steadyTime;
    std::uint32_t framesCount;
    // Null when the host has no transport and runs freely.
    const ClapEventTransport* transport;
    const ClapAudioBuffer* audioInputs;
    ClapAudioBuffer* audioOutputs;
    std::uint32_t audioInputsCount;
    std::uint32_t audioOutputsCount;
    const ClapInputEvents* inEvents;
    const ClapOutputEvents* outEvents;
};

// May deliver fewer bytes than asked, so a reader loops: a positive result is a byte count, 0 is
// the end and -1 an error.
struct ClapIStream {
    void* ctx;
    std::int64_t (*read)(const ClapIStream* stream, void* buffer, std::uint64_t size);
};

// May accept only part of the data, so a writer goes on from the returned count until all is
// written; -1 is an error.
struct ClapOStream {
    void* ctx;
    std::int64_t (*write)(const ClapOStream* stream, const void* buffer, std::uint64_t size);
};

// Filled in by the plug-in in memory that the host provides, so the name is copied in rather than
// pointed to.
struct ClapAudioPortInfo {
    std::uint32_t id;
    char name[kClapNameSize];
    std::uint32_t flags;
    std::uint32_t channelCount;
    const char* portType;
    // The id of the opposite port that may share its buffer, or kClapInvalidId for none.
    std::uint32_t inPlacePair;
};

// Inputs and outputs are numbered separately, so an index means something only together with
// isInput.
struct ClapPluginAudioPorts {
    std::uint32_t (*count)(const ClapPlugin* plugin, bool isInput);
    bool (*get)(const ClapPlugin* plugin, std::uint32_t index, bool isInput,
                ClapAudioPortInfo* info);
};

struct ClapNotePortInfo {
    std::uint32_t id;
    std::uint32_t supportedDialects;
    std::uint32_t preferredDialect;
    char name[kClapNameSize];
};

struct ClapPluginNotePorts {
    std::uint32_t (*count)(const ClapPlugin* plugin, bool isInput);
    bool (*get)(const ClapPlugin* plugin, std::uint32_t index, bool isInput,
                ClapNotePortInfo* info);
};

// The id is what hosts save in automation, so it must stay the same between sessions; the index
// used to list parameters need not.
struct ClapParamInfo {
    std::uint32_t id;
    std::uint32_t flags;
    void* cookie;
    char name[kClapNameSize];
    // A path such as "a/b" by which the host groups parameters.
    char module[kClapPathSize];
    double minValue;
    double maxValue;
    double defaultValue;
};

// Parameters are listed by index but read and converted by id. The conversions let the host show
// and accept text in the plug-in's own units.
struct ClapPluginParams {
    std::uint32_t (*count)(const ClapPlugin* plugin);
    bool (*getInfo)(const ClapPlugin* plugin, std::uint32_t index, ClapParamInfo* info);
    bool (*getValue)(const ClapPlugin* plugin, std::uint32_t id, double* out);
    bool (*valueToText)(const ClapPlugin* plugin, std::uint32_t id, double value, char* out,
                        std::uint32_t capacity);
    bool (*textToValue)(const ClapPlugin* plugin, std::uint32_t id, const char* text, double* out);
    // Exchanges parameter events when process is not running; the two must never run at the same
    // time.
    void (*flush)(const ClapPlugin* plugin, const ClapInputEvents* in, const ClapOutputEvents* out);
};

struct ClapHostParams {
    void (*rescan)(const ClapHost* host, std::uint32_t flags);
    void (*clear)(const ClapHost* host, std::uint32_t id, std::uint32_t flags);
    void (*requestFlush)(const ClapHost* host);
};

// The plug-in chooses the byte format, and load must accept what save wrote.
struct ClapPluginState {
    bool (*save)(const ClapPlugin* plugin, const ClapOStream* stream);
    bool (*load)(const ClapPlugin* plugin, const ClapIStream* stream);
};

struct ClapHostState {
    void (*markDirty)(const ClapHost* host);
};

struct ClapPluginLatency {
    std::uint32_t (*get)(const ClapPlugin* plugin);
};

struct ClapHostLatency {
    void (*changed)(const ClapHost* host);
};

// Called with the id that registerTimer stored, so several timers can be told apart.
struct ClapPluginTimerSupport {
    void (*onTimer)(const ClapPlugin* plugin, std::uint32_t timerId);
};

struct ClapHostTimerSupport {
    bool (*registerTimer)(const ClapHost* host, std::uint32_t periodMs, std::uint32_t* timerId);
    bool (*unregisterTimer)(const ClapHost* host, std::uint32_t timerId);
};

struct ClapPluginPosixFdSupport {
    void (*onFd)(const ClapPlugin* plugin, int fd, std::uint32_t flags);
};

// Lets the host's event loop watch a descriptor. Its owner must unregister it before closing it.
struct ClapHostPosixFdSupport {
    bool (*registerFd)(const ClapHost* host, int fd, std::uint32_t flags);
    bool (*modifyFd)(const ClapHost* host, int fd, std::uint32_t flags);
    bool (*unregisterFd)(const ClapHost* host, int fd);
};

// The api string tells which member of the union is valid, so compare it before reading a handle.
struct ClapWindow {
    const char* api;
    union {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

// The aspect ratio counts only when preserveAspectRatio is set, as width to height.
struct ClapGuiResizeHints {
    bool canResizeHorizontally;
    bool canResizeVertically;
    bool preserveAspectRatio;
    std::uint32_t aspectRatioWidth;
    std::uint32_t aspectRatioHeight;
};

// The window's life runs from create to destroy, with scale, size and parent set in between and
// before show. Sizes are physical pixels on Win32 and X11, and logical ones on Cocoa.
struct ClapPluginGui {
    bool (*isApiSupported)(const ClapPlugin* plugin, const char* api, bool isFloating);
    bool (*getPreferredApi)(const ClapPlugin* plugin, const char** api, bool* isFloating);
    bool (*create)(const ClapPlugin* plugin, const char* api, bool isFloating);
    void (*destroy)(const ClapPlugin* plugin);
    bool (*setScale)(const ClapPlugin* plugin, double scale);
    bool (*getSize)(const ClapPlugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*canResize)(const ClapPlugin* plugin);
    bool (*getResizeHints)(const ClapPlugin* plugin, ClapGuiResizeHints* hints);
    // Changes the proposed size in place to one that the plug-in can use; setSize then applies it.
    bool (*adjustSize)(const ClapPlugin* plugin, std::uint32_t* width, std::uint32_t* height);
    bool (*setSize)(const ClapPlugin* plugin, std::uint32_t width, std::uint32_t height);
    bool (*setParent)(const ClapPlugin* plugin, const ClapWindow* window);
    bool (*setTransient)(const ClapPlugin* plugin, const ClapWindow* window);
    void (*suggestTitle)(const ClapPlugin* plugin, const char* title);
    bool (*show)(const ClapPlugin* plugin);
    bool (*hide)(const ClapPlugin* plugin);
};

struct ClapHostGui {
    void (*resizeHintsChanged)(const ClapHost* host);
    bool (*requestResize)(const ClapHost* host, std::uint32_t width, std::uint32_t height);
    bool (*requestShow)(const ClapHost* host);
    bool (*requestHide)(const ClapHost* host);
    // When wasDestroyed is true, the host must still call the plug-in's destroy to confirm it.
    void (*closed)(const ClapHost* host, bool wasDestroyed);
};

struct ClapPluginPresetLoad {
    bool (*fromLocation)(const ClapPlugin* plugin, std::uint32_t locationKind, const char* location,
                         const char* loadKey);
};

// The host's side of preset loading: told when a load it asked for failed.
struct ClapHostPresetLoad {
    void (*onError)(const ClapHost* host, std::uint32_t locationKind, const char* location,
                    const char* loadKey, std::int32_t osError, const char* message);
    void (*loaded)(const ClapHost* host, std::uint32_t locationKind, const char* location,
                   const char* loadKey);
};

// A host may leave this extension out, so its absence says nothing about the current thread.
struct ClapHostThreadCheck {
    bool (*isMainThread)(const ClapHost* host);
    bool (*isAudioThread)(const ClapHost* host);
};

struct ClapHostLog {
    void (*log)(const ClapHost* host, std::int32_t severity, const char* message);
};

}  // extern "C"

// Identifiers of the factory, the extensions, the port type and window APIs.
namespace clap_id {
// Hosts compare these strings byte for byte, so a changed character makes the extension look
// absent.
inline constexpr const char* kPluginFactory = "clap.plugin-factory";
inline constexpr const char* kAudioPorts = "clap.audio-ports";
inline constexpr const char* kNotePorts = "clap.note-ports";
inline constexpr const char* kParams = "clap.params";
inline constexpr const char* kState = "clap.state";
inline constexpr const char* kLatency = "clap.latency";
inline constexpr const char* kTimerSupport = "clap.timer-support";
inline constexpr const char* kPosixFdSupport = "clap.posix-fd-support";
inline constexpr const char* kGui = "clap.gui";
inline constexpr const char* kPresetLoad = "clap.preset-load/2";
// The id from before the extension left draft status, still asked for by older hosts.
inline constexpr const char* kPresetLoadDraft = "clap.preset-load.draft/2";
inline constexpr const char* kThreadCheck = "clap.thread-check";
inline constexpr const char* kLog = "clap.log";
inline constexpr const char* kPortStereo = "stereo";
inline constexpr const char* kWindowX11 = "x11";
inline constexpr const char* kWindowWin32 = "win32";
inline constexpr const char* kWindowCocoa = "cocoa";
}  // namespace clap_id

}  // namespace orvane::plugin
