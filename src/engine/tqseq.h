#ifndef TQSEQ_H
#define TQSEQ_H

/*
 * tqseq: the sequencing engine's C interface.
 *
 * Conventions for every function:
 * - Numbers are int32_t; "out" arguments are addresses of int32_t the engine writes. Booleans are 0/1;
 *   results the program tests for "exactly 1" (IsPlaying, SmfIsDirty, GetChannelMute, ...) are 0 or 1.
 * - Every function returns int32_t; 0 where no result is defined.
 * - Texts in are zero-terminated byte strings. Texts out go into the caller's buffer; the size the caller
 *   provides is given next to each buffer ("[512]") and the engine writes at most size - 1 bytes and a NUL,
 *   cut at a UTF-8 boundary where possible. Event texts are opaque bytes: the engine never re-encodes them.
 * - Sequence ids: 0 the song, 11..49 live recordings, 94 a style track being edited, 95 the compiled song
 *   sheet, 96 loops, 98 import buffer, 99 spare, 100 + s the events of style s. Any id is accepted.
 * - Event ids are handles >= 100, stable while the event lives and never reused within a session; a value
 *   below 100 means "none". Calls that take an event id by reference write -1 there for an unknown id.
 * - Bars and beats count from 1. Ticks are per sequence; the division is the 4th value of SmfGetTimesig.
 * - Position texts are "bar:beat:tick" formatted "%d:%02d:%04d" (e.g. "12:03:0240").
 * - Enumerations by index run from 0 upward and end when the engine writes a negative index.
 * - Threads: the program calls from its UI thread. Log lines are handed to the log callback only on the
 *   caller's thread, inside a call; lines raised on the engine's own threads wait for the next call.
 */

#include <stdint.h>

#if defined(_WIN32)
#define TQSEQ_API __declspec(dllexport)
#elif defined(__GNUC__) || defined(__clang__)
#define TQSEQ_API __attribute__((visibility("default")))
#else
#define TQSEQ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Engine lifecycle, current view, messages, log ------------------------------------------------ */

/* Log callback: level 0 is shown to the user in a message box, 1, 2 and negative levels go to the log
   file, 3 and above are ignored by the program. */
typedef void (*TqLogCallback)(int32_t level, const char* text);

/* Registers the log callback (NULL: no logging) and hands it the lines queued so far. Lines the engine's own
   threads log are queued and handed on at the program's next call. */
TQSEQ_API int32_t StartLog(TqLogCallback callback);
/* Prepares the engine for the edition 1..4; called once before any sequence call. */
TQSEQ_API int32_t ObjectsInit(int32_t productCode);
/* Releases everything the engine holds; no call follows. */
TQSEQ_API int32_t ObjectsClose(void);
/* Stores the code of the current view (1 sequencer ... 11 song player); any value is accepted. */
TQSEQ_API int32_t SetWindow(int32_t windowCode);
/* buf [512]: the oldest pending message, "" when none; a fetched message is no longer pending. */
TQSEQ_API int32_t GetTqSeqMessage(char* buf);
/* 1 suspends the handling of incoming MIDI, 0 resumes it. */
TQSEQ_API int32_t SetBlockMidiIn(int32_t block);
/* The live doorbell: called when something waits to be fetched with LiveGetActions or GetTqSeqMessage (MIDI
   input for the live functions, a change of the live accompaniment or its dashboard, a message). It may be
   called from any thread, inside an engine call too, so it only passes the news on. NULL: none. */
typedef void (*TqNotifyCallback)(void);
TQSEQ_API int32_t SetLiveNotify(TqNotifyCallback callback);
/* The play doorbell: called on the program's thread, inside the engine call that did it, when a play starts or
   stops or the contents of a sequence change (an edit, a new tempo): a play may then move otherwise than the
   waits GetSeqPlayWait told. NULL: none. */
TQSEQ_API int32_t SetPlayNotify(TqNotifyCallback callback);
/* Has the memory the program freed (a window closed) given back to the system a short while from now, on the
   engine's own thread, not the caller's: the C library keeps freed memory inside its heap otherwise. */
TQSEQ_API int32_t GiveBackFreedMemory(void);
/* The log doorbell: called on an engine thread when it has queued a log line and no other was waiting, so that
   the program makes a call soon (any call hands the waiting lines on) and the line is logged when it happened. It
   may be called from any thread, so it only passes the news on. NULL: none. */
TQSEQ_API int32_t SetLogNotify(TqNotifyCallback callback);

/* ---- Sequences -------------------------------------------------------------------------------------- */

/* Makes the sequence exist and empty: 4/4, 480 ticks per quarter, 120 bpm, not dirty, no undo history. */
TQSEQ_API int32_t SmfInit(int32_t seqId);
/* Loads a Standard MIDI File (format 0, 1; 2 read as 1) from memory into the sequence; not dirty after.
   On a file that cannot be read the result is -1, a message is queued and the sequence is left as it was.
   A file cut short (a track that the end of the data cuts, tracks the header announces missing) loads with
   what it holds, and a message telling where it was cut and what was kept is queued. */
TQSEQ_API int32_t SmfLoad(int32_t seqId, const void* bytes, int32_t size);
/* Encodes the sequence as a Standard MIDI File and keeps it ready; returns its size in bytes (negative on
   failure). Format 0 or 1 and the track layout follow the MIDI file preferences; chords are written as XF
   chord events or as markers; the engine's own kinds as sequencer-specific meta events. fileName is not used. */
TQSEQ_API int32_t SmfSavePrepare(int32_t seqId, const char* fileName);
/* Copies the bytes prepared by SmfSavePrepare (buf holds exactly that size) and clears the dirty mark;
   -1 when nothing was prepared. */
TQSEQ_API int32_t SmfSaveGetBuffer(int32_t seqId, void* buf);
/* 1 when the sequence has unsaved changes, else 0. */
TQSEQ_API int32_t SmfIsDirty(int32_t seqId);
/* Marks the sequence as changed. */
TQSEQ_API int32_t SmfSetDirty(int32_t seqId);
/* A number that changes with every change of the sequence's contents (an edit, an undo, a load, a new song)
   and that no other state of any sequence had; 0 for a sequence that does not exist. */
TQSEQ_API int64_t SmfGetChangeStamp(int32_t seqId);
/* *eventId: the index-th (from 0) multi-voice event whose stored voice name names no engine voice,
   negative when none is left. */
TQSEQ_API int32_t SmfGetUndefinedVoice(int32_t seqId, int32_t index, int32_t* eventId);
/* buf [80]: the sequence's name (live recordings), "" for an id without one. */
TQSEQ_API int32_t GetSeqName(int32_t seqId, char* buf);

/* ---- Events ----------------------------------------------------------------------------------------- */

/* Status codes: 128..239 channel messages (status with channel; notes carry a length), 1 text, 2 copyright,
   5 lyric, 6 marker, 81 tempo, 88 time signature, other meta types by number, -1 system exclusive (hex text),
   -2 chord (root, type, bass), -3 style path, -4 style part name, -5 multi voice, -6, -7 melody,
   -8 highlight (offset, length), -9 song-sheet command, -10, -11 note generator. */

/* The id of the event after eventId in time order (0: the first); 0 when there is none or the id is
   unknown. Equal ticks keep their insertion order. */
TQSEQ_API int32_t SmfGetNextEventId(int32_t seqId, int32_t eventId);
/* Like SmfGetNextEventId, and writes the next event's tick, status and three data values; *eventId
   becomes 0 after the last event. */
TQSEQ_API int32_t SmfGetNextEvent(int32_t seqId, int32_t* eventId, int32_t* tick, int32_t* status, int32_t* data1,
                                  int32_t* data2, int32_t* data3);
/* The id of the first event after eventId (0: from the first) in time order whose status code is status, in one
   engine call; 0 when there is none or eventId is unknown. */
TQSEQ_API int32_t SmfFindNextEvent(int32_t seqId, int32_t eventId, int32_t status);
/* The chase of the channels at a tick, in one pass over the sequence in time order. out [144]: for channel c
   (0..15) nine values from out[9 * c]: the count of its channel events other than note-offs (a note-on of
   velocity 0 is a note-off) with countFrom <= tick < countTo, then the ids of its last program change and of its
   last controllers 0, 32, 1, 7, 10, 91 and 93 with tick <= atTick (0: none). countMap and stateMap (16 entries
   each; NULL: the event's own channel) give the channel an event counts for and is chased for, outside 0..15
   none. Returns the id of the last event before atTick, else of the first event; 0 for an empty sequence. */
TQSEQ_API int32_t SmfChaseChannels(int32_t seqId, int32_t atTick, int32_t countFrom, int32_t countTo,
                                   const int32_t* countMap, const int32_t* stateMap, int32_t* out);
/* The text kinds of events after afterId (0: from the first) in time order: text (1), lyric (5), marker (6) and
   chord (-2), in one walk of the song. Writes at most maxEvents of them into ids, ticks and statuses, and their
   first values (as SmfGetEventValue1 gives them, up to a NUL byte in the text) one after another into
   text[textSize], each ended by a NUL; stops before a value that would not fit (textSize holds one value of
   1024 bytes at least). Returns the number written; *lastId becomes the id of the last event looked at (the next
   call's afterId), 0 when the song has no event left (or afterId is unknown). */
TQSEQ_API int32_t SmfGetTextEvents(int32_t seqId, int32_t afterId, int32_t maxEvents, int32_t* ids, int32_t* ticks,
                                   int32_t* statuses, char* text, int32_t textSize, int32_t* lastId);
/* The event's status code (with the channel for channel messages); 0 for an unknown id. */
TQSEQ_API int32_t SmfGetEventStatus(int32_t seqId, int32_t eventId);
/* The event's tick; 0 for an unknown id. */
TQSEQ_API int32_t SmfGetEventTicks(int32_t seqId, int32_t eventId);
/* buf [1024]: the event's first value as text: note number, controller or program number, pitch-wheel
   bend -8192..8191, the text of text kinds, hex bytes of system exclusive (and of the payload of other meta
   events), tempo in beats per minute, time signature "3/4", chord name ("" for no chord), style path, part
   name, voice number. *eventId = -1 for an unknown id. */
TQSEQ_API int32_t SmfGetEventValue1(int32_t seqId, int32_t* eventId, char* buf);
/* buf [512]: the event's second value as text (a note's velocity, a controller's value). */
TQSEQ_API int32_t SmfGetEventValue2(int32_t seqId, int32_t eventId, char* buf);
/* buf [1024]: the event's stored text bytes. */
TQSEQ_API int32_t SmfGetEventString(int32_t seqId, int32_t eventId, char* buf);
/* The event's three data values; *eventId = -1 for an unknown id (outputs then left untouched).
   Notes (pitch, velocity), controllers (number, value), programs (program), pitch wheel (bend), tempo
   (microseconds per quarter note), time signature (numerator, denominator, clocks per click), chord (root,
   type, bass), multi voice (voice), highlight (offset, length). */
TQSEQ_API int32_t SmfGetEventDB(int32_t seqId, int32_t* eventId, int32_t* data1, int32_t* data2, int32_t* data3);
/* buf [512]: the event's start as a position text. */
TQSEQ_API int32_t SmfGetEventTimeA(int32_t seqId, int32_t eventId, char* buf);
/* buf [512]: a note's length as "bars:beats:ticks" (e.g. a quarter in 4/4 at 480: "0:01:0000"). */
TQSEQ_API int32_t SmfGetEventNoteLengthA(int32_t seqId, int32_t eventId, char* buf);
/* For a program change: its program and the bank select MSB and LSB in force (the last controller 0 / 32
   of the channel at or before it), negative when none. */
TQSEQ_API int32_t SmfGetPatchMsbLsb(int32_t seqId, int32_t eventId, int32_t* program, int32_t* msb, int32_t* lsb);
/* Adds an event; returns its id (>= 100) or -1 when refused (a message says why). The values are the
   data values of SmfGetEventDB; text kinds take the text, system exclusive its hex bytes. A chord with a
   text parses the text; a multi voice with a number as text takes it. A note gets a length of one quarter. */
TQSEQ_API int32_t SmfAddEventNoPointer(int32_t seqId, int32_t tick, int32_t status, int32_t value1, int32_t value2,
                                       int32_t value3, const char* text);
/* Inserts a default event of the event-list filter's kind (type row 0..10) on its channel (0 all: channel
   1) at the tick of atEventId (0 in an empty list); returns its id. */
TQSEQ_API int32_t SmfInsertEvent(int32_t seqId, int32_t atEventId, int32_t typeFilterRow, int32_t channelFilterRow,
                                 int32_t zero);
/* Deletes the event and writes -1 into *eventId; an unknown id is ignored. */
TQSEQ_API int32_t SmfDeleteEvent(int32_t seqId, int32_t* eventId);
/* Replaces the event's three data values; it keeps its place and id. */
TQSEQ_API int32_t SmfSetEventDB(int32_t seqId, int32_t eventId, int32_t data1, int32_t data2, int32_t data3);
/* Sets the first value from text: a chord name is parsed into root, type and bass; decimal numbers for
   notes, programs, controllers and multi voices; text kinds take the bytes as they are. */
TQSEQ_API int32_t SmfSetEventValue1(int32_t seqId, int32_t eventId, const char* text);
/* Sets the second value from decimal text (a note's velocity, a controller's value). */
TQSEQ_API int32_t SmfSetEventValue2(int32_t seqId, int32_t eventId, const char* text);
/* Moves the event to a "bar:beat:tick" position (any widths); the id stays. *eventId = -1 for an unknown id. */
TQSEQ_API int32_t SmfSetEventTicks(int32_t seqId, int32_t* eventId, const char* timeText);
/* Sets a channel message's channel from text "1".."16" (clamped). */
TQSEQ_API int32_t SmfSetEventChannel(int32_t seqId, int32_t eventId, const char* channelText);
/* Sets a note's length from "bars:beats:ticks" text. */
TQSEQ_API int32_t SmfSetEventLength(int32_t seqId, int32_t eventId, const char* lengthText);
/* Changes the event's kind (bare status, no channel) keeping its tick and id; channel 1..16 sets the channel
   of a channel kind, else the old one stays. The values become the new kind's defaults. */
TQSEQ_API int32_t SmfSetEventType(int32_t seqId, int32_t eventId, int32_t status, int32_t channel);
/* Sets a program change's program and its bank select MSB / LSB (controller 0 / 32 at the same tick and
   channel, created or updated; a negative value removes it). */
TQSEQ_API int32_t SmfSetPatchMsbLsb(int32_t seqId, int32_t eventId, int32_t program, int32_t msb, int32_t lsb);
/* text [512] in/out: steps the value shown in an event-list edit field by delta and writes the new text.
   field: 0 type, 1 time, 2 channel, 3 value 1, 4 value 2, 5 length; part (time and length): 1 bar, 2 beat,
   3 tick. The stored event is not changed. */
TQSEQ_API int32_t SmfEventValueScroll(int32_t seqId, int32_t eventId, int32_t field, int32_t part, int32_t delta,
                                      char* text);

/* ---- Time, tempo, bars ------------------------------------------------------------------------------ */

/* The sequence's initial tempo in whole beats per minute. */
TQSEQ_API int32_t SmfGetTempo(int32_t seqId);
/* Sets the initial tempo (bpm, 4..1000; else -1 and a message), also while playing. */
TQSEQ_API int32_t SmfSetTempo(int32_t seqId, int32_t bpm);
/* The time signature at the start (denominator as a note value) and the division (ticks per quarter). */
TQSEQ_API int32_t SmfGetTimesig(int32_t seqId, int32_t* numerator, int32_t* denominator, int32_t* ticksPerQuarter);
/* Sets the time signature of the whole sequence and its division: the signature at the start takes the
   values, later time-signature changes are removed, event ticks are rescaled to a new division. Rejects a
   numerator outside 1..32, a denominator other than 1, 2, 4, 8, 16, 32 and a division outside 1..9999 with
   a message (result -1). */
TQSEQ_API int32_t SmfSetTimesig(int32_t seqId, int32_t numerator, int32_t denominator, int32_t ticksPerQuarter);
/* buf [512]: the position text of the tick ("%d:%02d:%04d", bar and beat from 1). */
TQSEQ_API int32_t SmfGetTimeA(int32_t seqId, int32_t tick, char* buf);
/* The bar (from 1) holding the tick, following the time-signature changes (a change starts a new bar);
   0 for a negative tick. */
TQSEQ_API int32_t SmfTicksToBars(int32_t seqId, int32_t tick);
/* The absolute tick of a position; (b, 1, 0) is the first tick of bar b. A bar <= 0 counts as 1; bars past
   the end continue with the last time signature. */
TQSEQ_API int32_t SmfBarBeatTickToTicks(int32_t seqId, int32_t bar, int32_t beat, int32_t tick);
/* The bar of the end of the last event; 0 for an empty sequence. */
TQSEQ_API int32_t SmfGetLastBar(int32_t seqId);
/* The tick of the last event (a note counts to its end); 0 for an empty sequence. */
TQSEQ_API int32_t SmfGetLastTick(int32_t seqId);

/* ---- Bar-range edits (each makes one undo step) ---------------------------------------------------- */

/* Maps note velocities and/or controller values of the selected channels in the bars into newFirst..newLast.
   controllerType 0 all, k = controller k - 1. */
TQSEQ_API int32_t SmfEditAdjust(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16, int32_t notes,
                                int32_t controllers, int32_t controllerType, int32_t newFirst, int32_t newLast);
/* Moves the events of the bars to new channels: map16[i] = new channel 0..15 of channel i. */
TQSEQ_API int32_t SmfEditChannels(int32_t seqId, int32_t firstBar, int32_t lastBar, const uint8_t* map16);
/* Quantizes note starts; resolution 0 quarter, 1 quarter triplet, 2 eighth ... 7 32nd triplet. */
TQSEQ_API int32_t SmfEditQuantize(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                                  int32_t resolution);
/* Copies (mode 1) or cuts (mode 2) the selected channels and kinds of the bars to the clipboard of this
   sequence. kindSel16: notes, controllers, patches, wheel, lyrics, chords, styles, multi voices, system
   exclusive, tempo, aftertouch, text, markers, parts, time signatures, melody. controller 0 all, c + 1. */
TQSEQ_API int32_t SmfEditCopy(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                              const char* kindSel16, int32_t controller, int32_t mode);
/* Merges the clipboard taken from sourceSeqId (mode 1), or all of sequence 98 (mode 2), into the target at
   the start of bar; channel 1..16 forces that channel, 0 keeps them. */
TQSEQ_API int32_t SmfEditPaste(int32_t targetSeqId, int32_t sourceSeqId, int32_t bar, int32_t channel, int32_t mode);
/* mode 1 deletes bars bar1..bar2 (later ones close up), 2 inserts bar2 empty bars at bar1, 3 clears the
   bars, 4 cuts the clipboard of seqId from bar1 on for the next paste from it (the clipboard keeps them). */
TQSEQ_API int32_t SmfEditDelete(int32_t seqId, int32_t bar1, int32_t bar2, int32_t mode);
/* Randomizes the selected notes by the varieties 0..10 each. */
TQSEQ_API int32_t SmfEditHumanize(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                                  int32_t bassPatchVariety, int32_t pitchVariety, int32_t velocityVariety,
                                  int32_t noteStartVariety, int32_t noteLengthVariety);
/* Shifts events by ticks (signed); channel -1 all or 0..15; kind 0 channel events, 1 lyrics, 2 text.
   Returns the number of events stopped at tick 0 (a message says so). */
TQSEQ_API int32_t SmfEditSlide(int32_t seqId, int32_t firstBar, int32_t lastBar, int32_t channel, int32_t kind,
                               int32_t ticks);
/* Transposes the selected notes (and chord events when chords = 1) by -12..12 semitones; the drum channel 10
   keeps its notes. A note that would leave 0..127 stays; returns their number (a message says so). */
TQSEQ_API int32_t SmfEditTranspose(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                                   int32_t semitones, int32_t chords);
/* Uses trigger notes as bar starts: createBars rebuilds the tempo map, snap snaps snapChannel's notes. */
TQSEQ_API int32_t SmfEditProcessBarTriggers(int32_t seqId, int32_t triggerChannel, int32_t triggerNote,
                                            int32_t snapChannel, int32_t snapResolution, int32_t snap,
                                            int32_t createBars);

/* ---- Arranger bars ---------------------------------------------------------------------------------- */

/* For bar (from 1): *eventId the first event in or after the bar (< 100 past the song's end), the bar's style,
   part and multi-voice event ids (<= 0 none), chords [512] the chord names with "," for each beat passed. */
TQSEQ_API int32_t SmfGetArrangerBar(int32_t seqId, int32_t bar, int32_t* eventId, int32_t* styleEventId,
                                    int32_t* partEventId, int32_t* multiVoiceEventId, char* chords);
/* Applies an arranger edit to one bar: style change (-1 removed, 1 added, 0 otherwise; *styleEventId out is the
   bar's style event), part ("" unchanged), multi voice (-2 unchanged, -1 none), chords as typed. */
TQSEQ_API int32_t SmfSetArrangerBar(int32_t seqId, int32_t bar, int32_t styleChange, int32_t* styleEventId,
                                    const char* part, int32_t multiVoice, const char* chords);

/* ---- Undo and batch --------------------------------------------------------------------------------- */

/* buf [512]: the description of the step SmfUndo would take back, "" when there is none. */
TQSEQ_API int32_t SmfGetUndoDescription(int32_t seqId, char* buf);
/* Takes back the last recorded step of the sequence (for a style sequence, also the style's settings);
   nothing to undo does nothing. */
TQSEQ_API int32_t SmfUndo(int32_t seqId);
/* Bracket: the first call opens one undo step under the description, the second closes it; the edits in
   between undo together. A call with another description closes the open step and opens a new one. */
TQSEQ_API int32_t SmfBatchMut(int32_t seqId, const char* description);
/* Records an undo point of the sequence now, under the description, before a change. */
TQSEQ_API int32_t SmfSaveBatchMut(int32_t seqId, const char* description);
/* Records the style's present state (events and settings) as one undo step of sequence styleId + 100. */
TQSEQ_API int32_t StyleSaveUndo(int32_t styleId, const char* description);
/* flag 1 opens a style undo step under the description, 0 closes it. */
TQSEQ_API int32_t StyleSaveUndoEdit(int32_t styleId, const char* description, int32_t flag);

/* ---- Playback and recording ------------------------------------------------------------------------- */

/* Starts playing and returns at once. fromBar 0 = the start, thruBar 0 = the end; loop repeats the range;
   recordInput 0 none, 1 record with input channels unchanged, 2..17 record on channel 1..16. Recording with
   thruBar 0 plays on past the last event until StopPlaying. The metronome clicks every beat on channel 10
   (high wood block on the bar's first beat, low wood block on the others). A play in progress is stopped first
   and a take not kept is discarded. */
TQSEQ_API int32_t SmfPlay(int32_t seqId, int32_t fromBar, int32_t thruBar, int32_t loop, int32_t recordInput,
                          int32_t metronome, int32_t halfSpeed);
/* 1 while the engine plays (sequence, live accompaniment), else 0; cheap, never blocks. */
TQSEQ_API int32_t IsPlaying(void);
/* Stops playback and recording: note-offs for the sounding notes, then sustain off and all-notes-off on the
   channels played; 1 when the last play recorded events not yet kept, else 0. */
TQSEQ_API int32_t StopPlaying(void);
/* The play position in thousandths of a tick from the start of the sequence; cheap, never blocks. */
TQSEQ_API int32_t GetSeqPlayTime(void);
/* Milliseconds until the play position reaches tick, rounded up: at the tempo playing now and then at each tempo
   change of the sequence before tick; a tick past the end of the range played counts as that end (where the play
   ends or its loop starts again). 0 once it is reached, -1 while the position stands still. A tempo the program
   sets while the wait runs is not foreseen. Cheap, never blocks. */
TQSEQ_API int32_t GetSeqPlayWait(int32_t tick);
/* Merges the events recorded during the last play into the sequence (one undo step). */
TQSEQ_API int32_t SmfKeepRecording(int32_t seqId);
/* Mutes (1) or sounds (0) channel 0..15 for current and later playback; persists. A muted channel plays no
   notes (its sounding notes end at once); its other messages still go out. The metronome is never muted. */
TQSEQ_API int32_t SetChannelMute(int32_t channel, int32_t mute);
/* 1 when channel 0..15 is muted, else 0. */
TQSEQ_API int32_t GetChannelMute(int32_t channel);
/* Sends the current style's control data to the outputs at once: the bank, program and controller events of its
   control area, each on its track's control-area destination channel. In the live window (SetWindow 4) the live
   style is sent when one is loaded. 0, or -1 when there is no such style. */
TQSEQ_API int32_t SendControlData(void);
/* The engine's clock in milliseconds (only differences are meaningful). */
TQSEQ_API int32_t ClockGetTimeX(void);

/* ---- Styles ----------------------------------------------------------------------------------------- */

/* Loads a style file from memory. *styleId in: >= 0 that slot, -1 the lowest free slot 10..50 bound to
   (seqId, eventId), -2 the live slot, 99 import; out: the slot used, negative when not loaded (message). */
TQSEQ_API int32_t StyleLoad(int32_t* styleId, const void* bytes, int32_t seqId, int32_t eventId, const char* path,
                            int32_t size);
/* Empties the style slot. */
TQSEQ_API int32_t StyleClear(int32_t styleId);
/* Encodes the style file and keeps it ready; returns its size in bytes. */
TQSEQ_API int32_t StyleSavePrepare(int32_t styleId, const char* fileName);
/* Copies the bytes prepared by StyleSavePrepare and clears the dirty mark of styleId + 100. */
TQSEQ_API int32_t StyleSaveGetBuffer(int32_t styleId, void* buf);
/* The settings of track 0..15 of part (0 control area, 1..n variations): destChan (-1 undefined, -2 default),
   name [32], note-mute bits [2], chord-mute bits [5], drum flag and the eight rule values. */
TQSEQ_API int32_t StyleGetTrack(int32_t styleId, int32_t part, int32_t track, int32_t* destChan, char* name,
                                int32_t* opaque, uint8_t* noteMute, int32_t* drum, uint8_t* chordMute,
                                int32_t* chordNote, int32_t* chordType, int32_t* ntr, int32_t* ntt, int32_t* highKey,
                                int32_t* noteLowLimit, int32_t* noteHighLimit, int32_t* retriggerRule);
/* Stores the whole track's settings; a later StyleGetTrack returns them. */
TQSEQ_API int32_t StyleSetTrack(int32_t styleId, int32_t part, int32_t track, int32_t destChan, const char* name,
                                int32_t opaque, const uint8_t* noteMute, int32_t drum, const uint8_t* chordMute,
                                int32_t chordNote, int32_t chordType, int32_t ntr, int32_t ntt, int32_t highKey,
                                int32_t noteLowLimit, int32_t noteHighLimit, int32_t retriggerRule, int32_t flag);
/* Changes one setting (code) of a track, or clears (-1) / creates (-2) it, in the parts the scope names; code -3
   clears in each of those parts every track that plays on channel `value`. */
TQSEQ_API int32_t StyleTrackUpdate(int32_t styleId, int32_t part, int32_t track, int32_t code, int32_t value,
                                   int32_t scope, const char* text);
/* Simple view: given *track or *channel (the other -1), writes the other (-1 none) and whether the channel
   has alternate tracks. */
TQSEQ_API int32_t StyleGetSimplified(int32_t styleId, int32_t part, int32_t* track, int32_t* channel,
                                     int32_t* isAlternate);
/* The track 0..15 a new track for a simple-view channel takes. */
TQSEQ_API int32_t StyleGetSimpleTrackNrNew(int32_t styleId, int32_t channel);
/* (Re)builds the simple (1) or advanced (0) view before the variation is read. */
TQSEQ_API int32_t StyleSimplifyPrepare(int32_t styleId, int32_t simple);
/* Eliminates the alternate tracks of the style. */
TQSEQ_API int32_t StyleSimplify(int32_t styleId);
/* Brings the controller settings of the tracks merged into the channel into line. */
TQSEQ_API int32_t StyleSyncAlternateControls(int32_t styleId, int32_t channel);
/* Makes part (0 control area, 1..n) the style editor's current part. */
TQSEQ_API int32_t StyleSetPart(int32_t part);
/* name [32]: the name of variation *part (1..n); *part negative when there is no such variation. */
TQSEQ_API int32_t StyleGetPartName(int32_t styleId, int32_t* part, char* name);
/* The bars before variation *part and its length (part 0: the control area, bar 1); *part < 0 when it does not
   exist. */
TQSEQ_API int32_t StyleGetPartBars(int32_t styleId, int32_t* part, int32_t* offset, int32_t* length);
/* Gives the variation a new number of bars (fill repeats its content, fromStart cuts or adds at the start). */
TQSEQ_API int32_t StyleSetPartBars(int32_t styleId, int32_t part, int32_t newLength, int32_t fill, int32_t fromStart);
/* Appends a variation (existing numbers stay), optionally copying settings and events of copyFrom. */
TQSEQ_API int32_t StylePartAdd(int32_t styleId, const char* name, int32_t lengthBars, int32_t copyFrom,
                               int32_t copyEvents, int32_t fillToLength);
/* Removes the variation; lower numbers keep theirs, higher ones move down. */
TQSEQ_API int32_t StylePartDelete(int32_t styleId, int32_t part);
/* Imports a variation of the import slot (style 99) into targetPart by action. */
TQSEQ_API int32_t StyleImportPart(int32_t styleId, int32_t sourcePart, int32_t targetPart, int32_t action,
                                  int32_t copyTempo);
/* Imports one track of the import slot into a track of the edited style by action. */
TQSEQ_API int32_t StyleImportTrack(int32_t styleId, int32_t sourcePart, int32_t sourceTrack, int32_t targetPart,
                                   int32_t targetTrack, int32_t action, int32_t copyTrackSettings, int32_t clearTrack,
                                   int32_t fillToLength);
/* Changes note velocities: operation 1 percent, 2 fixed, 3 random, 4 fade in, 5 fade out; track -1 all;
   scope 0 this variation, 1 same level, 2 same kind, 3 all. */
TQSEQ_API int32_t StyleVelocity(int32_t styleId, int32_t part, int32_t track, int32_t operation, int32_t value,
                                int32_t scope);
/* Completes an edit of the style. */
TQSEQ_API int32_t StyleFinish(int32_t styleId);
/* Fills sequence 94 with the track's events and remembers (part, track) for StyleInsertTrack. */
TQSEQ_API int32_t StyleExtractTrack(int32_t styleId, int32_t part, int32_t track, const char* viewName);
/* Writes sequence 94 back into the part and track of the last extraction. */
TQSEQ_API int32_t StyleInsertTrack(int32_t styleId);
/* The style editor plays in this chord (root 0..11, type 0..33; type -1 none yet). */
TQSEQ_API int32_t StyleEditorSetChord(int32_t root, int32_t type, int32_t zero);
/* Makes the style the current one for playing. */
TQSEQ_API int32_t SwitchStyle(int32_t styleId);
/* The style editor's edited track and its destination channel (recording goes there). */
TQSEQ_API int32_t SetStyleEditorTrack(int32_t track, int32_t destChan);

/* ---- Style wizard, drum-note conversion, accompaniment, harmony ------------------------------------- */

/* Proposes the first bar and channelMap [16] (destination 1..16 per file channel, 0 none) for the song. */
TQSEQ_API int32_t WizardInit(int32_t* firstBar, uint8_t* channelMap);
/* Takes one row as a variation of the style being built. */
TQSEQ_API int32_t WizardPartAdd(const char* name, int32_t fromBar, int32_t length, const uint8_t* channelMap,
                                int32_t transposition, int32_t effect, int32_t velocity, int32_t repeats);
/* Builds the style from the rows; returns the new style's id. */
TQSEQ_API int32_t WizardFinish(void);
/* Converts the notes of a track of sequence styleSeqId by the drum-note table ("" all variations). */
TQSEQ_API int32_t DrumNoteConversion(int32_t styleSeqId, const char* variationName, int32_t track);
/* The table entry for oldNote 0..127; deleteFlag is one byte. Default (n, n, 0, 0). */
TQSEQ_API int32_t GetDrumNoteConversion(int32_t oldNote, int32_t* newNote, int32_t* velocityChange,
                                        uint8_t* deleteFlag);
/* Sets the table entry for oldNote. */
TQSEQ_API int32_t SetDrumNoteConversion(int32_t oldNote, int32_t newNote, int32_t velocityChange, int32_t deleteFlag);
/* Replaces the drum-note table from an image of size bytes (address not kept); -1 and nothing changed when the
   image is damaged. */
TQSEQ_API int32_t LoadNct(const void* fileBytes, int32_t size);
/* Encodes the drum-note table for GetBuffer; returns its size. */
TQSEQ_API int32_t SaveNctPrepare(void);
/* Generates the accompaniment (channels 9-16) from the style, part, chord and command events. */
TQSEQ_API int32_t AccompCreateSequence(int32_t seqId);
/* Removes the generated accompaniment. */
TQSEQ_API int32_t AccompDeleteSequence(int32_t seqId);
/* Generates the melody harmony (channels 1-4) from the melody, multi-voice events and chords. */
TQSEQ_API int32_t HarmonyCreateSequence(int32_t seqId);
/* Removes the generated harmony. */
TQSEQ_API int32_t HarmonyDeleteSequence(int32_t seqId);

/* ---- MIDI ports ------------------------------------------------------------------------------------- */

/* Sends one channel message at once (two bytes for 0xC0..0xDF). */
TQSEQ_API int32_t MidiPortSendShort(int32_t status, int32_t data1, int32_t data2);
/* Silences every sounding note on the outputs. */
TQSEQ_API int32_t MidiPortAllNotesOff(void);
/* MIDI in plays on channel 1..16, or 0 on its own channel. */
TQSEQ_API int32_t MidiPortSetSequencerChannel(int32_t index);
/* Sounds the new chord without rhythm and ends the previous one ("" ends only): a close-position chord around
   middle C (the bass below) on channel 1, with program 0 on first use; the notes it sounded last are ended. */
TQSEQ_API int32_t MidiPortPlayChord(const char* newChord, const char* previousChord);
/* name [512]: the source's name; *index = -1 when there is no such source. */
TQSEQ_API int32_t MidiPortGetNameSource(int32_t* index, char* name);
/* name [512]: the destination's name; *index = -1 when there is no such destination. */
TQSEQ_API int32_t MidiPortGetNameDest(int32_t* index, char* name);
/* Non-zero when the input is open. */
TQSEQ_API int32_t MidiPortGetMidiInOpen(int32_t sourceIndex);
/* Opens (1) or closes (0) the input. */
TQSEQ_API int32_t MidiPortSetMidiInOpen(int32_t sourceIndex, int32_t open);
/* The output device (destination index) of channel 0..15. */
TQSEQ_API int32_t MidiPortGetChannelDevice(int32_t channel, int32_t* device);
/* Sets the output device of channel 0..15 at once (destination 0 is the built-in synthesizer). A destination
   that cannot be opened leaves a message and the channel keeps its device. */
TQSEQ_API int32_t MidiPortSetChannelDevice(int32_t channel, int32_t device);
/* The bank select MSB values (count of them at msbs) that, besides 127, make a channel of the built-in
   synthesizer a drum channel whose program selects a drum kit; values outside 0..127 are ignored. */
TQSEQ_API int32_t MidiPortSetDrumBanks(const int32_t* msbs, int32_t count);

/* ---- Live performance ------------------------------------------------------------------------------- */

/* Carries out the action of key 0..77 (source 0) or computer key code (source 2), press or release.
   fileBuf [512] (NULL on release): a file to load, its type and save information (saveInfo up to 4000
   bytes). Returns 1 when the key labels and lyrics must be redrawn. */
TQSEQ_API int32_t LiveDoKeyAction(int32_t source, int32_t key, int32_t released, int32_t* liveFileType, char* fileBuf,
                                  uint8_t* saveInfo, int32_t* saveInfoLength);
/* While on, each accompaniment start..stop becomes a recording in sequences 11..49. */
TQSEQ_API int32_t LiveSetRecording(int32_t on);
/* 1 while recording is on (LiveSetRecording), else 0. */
TQSEQ_API int32_t LiveGetRecording(void);
/* One pending live event per call: beat 1..4 (0 none), refresh (1: something LiveGetDashboardInfo reports has
   changed since the last call or the last LiveGetDashboardInfo), resume, note (0 none) and released. */
TQSEQ_API int32_t LiveGetActions(int32_t* beat, int32_t* refresh, int32_t* resume, int32_t* note, int32_t* released);
/* The action of key 0..77; bytesDown/bytesUp/label/unusedText [512], description [1024]; paste 1 when a cut
   action can be pasted. */
TQSEQ_API int32_t LiveGetKeyAction(int32_t key, int32_t* type, int32_t* func, int32_t* voice, int32_t* note,
                                   int32_t* chordNote, int32_t* chordType, int32_t* chordBass, char* bytesDown,
                                   char* bytesUp, int32_t* unused11, int32_t* menu, int32_t* autoReturn, char* label,
                                   char* unusedText, char* description, int32_t* paste);
/* Sets the action of key 0..77 (type 0 none ... 7 submenu; MIDI bytes as hex text). */
TQSEQ_API int32_t LiveSetKeyAction(int32_t key, int32_t type, int32_t func, int32_t voice, int32_t note,
                                   int32_t chordNote, int32_t chordType, int32_t chordBass, const char* bytesDown,
                                   const char* bytesUp, int32_t zero, int32_t autoReturn, const char* label,
                                   const char* description);
/* Moves the key's action into the cut buffer. */
TQSEQ_API int32_t LiveCutKey(int32_t key);
/* Pastes the cut buffer onto the key. */
TQSEQ_API int32_t LivePasteKey(int32_t key);
/* The preset of the key: path [512], variation [80], font [80], text [10000] and the mixer values. */
TQSEQ_API int32_t LiveGetPreset(int32_t key, int32_t* fileType, char* path, char* variation, int32_t* tempo,
                                int32_t* voice1, int32_t* voice2, int32_t* voice3, int32_t* voice4,
                                int32_t* transposition, int32_t* drumsMute, int32_t* drumsVol, int32_t* bassMute,
                                int32_t* bassVol, int32_t* otherMute, int32_t* otherVol, int32_t* leftMute,
                                int32_t* leftVol, int32_t* accompVol, int32_t* rightVol, int32_t* unused21, char* font,
                                int32_t* textSize, int32_t* unused24, char* text, int32_t* highestChordKey,
                                int32_t* keyboardSplit);
/* Stores the preset of the key with its save information. */
TQSEQ_API int32_t LiveSetPreset(int32_t key, int32_t fileType, const char* path, int32_t saveInfoLength,
                                const uint8_t* saveInfo, const char* variation, int32_t tempo, int32_t voice1,
                                int32_t voice2, int32_t voice3, int32_t voice4, int32_t transposition,
                                int32_t drumsMute, int32_t drumsVol, int32_t bassMute, int32_t bassVol,
                                int32_t otherMute, int32_t otherVol, int32_t leftMute, int32_t leftVol,
                                int32_t accompVol, int32_t rightVol, int32_t zero23, const char* font, int32_t textSize,
                                int32_t one26, const char* text, int32_t highestChordKey, int32_t keyboardSplit);
/* lyrics [10000]: the live lyrics text; unusedText [80]. */
TQSEQ_API int32_t LiveGetLyrics(int32_t* unused1, char* unusedText, int32_t* unused3, int32_t* unused4, char* lyrics);
/* The live dashboard: partName [20], chordName [20], voiceName [512], tempo, mixer, lyrics requests (the
   page request is reset after reading), pause and variety values. */
TQSEQ_API int32_t LiveGetDashboardInfo(char* partName, char* chordName, int32_t* tempo, int32_t* tempoHighlight,
                                       char* voiceName, int32_t* transposition, int32_t* drumsMuted, int32_t* drumsVol,
                                       int32_t* bassMuted, int32_t* bassVol, int32_t* otherMuted, int32_t* otherVol,
                                       int32_t* accompVol, int32_t* leftMuted, int32_t* leftVol, int32_t* rightVol,
                                       int32_t* lyricsFullSize, int32_t* lyricsPage, int32_t* unused19, int32_t* paused,
                                       int32_t* varVelocity, int32_t* varPitch, int32_t* varBass);
/* Carries out live function 0..78. */
TQSEQ_API int32_t LiveDoFunction(int32_t functionId);
/* Sets the live accompaniment's chord. */
TQSEQ_API int32_t LiveSetChord(int32_t note, int32_t type, int32_t bass);
/* The live accompaniment's position. */
TQSEQ_API int32_t LiveGetBarBeat(int32_t* bar, int32_t* beat);
/* Sets the live tempo (bpm). */
TQSEQ_API int32_t LiveSetTempo(int32_t bpm);
/* The live tempo (bpm). */
TQSEQ_API int32_t LiveGetTempo(void);
/* The current multi voice. */
TQSEQ_API int32_t LiveGetCurrentVoiceNr(void);
/* For function 0..78: a [80] (unread), name [80], description [1024]. */
TQSEQ_API int32_t GetFunctionDescription(int32_t functionId, char* a, char* name, char* description);

/* ---- Loops and arrangement -------------------------------------------------------------------------- */

/* Rebuilds the loop list from sequence 96. */
TQSEQ_API int32_t VorMidiLoopsInit(void);
/* Loop index: id, channel, sound, volume and name [512]; *index = -1 past the last. */
TQSEQ_API int32_t VorGetLoop(int32_t index, int32_t* id, int32_t* channel, int32_t* program, int32_t* msb, int32_t* lsb,
                             int32_t* volume, char* name);
/* Note generator index (*end set at the end of the list). */
TQSEQ_API int32_t VorGetInstr(int32_t index, int32_t* end, int32_t* id, int32_t* program, int32_t* msb, int32_t* lsb,
                              int32_t* type, int32_t* subtype, int32_t* lowest, int32_t* highest, int32_t* barFreq,
                              int32_t* beatFreq, int32_t* tickFreq, int32_t* volume, int32_t* velocity);
/* Percussion definition index (*end set at the end of the list). */
TQSEQ_API int32_t VorGetPerc(int32_t index, int32_t* end, int32_t* tag, int32_t* drum, int32_t* barFreq,
                             int32_t* beatFreq, int32_t* tickFreq, int32_t* velocity);
/* The instrument tag of channel 0..15 (-1 none, loop index, 100000 + generator id). */
TQSEQ_API int32_t VorGetChannelIdent(int32_t channel);
/* The percussion of slot 0..7. */
TQSEQ_API int32_t VorGetSlotPerc(int32_t slot, int32_t* tag, int32_t* drum, int32_t* barFreq, int32_t* beatFreq,
                                 int32_t* tickFreq, int32_t* velocity);
/* Puts the loop or generator tag on the channel. */
TQSEQ_API int32_t VorActivateMidiLoop(int32_t channel, int32_t tag);
/* Puts the percussion definition tag into the slot. */
TQSEQ_API int32_t VorActivatePercussion(int32_t slot, int32_t tag);
/* Sets the arrangement settings and its chord sequence. */
TQSEQ_API int32_t VorSetArrangement(int32_t record, int32_t autoConductor, int32_t balance, int32_t tempo,
                                    int32_t beatsPerBar, int32_t ticksPerBeat, const char* chordSequence);
/* Sets one channel of the arrangement. */
TQSEQ_API int32_t VorSetArrangementChannel(int32_t channel, int32_t autoInstrument, int32_t mute, int32_t volume,
                                           int32_t changeStored);
/* Starts playing the arrangement. */
TQSEQ_API int32_t VorPlayStart(void);
/* Stops playing the arrangement. */
TQSEQ_API int32_t VorPlayStop(void);
/* The arrangement's playing status and character position; cheap. */
TQSEQ_API int32_t VorGetPlayingStatus(int32_t* status, int32_t* position);
/* The first tick of the arrangement's next bar line while it plays (0 otherwise): what VorGetPlayingStatus and
   VorGetArrangement report stays as it is until then, unless the arrangement is set anew. */
TQSEQ_API int32_t VorGetNextBarTick(void);
/* chordSequence [2048] and the arrangement's tempo and metre. */
TQSEQ_API int32_t VorGetArrangement(char* chordSequence, int32_t* tempo, int32_t* beatsPerBar, int32_t* ticksPerBeat);
/* The arrangement's switches as set (record, auto-conductor) and its balance 0..100. */
TQSEQ_API int32_t VorGetArrangementSwitches(int32_t* record, int32_t* autoConductor, int32_t* balance);
/* One channel of the arrangement as set: auto, mute and its own volume (-1: the loop's or generator's). */
TQSEQ_API int32_t VorGetArrangementChannel(int32_t channel, int32_t* autoInstrument, int32_t* mute, int32_t* volume);
/* Saves a copy of the channel's generator. */
TQSEQ_API int32_t VorSaveInstrument(int32_t channel);
/* Restores the saved copy of the channel's generator. */
TQSEQ_API int32_t VorRestoreInstrument(int32_t channel);
/* The generator values of the channel. */
TQSEQ_API int32_t VorGetChannelInstr(int32_t channel, int32_t* program, int32_t* msb, int32_t* lsb, int32_t* type,
                                     int32_t* subtype, int32_t* lowest, int32_t* highest, int32_t* barFreq,
                                     int32_t* beatFreq, int32_t* tickFreq, int32_t* volume, int32_t* velocity);
/* Sets the generator values of the channel. */
TQSEQ_API int32_t VorSetChannelInstr(int32_t channel, int32_t program, int32_t msb, int32_t lsb, int32_t type,
                                     int32_t subtype, int32_t lowest, int32_t highest, int32_t barFreq,
                                     int32_t beatFreq, int32_t tickFreq, int32_t volume, int32_t velocity);
/* Adds a note generator; returns its id. */
TQSEQ_API int32_t VorAddInstrument(int32_t program, int32_t msb, int32_t lsb, int32_t type, int32_t subtype,
                                   int32_t lowest, int32_t highest, int32_t barFreq, int32_t beatFreq, int32_t tickFreq,
                                   int32_t volume, int32_t velocity);
/* Deletes the generator of the channel. */
TQSEQ_API int32_t VorDeleteInstrument(int32_t channel);
/* Saves a copy of the slot's percussion. */
TQSEQ_API int32_t VorSavePerc(int32_t slot);
/* Sets the slot's percussion values. */
TQSEQ_API int32_t VorSetPerc(int32_t slot, int32_t drumNote, int32_t barFreq, int32_t beatFreq, int32_t tickFreq,
                             int32_t velocity);
/* Restores the saved copy of the slot's percussion. */
TQSEQ_API int32_t VorRestorePerc(int32_t slot);
/* The loop channel and start tick of the channel's loop. */
TQSEQ_API int32_t VorGetChannelLoop(int32_t channel, int32_t* loopChannel, int32_t* startTick);

/* ---- View layouts ----------------------------------------------------------------------------------- */

/* Lays out the event list of the bars with the filters; writes the first event, tick, count and rows. */
TQSEQ_API int32_t EventListCreate(int32_t seqId, int32_t barOffset, int32_t barLength, int32_t* firstEventNr,
                                  int32_t* firstTick, int32_t width, int32_t height, int32_t channelFilter,
                                  int32_t typeFilter, int32_t* eventCount, int32_t* numberOfRows);
/* One cell of the last event-list layout; text [512]; *element negative past the last. */
TQSEQ_API int32_t EventListGetElement(int32_t* element, int32_t* eventId, int32_t* status, int32_t* row,
                                      int32_t* column, char* text, int32_t* left, int32_t* top, int32_t* width,
                                      int32_t* height);
/* The element under the point of the last event-list layout. */
TQSEQ_API int32_t EventListGetElementAt(int32_t x, int32_t y);
/* The row of the playing event in the event list, negative none. */
TQSEQ_API int32_t EventListGetLiveDisplay(void);
/* The first tick after the play position at which EventListGetLiveDisplay can give another row; INT32_MAX when
   none; -1 while nothing plays. */
TQSEQ_API int32_t EventListGetNextLiveTick(void);
/* Lays out the piano roll of the channel from *leftTick. */
TQSEQ_API int32_t RollPrepare(int32_t seqId, int32_t channel, int32_t* leftTick, int32_t bottomNote, int32_t pxPerBeat,
                              int32_t pxPerSemitone, int32_t width, int32_t height, int32_t kind);
/* Beat index of the last roll layout: bar, beat (1 = first of a bar), x; *index = -1 past the last. */
TQSEQ_API int32_t RollGetBeat(int32_t* index, int32_t* bar, int32_t* beat, int32_t* x);
/* Note index of the last roll layout: rectangle, event id, velocity, drag flag; *index = -1 past the last. */
TQSEQ_API int32_t RollGetNote(int32_t* index, int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t* eventId,
                              int32_t* unused1, int32_t* unused2, int32_t* unused3, int32_t* unused4, int32_t* velocity,
                              int32_t* dragFlag);
/* The note index under the point, negative none. */
TQSEQ_API int32_t RollNotePointed(int32_t x, int32_t y, int32_t* unused);
/* Begins a roll edit: insert, delete or take the note under the pointer. */
TQSEQ_API int32_t RollMouseDown(int32_t x, int32_t y, int32_t mode, int32_t length, int32_t velocity, int32_t channel,
                                int32_t grid, int32_t contextual);
/* Pointer move: hit kind (1/3 time axis, 2 pitch axis), whether a drag step changed notes, pointed note. */
TQSEQ_API int32_t RollMouseMove(int32_t x, int32_t y, int32_t* hitKind, int32_t* changed, int32_t* pointedNote);
/* Ends the current roll edit (one undo step). */
TQSEQ_API int32_t RollMouseUp(void);
/* Playback display for the roll: kind 1 highlight noteIndex, 3 page exit, else nothing. */
TQSEQ_API int32_t RollGetLiveDisplay(int32_t* kind, int32_t* noteIndex);
/* The first tick after the play position at which RollGetLiveDisplay can answer otherwise; the position itself
   while a page exit waits to be reported; INT32_MAX when none; -1 while nothing plays. */
TQSEQ_API int32_t RollGetNextLiveTick(void);
/* text [512]: the next text to measure for the staff layout; the program writes back its pixel size. */
TQSEQ_API int32_t SmfSetEventPixels(int32_t seqId, int32_t* index, int32_t width, int32_t height, char* text,
                                    int32_t* kind);
/* Lays out the staff of the channel from *firstBar; writes the first row and the rows. */
TQSEQ_API int32_t StaffCreate(int32_t seqId, int32_t channel, int32_t printFlag, int32_t* firstBar, int32_t width,
                              int32_t height, int32_t grid, int32_t resolution, int32_t lineHeight, int32_t* firstRow,
                              int32_t* rows);
/* One draw object of the last staff layout; text [512]; *index = -1 past the last. */
TQSEQ_API int32_t StaffGetDrawObject(int32_t* index, int32_t* type, int32_t* x, int32_t* y, int32_t* width,
                                     int32_t* height, int32_t* number, char* text, int32_t* extra1, int32_t* extra2,
                                     int32_t* extra3);
/* One object of the current insert mark; *index negative past the last. */
TQSEQ_API int32_t StaffGetDrawInsertObject(int32_t* index, int32_t* type, int32_t* x, int32_t* y, int32_t* width,
                                           int32_t* height);
/* The position under the point: startText and pitchText [512], ticks, pitch, channel and the cell rectangle. */
TQSEQ_API int32_t StaffGetTicksPitchChannelAt(int32_t x, int32_t y, char* startText, char* pitchText, int32_t* mark,
                                              int32_t* ticks, int32_t* pitch, int32_t* channel, int32_t* left,
                                              int32_t* right, int32_t* top, int32_t* bottom);
/* The event id drawn under the point (negative none) and its draw object. */
TQSEQ_API int32_t StaffGetEventAt(int32_t x, int32_t y, int32_t* objectIndex);
/* Inserts a note into the sequence of the current staff layout. */
TQSEQ_API int32_t StaffInsertNote(int32_t ticks, int32_t pitch, int32_t noteLength, int32_t dots, int32_t velocity,
                                  int32_t channel);
/* Moves an event (-1 unchanged) and steps a note's length or velocity by -1, 0, +1. */
TQSEQ_API int32_t StaffEditNote(int32_t eventId, int32_t ticks, int32_t pitch, int32_t lengthStep,
                                int32_t velocityStep);
/* Playback display for the staff: kind 1 highlight objectIndex, 3 page turn to bar, else nothing. */
TQSEQ_API int32_t StaffGetLiveDisplay(int32_t* kind, int32_t* objectIndex, int32_t* bar);
/* The first tick after the play position at which StaffGetLiveDisplay can answer otherwise; the position itself
   while a page turn waits to be reported; INT32_MAX when none; -1 while nothing plays. */
TQSEQ_API int32_t StaffGetNextLiveTick(void);
/* Prepares the bar grid: 16 channel rows by numberOfBars columns. */
TQSEQ_API int32_t BarViewCreate(int32_t seqId, int32_t firstBar, int32_t numberOfBars);
/* Element column * 16 + row: kind 1 occupied, label [512]. */
TQSEQ_API int32_t BarViewGetElement(int32_t element, int32_t* kind, char* label);

/* ---- Tweaker ---------------------------------------------------------------------------------------- */

/* Resets the scheme: rules, tables, filters, comment. */
TQSEQ_API int32_t TweakerInit(void);
/* Rule *id: its values and deleted flag; *id negative when there is no rule there nor after it. */
TQSEQ_API int32_t TweakerGetRule(int32_t* id, int32_t* deleted, int32_t* selectionKind, int32_t* selChannel,
                                 int32_t* selPatch, int32_t* selCtrl0, int32_t* selCtrl32, int32_t* newChannel,
                                 int32_t* newPatch, int32_t* newCtrl0, int32_t* newCtrl32, int32_t* lowKey,
                                 int32_t* highKey, int32_t* outsideAction);
/* Replaces all values of the rule. */
TQSEQ_API int32_t TweakerSetRule(int32_t id, int32_t deleted, int32_t selectionKind, int32_t selChannel,
                                 int32_t selPatch, int32_t selCtrl0, int32_t selCtrl32, int32_t newChannel,
                                 int32_t newPatch, int32_t newCtrl0, int32_t newCtrl32, int32_t lowKey, int32_t highKey,
                                 int32_t outsideAction);
/* Appends a rule with default values; returns its id. */
TQSEQ_API int32_t TweakerAddRule(void);
/* Removes the rule; other ids stay valid. */
TQSEQ_API int32_t TweakerDeleteRule(int32_t id);
/* Gives the rule its default values back. */
TQSEQ_API int32_t TweakerInitRule(int32_t id);
/* The note-table entry of the rule for pitch. */
TQSEQ_API int32_t TweakerGetNote(int32_t ruleId, int32_t pitch, int32_t* deleteFlag, int32_t* newPitch,
                                 int32_t* velocityIncrease);
/* Sets the note-table entry. */
TQSEQ_API int32_t TweakerSetNote(int32_t ruleId, int32_t pitch, int32_t deleteFlag, int32_t newPitch,
                                 int32_t velocityIncrease);
/* The controller-table entry of the rule. */
TQSEQ_API int32_t TweakerGetCtrl(int32_t ruleId, int32_t controller, int32_t* deleteFlag, int32_t* valueIncrease);
/* Sets the controller-table entry. */
TQSEQ_API int32_t TweakerSetCtrl(int32_t ruleId, int32_t controller, int32_t deleteFlag, int32_t valueIncrease);
/* Resets the rule's 128 note entries. */
TQSEQ_API int32_t TweakerInitNotes(int32_t ruleId);
/* Resets the rule's 128 controller entries. */
TQSEQ_API int32_t TweakerInitCtrls(int32_t ruleId);
/* Encodes the rule's note table for GetBuffer; returns its size. */
TQSEQ_API int32_t TweakerSaveNctPrepare(int32_t ruleId);
/* Encodes the rule's controller table for GetBuffer; returns its size. */
TQSEQ_API int32_t TweakerSaveCctPrepare(int32_t ruleId);
/* Encodes the whole scheme for GetBuffer; returns its size. */
TQSEQ_API int32_t TweakerSaveSchemePrepare(void);
/* Replaces the rule's note table from an image of size bytes (address not kept); -1 and nothing changed when
   the image is damaged. */
TQSEQ_API int32_t TweakerLoadNct(int32_t ruleId, const void* fileBytes, int32_t size);
/* Replaces the rule's controller table from an image of size bytes (address not kept); -1 when damaged. */
TQSEQ_API int32_t TweakerLoadCct(int32_t ruleId, const void* fileBytes, int32_t size);
/* Replaces the whole scheme from an image of size bytes (address not kept); -1 when damaged. */
TQSEQ_API int32_t TweakerLoadScheme(const void* fileBytes, int32_t size);
/* text [512]: system-exclusive filter 0..4. */
TQSEQ_API int32_t TweakerGetSysexFilter(int32_t index, char* text);
/* Sets filter 0..4 (hex bytes; messages starting with them are removed by the conversion). */
TQSEQ_API int32_t TweakerSetSysexFilter(int32_t index, const char* text);
/* text [512]: the scheme's comment. */
TQSEQ_API int32_t TweakerGetComment(char* text);
/* Sets the scheme's comment. */
TQSEQ_API int32_t TweakerSetComment(const char* text);
/* Applies the scheme to the sequence in place (dirty, one undo step). */
TQSEQ_API int32_t TweakerConvert(int32_t seqId);

/* ---- Configuration encoding ------------------------------------------------------------------------- */

/* Starts a new, empty value list. */
TQSEQ_API int32_t ConfigSaveInit(void);
/* Appends a number to the value list. */
TQSEQ_API int32_t SetCfgValue(int32_t value);
/* Appends a copy of the string to the value list. */
TQSEQ_API int32_t SetCfgString(const char* text);
/* Encodes the value list, the window code, the three folder references and the engine's own state for
   GetBuffer; returns the image size. */
TQSEQ_API int32_t ConfigSavePrepare(int32_t currentWindow, const char* styleFolderPath, int32_t styleFolderInfoLen,
                                    const void* styleFolderInfo, const char* midiFolderPath, int32_t midiFolderInfoLen,
                                    const void* midiFolderInfo, const char* lastStylePath, int32_t lastStyleInfoLen,
                                    const void* lastStyleInfo, int32_t setDefault);
/* Copies the image of the last *Prepare call (configuration, drum-note table, tweaker table or scheme). */
TQSEQ_API int32_t GetBuffer(void* buf);
/* Restores the engine's state from an image and positions the value reader on value 1; the three paths
   [512] each with the offset and length of their save information inside the image. */
TQSEQ_API int32_t ConfigLoad(const void* image, int32_t size, int32_t* currentWindow, char* styleFolderPath,
                             int32_t* styleFolderInfoOffset, int32_t* styleFolderInfoLen, char* midiFolderPath,
                             int32_t* midiFolderInfoOffset, int32_t* midiFolderInfoLen, char* lastStylePath,
                             int32_t* lastStyleInfoOffset, int32_t* lastStyleInfoLen, const char* dataFolderPath,
                             int32_t* firstSession);
/* path [512]: the next preset at or after *index that names a style file; *index = -1 when none. */
TQSEQ_API int32_t ConfigLoadGetPresetStyle(int32_t* index, char* path);
/* Replaces that preset's stored save information. */
TQSEQ_API int32_t ConfigLoadSetPresetSaveInfo(int32_t index, int32_t length, const void* saveInfo);
/* The next value of the list: *status >= 0 with the value, -1 when the list is exhausted. */
TQSEQ_API int32_t GetCfgValue(int32_t* status, int32_t* value);
/* text [512]: the next value as a string, "" when exhausted. */
TQSEQ_API int32_t GetCfgString(int32_t* status, char* text);

/* ---- Preferences and the computer-keyboard table ---------------------------------------------------- */

/* The advanced preferences (controller defaults, style loudness, chord saving, harmony, MIDI file type). */
TQSEQ_API int32_t GetPrefAdvanced(int32_t* ctrlDefault1, int32_t* ctrlDefault7, int32_t* ctrlDefault10,
                                  int32_t* ctrlDefault91, int32_t* ctrlDefault93, int32_t* styleLoudnessCorrection,
                                  int32_t* styleLoudnessVolume, int32_t* styleLoudnessVelocity, int32_t* xfChords,
                                  int32_t* harmonyPerc, int32_t* midiFileType, int32_t* midiFileSubType);
/* Stores the advanced preferences. */
TQSEQ_API int32_t SetPrefAdvanced(int32_t ctrlDefault1, int32_t ctrlDefault7, int32_t ctrlDefault10,
                                  int32_t ctrlDefault91, int32_t ctrlDefault93, int32_t styleLoudnessCorrection,
                                  int32_t styleLoudnessVolume, int32_t styleLoudnessVelocity, int32_t xfChords,
                                  int32_t harmonyPerc, int32_t midiFileType, int32_t midiFileSubType);
/* The 13 live-control preferences. */
TQSEQ_API int32_t GetPrefLiveControl(int32_t* chordRecognition, int32_t* chordChannel, int32_t* highestChordKey,
                                     int32_t* bassChannel, int32_t* split, int32_t* unused6, int32_t* confirmRestart,
                                     int32_t* touchVariations, int32_t* uiType, int32_t* uiChannel,
                                     int32_t* uiActivation, int32_t* uiButtons, int32_t* chordFixation);
/* Stores the 13 live-control preferences. */
TQSEQ_API int32_t SetPrefLiveControl(int32_t chordRecognition, int32_t chordChannel, int32_t highestChordKey,
                                     int32_t bassChannel, int32_t split, int32_t zero6, int32_t confirmRestart,
                                     int32_t touchVariations, int32_t uiType, int32_t uiChannel, int32_t uiActivation,
                                     int32_t uiButtons, int32_t chordFixation);
/* The six MIDI-device preferences. */
TQSEQ_API int32_t GetPrefMidiDevices(int32_t* midiOut, int32_t* synthCompatibility, int32_t* gmMsb, int32_t* gmLsb,
                                     int32_t* syncMaster, int32_t* masterIsInput);
/* Stores the six MIDI-device preferences. */
TQSEQ_API int32_t SetPrefMidiDevices(int32_t midiOut, int32_t synthCompatibility, int32_t gmMsb, int32_t gmLsb,
                                     int32_t syncMaster, int32_t masterIsInput);
/* Slider action 0..5: controller index (0 none, n + 1) and channel index (0 all, 1..16). */
TQSEQ_API int32_t GetPrefSliderControl(int32_t action, int32_t* ctrlIndex, int32_t* chanIndex);
/* Stores the slider action's controller and channel at once. */
TQSEQ_API int32_t SetPrefSliderControl(int32_t action, int32_t ctrlIndex, int32_t chanIndex);
/* Trigger and context of a function id (0..78, voice + 100). */
TQSEQ_API int32_t GetPrefFunctionControl(int32_t functionId, int32_t* trigger, int32_t* context);
/* Stores trigger and context of a function id. */
TQSEQ_API int32_t SetPrefFunctionControl(int32_t functionId, int32_t trigger, int32_t context);
/* The key code 0..127 at position 0..77 of the computer-keyboard table. */
TQSEQ_API int32_t GetKeyCode(int32_t position);
/* Stores the key code at position 0..77. */
TQSEQ_API int32_t SetKeyCode(int32_t position, int32_t keyCode);

/* ---- Voices, names, chords -------------------------------------------------------------------------- */

/* name [80]: multi voice 0..499's name ("ZZZ..." marks an unused voice). */
TQSEQ_API int32_t GetVoiceName(int32_t voice, char* name);
/* Stores the voice's name (up to 79 bytes). */
TQSEQ_API int32_t SetVoiceName(int32_t voice, const char* name);
/* The eleven values of layer 0..3 of the voice, -1 for a value not set. */
TQSEQ_API int32_t GetVoiceChannel(int32_t voice, int32_t layer, int32_t* mode, int32_t* octave, int32_t* program,
                                  int32_t* msb, int32_t* lsb, int32_t* volume, int32_t* pan, int32_t* reverb,
                                  int32_t* chorus, int32_t* modulation, int32_t* channel);
/* Stores layer 0..3 of the voice as sent. */
TQSEQ_API int32_t SetVoiceChannel(int32_t voice, int32_t layer, int32_t mode, int32_t octave, int32_t program,
                                  int32_t msb, int32_t lsb, int32_t volume, int32_t pan, int32_t reverb, int32_t chorus,
                                  int32_t modulation, int32_t channel);
/* Makes the voice the current multi voice. */
TQSEQ_API int32_t SetVoice(int32_t voice);
/* name [512]: the bare General MIDI name of program 0..127; "" otherwise. */
TQSEQ_API int32_t GetPatchName(int32_t program, char* name);
/* name [512]: the name of the drum kit that program 0..127 selects on a drum channel; "" otherwise. */
TQSEQ_API int32_t GetDrumKitName(int32_t program, char* name);
/* name [10]: the note's name, "C0" for 0 to "G10" for 127 (middle C 60 is "C5"). */
TQSEQ_API int32_t GetNoteName(int32_t note, char* name);
/* name [512]: the name of root 0..11 (0 is "C"). */
TQSEQ_API int32_t ChordNoteA(int32_t root, char* name);
/* name [512]: the name of chord type 1..33, written directly after a root name. */
TQSEQ_API int32_t ChordTypeA(int32_t type, char* name);
/* Parses a chord text: root 0..11 (negative when the text names no chord), type 0..33, bass 0..11 or -1. */
TQSEQ_API int32_t ChordTextToNumbers(const char* text, int32_t* root, int32_t* type, int32_t* bass);

#ifdef __cplusplus
}
#endif

#endif
