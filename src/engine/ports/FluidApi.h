/*
 * One macro list of function names produces both the table's members here and their lookups in
 * FluidApi.cpp, so the two cannot drift apart. fluidsynth.h supplies the types and declarations,
 * while a call through a pointer in the table needs no link-time reference to the library.
 * loadFluid() comes first: it opens the file, fills a table and makes it the current one, which
 * fluid() then returns to whichever thread asks. setFluidLibraryForTesting() only records a file
 * name for the next loadFluid(); until that load succeeds, fluid() keeps returning the table
 * already in use.
 */
#pragma once

// FluidSynth, loaded when the built-in synthesizer first starts (dlopen), so that a program that never plays
// through it, and every program's start-up, does not load it and the many libraries it needs.
// The functions the engine calls are resolved into one table; fluid() is valid once loadFluid() succeeded.

#include <fluidsynth.h>

#include <string>

namespace tq {

// X is a macro of one argument, applied once to each name with no separator between, so it must
// bring its own semicolons. Adding a function takes one new line here, which needs a trailing
// backslash unless it is the last. A // comment between the names would swallow the rest of the
// list, because the backslashes join the lines before comments are removed. Each name must be a
// function declared in fluidsynth.h and exported by the library: a single one that the library
// lacks makes loadFluid() fail as a whole, so a new entry can raise the oldest library release
// that still loads.
#define TQ_FLUID_FUNCTIONS(X)                                                                                          \
    X(new_fluid_settings)                                                                                              \
    X(delete_fluid_settings)                                                                                           \
    X(fluid_settings_setint)                                                                                           \
    X(fluid_settings_setnum)                                                                                           \
    X(fluid_settings_getnum)                                                                                           \
    X(fluid_settings_getint)                                                                                           \
    X(fluid_set_log_function)                                                                                          \
    X(new_fluid_synth)                                                                                                 \
    X(delete_fluid_synth)                                                                                              \
    X(fluid_synth_sfload)                                                                                              \
    X(new_fluid_audio_driver2)                                                                                         \
    X(delete_fluid_audio_driver)                                                                                       \
    X(fluid_synth_noteon)                                                                                              \
    X(fluid_synth_noteoff)                                                                                             \
    X(fluid_synth_key_pressure)                                                                                        \
    X(fluid_synth_cc)                                                                                                  \
    X(fluid_synth_program_change)                                                                                      \
    X(fluid_synth_channel_pressure)                                                                                    \
    X(fluid_synth_pitch_bend)                                                                                          \
    X(fluid_synth_sysex)                                                                                               \
    X(fluid_synth_get_program)                                                                                         \
    X(fluid_synth_program_select)                                                                                      \
    X(fluid_synth_set_channel_type)                                                                                    \
    X(fluid_synth_get_sfont_by_id)                                                                                     \
    X(fluid_sfont_get_preset)                                                                                          \
    X(fluid_synth_pin_preset)                                                                                          \
    X(fluid_synth_unpin_preset)                                                                                        \
    X(fluid_synth_get_active_voice_count)                                                                              \
    X(fluid_synth_write_float)                                                                                         \
    X(fluid_synth_process)                                                                                             \
    X(fluid_synth_get_cc)                                                                                              \
    X(fluid_synth_get_gen)                                                                                             \
    X(fluid_synth_get_gain)                                                                                            \
    X(fluid_synth_get_polyphony)                                                                                       \
    X(fluid_synth_get_voicelist)                                                                                       \
    X(fluid_synth_add_sfont)                                                                                           \
    X(new_fluid_sfont)                                                                                                 \
    X(delete_fluid_sfont)                                                                                              \
    X(new_fluid_preset)                                                                                                \
    X(delete_fluid_preset)                                                                                             \
    X(fluid_preset_get_data)                                                                                           \
    X(fluid_preset_set_data)                                                                                           \
    X(fluid_sfont_get_data)                                                                                            \
    X(fluid_sfont_set_data)                                                                                            \
    X(fluid_voice_get_id)                                                                                              \
    X(fluid_voice_get_channel)                                                                                         \
    X(fluid_voice_get_actual_velocity)                                                                                 \
    X(fluid_voice_get_key)                                                                                             \
    X(fluid_voice_get_actual_key)                                                                                      \
    X(fluid_voice_get_velocity)                                                                                        \
    X(fluid_synth_get_pitch_wheel_sens)                                                                                \
    X(fluid_synth_get_channel_preset)                                                                                  \
    X(fluid_preset_get_banknum)                                                                                        \
    X(fluid_preset_get_num)                                                                                            \
    X(fluid_preset_get_sfont)                                                                                          \
    X(fluid_sfont_get_id)                                                                                              \
    X(fluid_voice_is_on)                                                                                               \
    X(fluid_voice_is_sustained)                                                                                        \
    X(fluid_voice_is_sostenuto)                                                                                        \
    X(fluid_voice_gen_get)                                                                                             \
    X(fluid_voice_gen_set)                                                                                             \
    X(fluid_voice_update_param)

// Each pointer bears the function's own name, so a call reads fluid().fluid_synth_noteon(...) with
// the arguments that fluidsynth.h declares. The struct is a plain value: loadFluid() fills a local
// one and copies it into its list only when every lookup has succeeded, so a partly filled table
// is not published. It holds addresses but not the library handle; they stay usable because the
// handle of a successful load is not closed. When a second file is loaded it gets a table of its
// own, and a reference taken earlier still leads to the first library.
struct FluidApi
{
// For fluid_synth_noteon this gives decltype(&::fluid_synth_noteon) fluid_synth_noteon = nullptr;
// so the member's type follows the header's declaration at each compile. The :: names the global
// function, which the member of the same name would otherwise hide or conflict with inside the
// struct. The operand of decltype is not evaluated, so taking the address there does not make the
// linker look for the library. A lookup that fails also leaves a null pointer, which
// resolveFluid() tests right after each assignment.
#define TQ_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    // Declares the members in the order of the list. The helper macro is undefined right
    // afterwards so that it does not reach the files that include this header, while
    // TQ_FLUID_FUNCTIONS stays defined because FluidApi.cpp expands it again with a macro of its
    // own.
    TQ_FLUID_FUNCTIONS(TQ_FLUID_MEMBER)
#undef TQ_FLUID_MEMBER
};

// The library loadFluid() opens.
constexpr const char* kFluidLibrary = "libfluidsynth.so.3";

// Any thread. Loads the library and resolves the table (once; later calls return the table at once). Nullptr,
// with the reason in `error`, when it cannot; a later call tries again.
const FluidApi* loadFluid(std::string& error);
// The table; only after loadFluid() succeeded.
const FluidApi& fluid();

// Tests: the file loadFluid() opens until the next call (empty: kFluidLibrary). Another name than the one loaded
// loads afresh.
void setFluidLibraryForTesting(const std::string& file);

} // namespace tq
