// The hex editor: DataBuffer as pages of 16 rows of 16 bytes, in hexadecimal and as
// characters, with byte entry straight into the buffer.
#pragma once
#include <cstdint>

// One visit's place, set when the editor opens. The data window is screen columns 2-79,
// rows 7-23; positions below are in it.
struct EditorState {
  uint16_t PageStart = 0;  // S: a multiple of 16 from 000h to 700h; the page is S..S+255
  uint16_t Row = 1;        // R: page row 1..16
  uint16_t Column = 8;     // C: window column of a byte's first digit: 8, 11 .. 29, 34 .. 55
  bool operator==(const EditorState&) const = default;
};
// Held in the program's state (app/program_state.h), which ResetProgramState resets whole.
extern EditorState& editor;

// Draws the 16 rows of the page starting at `pageStart` in the data window.
void ShowEditorPage(uint16_t pageStart);
// A byte entry whose first key is `ch`; reads the second digit itself. On return `ch` is
// the last key read, Esc when the entry was cancelled.
void EditByte(uint8_t& ch);

// The Edit title's full-screen function.
void HexEditor();
