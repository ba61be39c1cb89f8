/* The studio's flat C interface to the audio engine, the module packs, the
 * module catalogue and the plug-in GUI renderer.
 *
 * Conventions:
 * - Texts passed in are NUL-terminated UTF-8. Texts returned are copies made
 *   with malloc that the caller releases with ov_string_free; a null result
 *   means no error, or nothing to return. ov_pack_abi alone returns static text.
 * - Handles are opaque; ov_engine_destroy accepts null. Other handle and text
 *   arguments must not be null unless a function says so.
 * - No C++ exception leaves these functions: failures come back as text (or as
 *   the "not found" value of a lookup).
 *
 * Threads: ov_engine_process_sc runs on the audio thread and never blocks or
 * allocates; ov_engine_set_param, ov_engine_param, ov_engine_read_meter and
 * ov_engine_send_event may be called from any thread; the other ov_engine_
 * functions are control-side calls, made from one thread at a time. One GUI
 * handle is used from one thread at a time; the renderer serialises all GUIs
 * on its own process-wide lock.
 */
#ifndef ORVANE_CABI_H
#define ORVANE_CABI_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One engine with its own project, parameters, meters and event queue. */
typedef struct ov_engine ov_engine;

/* Event kinds of ov_event.kind; other values are clamped into this range. */
enum {
    OV_EVENT_NOTE_ON = 0,
    OV_EVENT_NOTE_OFF = 1,
    OV_EVENT_PITCH_BEND = 2,
    OV_EVENT_MOD_WHEEL = 3,
    OV_EVENT_SUSTAIN = 4,
    OV_EVENT_ALL_NOTES_OFF = 5
};

/* Most events that one ov_engine_process_sc call passes on; the rest are ignored. */
#define OV_MAX_BLOCK_EVENTS 256

/* One note event of a processed block: 16 bytes, native byte order. */
typedef struct ov_event {
    int32_t kind;   /* OV_EVENT_*; below 0 counts as 0, above 5 as 5 */
    int32_t offset; /* sample offset inside the block */
    int32_t key;    /* note number of note events */
    float value;    /* velocity, bend, wheel or pedal position */
} ov_event;

/* ---- Engine ---------------------------------------------------------------- */

/* A new engine: no project, tempo 120, transport stopped, every parameter 0.
 * Null only when memory is exhausted. */
ov_engine* ov_engine_create(void);
/* Destroys the engine; null is ignored. */
void ov_engine_destroy(ov_engine* engine);

/* Parses the project text (strict JSON) and installs it; the base folder (null
 * means "") is where the project's files are looked up. Returns null on success,
 * else the error: "project.json is not valid JSON: " and the reader's message,
 * or the project's own "$..." path message. On error the engine keeps the
 * project it had. A parameter whose id the previous project had keeps its
 * value (clamped into its range) unless its range or start value changed: it
 * then starts at its new start value. */
char* ov_engine_load(ov_engine* engine, const char* project_json, const char* base_folder);
/* Prepares the engine for this output sample rate (again after a change). */
void ov_engine_prepare(ov_engine* engine, double sample_rate);

/* Processes one block. Channel arrays may hold null entries; the first
 * OV_MAX_BLOCK_EVENTS events are passed on, none when the count is 0 or less.
 * Outputs silence before any project is loaded. */
void ov_engine_process_sc(ov_engine* engine, const float* const* inputs, int input_count,
                          const float* const* sidechain, int sidechain_count, float* const* outputs,
                          int output_count, int frames, const ov_event* events, int event_count);

/* True when the loaded project has a sidechain input node / an instrument node. */
bool ov_engine_has_sidechain(ov_engine* engine);
bool ov_engine_is_instrument(ov_engine* engine);

/* Transport for the next block: playing is any non-zero value. */
void ov_engine_set_transport(ov_engine* engine, int playing, double beats);
/* Tempo in beats per minute; kept unless 1 < bpm < 1000. */
void ov_engine_set_tempo(ov_engine* engine, double bpm);
/* Queues one event for the start of the next block (offset 0); dropped when the
 * engine's queue is full. */
void ov_engine_send_event(ov_engine* engine, int kind, int key, float value);

/* Index of the parameter with that id in the loaded project, or -1. */
int ov_engine_param_index(ov_engine* engine, const char* id);
/* Stores a parameter value as given (no clamping); indexes outside 0..511 are ignored. */
void ov_engine_set_param(ov_engine* engine, int index, double value);
/* Stores the start value of the loaded project's parameter `index`, or of
 * every parameter for -1; other indexes are ignored. A load keeps the value of
 * a parameter whose id the previous project had: this starts it afresh. */
void ov_engine_reset_param(ov_engine* engine, int index);
/* The stored value; 0 for an index outside 0..511. */
double ov_engine_param(ov_engine* engine, int index);
/* Latency of the current graph, in samples. */
int ov_engine_latency(ov_engine* engine);

/* Queues a live change of one node setting (clamped into its range); false when
 * the node or setting is unknown, the setting is structural or the queue is full. */
bool ov_engine_set_node_param(ov_engine* engine, const char* node_id, const char* setting,
                              double value);

/* Slot (0..255) of a meter of the current graph, or -1. */
int ov_engine_meter_slot(ov_engine* engine, const char* name);
/* Value of a meter slot; 0 for a negative slot. Peak meters are reset by reading. */
float ov_engine_read_meter(ov_engine* engine, int slot);

/* Frees the graphs that the audio thread has retired (control side). */
void ov_engine_collect_garbage(ov_engine* engine);

/* ---- Texts, packs and the catalogue ----------------------------------------- */

/* Releases a text returned by this interface; null is allowed. */
void ov_string_free(char* text);

/* Loads a module pack library (null path means ""). Null on success, also when a
 * pack of that name is already loaded; else the loader's message. */
char* ov_load_pack(const char* path);
/* The engine's 16-character pack ABI tag: static text, never freed. */
const char* ov_pack_abi(void);
/* Checks custom DSP source (null means "") through the "dsp" service of a loaded
 * pack: "unavailable" without such a pack; null when the service has nothing to
 * report; else its message. */
char* ov_dsp_check(const char* source);

/* Reads an audio file (UTF-8 path; null means "") with the engine's own reader,
 * as a sample zone, wavetable or impulse response of a project is read. Null
 * when the engine can read it; else the reader's message, which begins with the
 * path. */
char* ov_audio_file_check(const char* path);

/* Every module type of the engine's registry as compact JSON (keys ascending,
 * 32-bit floats widened to doubles). Null only when memory is exhausted. */
char* ov_modules_json(void);

/* ---- GUI ------------------------------------------------------------------- */

/* The plug-in's GUI drawn off-screen for one engine, whose parameters, meters
 * and presets it shows. It refers to the engine without owning it and must be
 * destroyed before it. */
typedef struct ov_gui ov_gui;

/* Mouse event kinds of ov_gui_mouse; other kinds are ignored. */
enum {
    OV_MOUSE_DOWN = 0,
    OV_MOUSE_DRAG = 1,
    OV_MOUSE_UP = 2,
    OV_MOUSE_MOVE = 3,
    OV_MOUSE_WHEEL = 4
};

/* Modifier bits of ov_gui_mouse; higher bits are ignored. */
enum { OV_MOD_SHIFT = 1, OV_MOD_OPTION = 2, OV_MOD_COMMAND = 4 };

/* A GUI on `engine` with no layout and no presets, drawing straight-alpha RGBA
 * bytes. Null when the renderer cannot start. */
ov_gui* ov_gui_create(ov_engine* engine);
/* Destroys the GUI; null is ignored. */
void ov_gui_destroy(ov_gui* gui);

/* Reads the project text (strict JSON; base folder null means "") and loads
 * its GUI layout and presets; a preset selected before stays selected when a
 * preset of the same name exists (the last of that name). The engine is not
 * touched. Returns null, or the error: "project.json is not valid JSON: " and
 * the reader's message, or the project's or layout's "$..." path message. */
char* ov_gui_load(ov_gui* gui, const char* project_json, const char* base_folder);
/* Lets the next loads read font files named by an absolute path inside
 * `folder` (a cache of the designer's own); null or "" allows none. Every
 * other file must lie inside the base folder. */
void ov_gui_allow_font_folder(ov_gui* gui, const char* folder);
/* The design size of the loaded layout. */
void ov_gui_design_size(ov_gui* gui, float* width, float* height);
/* Advances animations and bindings by `seconds`; true when a redraw is pending. */
bool ov_gui_tick(ov_gui* gui, double seconds);
/* Draws the GUI scaled to width x height pixels: rows top to bottom without
 * padding, each pixel the bytes red, green, blue, alpha (not premultiplied).
 * The buffer belongs to the GUI and stays valid until the next render or
 * ov_gui_destroy. Null for a side of 0 or less, or one the renderer refuses. */
const uint8_t* ov_gui_render(ov_gui* gui, int width, int height);
/* Where the last ov_gui_render that answered pixels changed them since the
 * render before: up to `capacity` boxes written to `boxes` as x, y, width,
 * height (4 ints each, in pixels; boxes may overlap); answers how many there
 * are, which may exceed `capacity`. One box of the whole frame when that
 * render drew everything (a new size, a failed draw before); 0 when it drew
 * nothing. -1 when unknown: take the whole frame. */
int ov_gui_changed_areas(ov_gui* gui, int32_t* boxes, int capacity);

/* One mouse event in design coordinates: kind OV_MOUSE_*, modifiers OV_MOD_*
 * bits, the click count of a press, and the wheel movement. */
void ov_gui_mouse(ov_gui* gui, int kind, int modifiers, int clicks, float x, float y,
                  float wheel_delta);
/* Cursor at a point: 0 arrow, 1 pointing hand, 2 resize up-down, 3 resize
 * left-right, 4 crosshair. */
int ov_gui_cursor(ov_gui* gui, float x, float y);
/* The request the last mouse events raised and nobody took yet (a preset menu,
 * a preset save or a choice menu, as compact JSON); null when none. Taking it
 * leaves none. */
char* ov_gui_take_request(ov_gui* gui);
/* Applies preset `index` to every parameter of the engine and selects it; an
 * index outside the preset list does nothing. */
void ov_gui_preset_load(ov_gui* gui, int index);

/* Every layer of the loaded layout as a compact JSON array of
 * {"path", "quad": 8 numbers, "visible"}; "[]" without a layout. */
char* ov_gui_layer_boxes(ov_gui* gui);
/* Moves the layer with that JSON path to (x, y); false when there is none. */
bool ov_gui_move_layer(ov_gui* gui, const char* path, float x, float y);

/* Pixel size of a picture file; true when it could be read and both sides are
 * above 0 (the outputs mean nothing otherwise). */
bool ov_gui_image_size(const char* path, float* width, float* height);
/* The layout of one control cell of `cell_width` for the parameter `param_id`
 * of the project text, and the generated default layout of the project, as
 * compact JSON; null for an unknown parameter and for every error. */
char* ov_gui_control_cell(const char* project_json, const char* base_folder, const char* param_id,
                          float cell_width);
char* ov_gui_default_layout(const char* project_json, const char* base_folder);

#ifdef __cplusplus
} /* extern "C" */

namespace orvane {
class Engine;
}

/* The engine behind a handle, under its own class type, for C++ code linked
 * with the interface (the GUI half). Not a C function. */
orvane::Engine* ov_engine_cpp(ov_engine* engine);
#endif

#endif /* ORVANE_CABI_H */
