#pragma once

// The tweaker scheme: conversion rules with their note and controller tables, five system-exclusive filters
// and a comment. One scheme lives for the whole run of the program; a conversion applies it to a sequence.

#include "engine/seq/Sequence.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tq::tweak {

struct NoteEntry
{
    std::int32_t remove = 0;           // 1: notes of this pitch are removed
    std::int32_t newPitch = 0;         // 0..127
    std::int32_t velocityIncrease = 0; // percent, -99..99
};

struct CtrlEntry
{
    std::int32_t remove = 0;        // 1: controllers of this number are removed
    std::int32_t valueIncrease = 0; // percent, -99..99
};

using NoteTable = std::array<NoteEntry, 128>;
using CtrlTable = std::array<CtrlEntry, 128>;

NoteTable defaultNotes();
CtrlTable defaultCtrls();

inline constexpr std::int32_t kByChannel = 1;
inline constexpr std::int32_t kByInstrument = 2;
inline constexpr std::int32_t kDeleteOutside = 1;
inline constexpr std::int32_t kTransposeInto = 2;

// The twelve values of a rule in the order the C interface exchanges them after the id and the deleted flag.
struct RuleValues
{
    std::int32_t selectionKind = kByChannel; // 0 none, 1 channel, 2 instrument
    std::int32_t selChannel = 0;             // 0..15
    std::int32_t selPatch = -1;              // -1 any, 0..127
    std::int32_t selCtrl0 = -1;
    std::int32_t selCtrl32 = -1;
    std::int32_t newChannel = -1; // -1 unchanged, 0..15
    std::int32_t newPatch = -1;   // -1 unchanged, 0..127
    std::int32_t newCtrl0 = -1;
    std::int32_t newCtrl32 = -1;
    std::int32_t lowKey = 0; // 0..127
    std::int32_t highKey = 127;
    std::int32_t outsideAction = kDeleteOutside; // 1 delete, 2 transpose by octaves into the range

    bool operator==(const RuleValues&) const = default;
};

// Limits every value to its range.
RuleValues clamped(RuleValues v);

struct Rule
{
    bool deleted = false;
    RuleValues values;
    NoteTable notes = defaultNotes();
    CtrlTable ctrls = defaultCtrls();
};

inline constexpr int kFilterCount = 5;

struct Scheme
{
    std::vector<Rule> rules; // index = rule id; deleted rules keep their slot
    std::array<std::string, kFilterCount> filters;
    std::string comment;
};

// The program's one scheme.
Scheme& scheme();

// The bytes of a filter text ("F0 43 10", pairs of hex digits, blanks between bytes optional); nullopt when the
// text is not hex bytes. An empty or blank text gives an empty list (the filter is off).
std::optional<std::vector<std::uint8_t>> parseFilter(const std::string& text);

// What a conversion did.
struct ConvertResult
{
    std::size_t removed = 0;
    std::size_t changed = 0;
    std::vector<int> badFilters; // indexes of filter texts that are not hex bytes (they were not applied)
};

// The events a scheme makes of `events` (in store order; the result is in store order too).
std::vector<Event> convertEvents(const Scheme& s, const std::vector<Event>& events, ConvertResult& result);

// Applies the scheme to the sequence in one undo step; nothing is committed when nothing changes.
ConvertResult convert(const Scheme& s, Sequence& seq);

// File images. Each starts with four letters, a version and the payload's length, and ends with a checksum;
// the readers take the image's length and refuse a damaged or unknown image (nullopt), leaving nothing half
// read.
std::vector<std::uint8_t> encodeNotes(const NoteTable& t);
std::vector<std::uint8_t> encodeCtrls(const CtrlTable& t);
std::vector<std::uint8_t> encodeScheme(const Scheme& s); // deleted rules are left out
std::optional<NoteTable> decodeNotes(const std::uint8_t* data, std::size_t size);
std::optional<CtrlTable> decodeCtrls(const std::uint8_t* data, std::size_t size);
std::optional<Scheme> decodeScheme(const std::uint8_t* data, std::size_t size);

// The envelope of those images for other tables: the image of a payload under four letters, and the payload
// (start and length inside data) of a whole, undamaged image with those letters.
std::vector<std::uint8_t> wrapImage(const char* magic, const std::vector<std::uint8_t>& payload);
std::optional<std::pair<const std::uint8_t*, std::size_t>> imagePayload(const char* magic, const std::uint8_t* data,
                                                                        std::size_t size);

} // namespace tq::tweak
