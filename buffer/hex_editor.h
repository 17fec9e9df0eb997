// The hex editor: DataBuffer as pages of 16 rows of 16 bytes, in hexadecimal and as
// characters, with byte entry straight into the buffer.
#pragma once
#include <cstdint>

#include "buffer/data_buffer.h"
#include "state/settings.h"

// One visit's place, set when the editor opens. The data window is screen columns 2-79,
// rows 7-23; positions below are in it.
struct EditorState {
  uint16_t PageStart = 0;  // S: a multiple of 16 from 000h to 700h; the page is S..S+255
  uint16_t Row = 1;        // R: page row 1..16
  uint16_t Column = 8;     // C: window column of a byte's first digit: 8, 11 .. 29, 34 .. 55
  bool operator==(const EditorState&) const = default;
};

// Draws the 16 rows of `buffer`'s page starting at `pageStart` in the data window.
void ShowEditorPage(const BufferState& buffer, uint16_t pageStart);
// A byte entry at the editor's place whose first key is `ch`; reads the second digit itself.
// On return `ch` is the last key read, Esc when the entry was cancelled.
void EditByte(BufferState& buffer, EditorState& editor, uint8_t& ch);

// The Edit title's full-screen function over `buffer`, opening at its EditTop; `editor`
// keeps the visit's place; the session gives the text attribute and cursor found at start-up.
void HexEditor(BufferState& buffer, EditorState& editor, const Session& session);
