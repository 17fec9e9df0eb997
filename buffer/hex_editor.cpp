#include "buffer/hex_editor.h"

#include <cstdint>
#include <string>

#include "state/settings.h"
#include "buffer/data_buffer.h"
#include "platform/pc/console.h"
#include "screen/hex_text.h"
#include "screen/key_codes.h"
#include "screen/line_input.h"
#include "screen/primitives.h"
#include "screen/text.h"
#include "screen/text_colours.h"

namespace {

constexpr uint8_t KeyBackspace = 8;

constexpr uint16_t PageBytes = 256;
constexpr uint16_t LastPage = DataBufferSize - PageBytes;
constexpr uint16_t RowMask = DataBufferTop & ~0xF;  // an index's row start
// Data-window columns of a byte's first digit, and of its character.
constexpr uint16_t FirstColumn = 8;      // byte 0
constexpr uint16_t LeftHalfEnd = 29;     // byte 7
constexpr uint16_t RightHalfStart = 34;  // byte 8, after the "- " divider
constexpr uint16_t LastColumn = 55;      // byte 15
constexpr uint16_t LastRow = 16;
constexpr int CharacterColumn = 61;      // byte 0's character

constexpr CursorShapeLines FoundCursor{1, 12};  // a tall block on the byte Alt-A found

// The divider shifts the right half by two columns: byte 7 is at 8 + 21 = 29, byte 8 at 10 + 24 =
// 34.
uint16_t ColumnOfByte(unsigned k) { return k < 8 ? FirstColumn + 3 * k : 10 + 3 * k; }
unsigned ByteOfColumn(uint16_t column) {
  return column < RightHalfStart ? (column - FirstColumn) / 3 : (column - 10) / 3;
}

// Codes outside 20h..7Fh become a dot; a bell or backspace in the data would otherwise act on the
// screen.
uint8_t Shown(uint8_t value) { return value >= 0x20 && value <= 0x7F ? value : '.'; }

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

void SetStartupCursor(const Session& session) {
  ProgramCursorShape() = {session.StartupCursor[0], session.StartupCursor[1]};
  SetCursorShape();
}

// The screen around the data window: column heads, the dash line and the key help.
void DrawEditorFrame(const Session& session) {
  SetWindow(1, 1, 80, 25);
  ShadeBlock(1, 5, 80, 22, Blue);
  SetTextAttr(session.SavedTextAttr);
  SetWindow(2, 5, 80, 24);
  SetTextColor(Yellow);
  WriteText("       0  1  2  3  4  5  6  7");
  WriteText("  - 8  9  A  B  C  D  E  F         ASCII ");
  WriteLineEnd();
  WriteText(std::string(41, '-'));
  WriteText(std::string(37, '-'));
  WriteLineEnd();
  GotoXY(2, 20);
  SetTextBackground(LightGrey);
  SetTextColor(Yellow);
  WriteText(" Alt-A : Go to address  PgUp  PgDn  ");
  WriteText("Home  End  ^Home  ^End   Esc   ");
  for (uint8_t arrow : {27, 24, 25, 26}) WriteChar(arrow);
  WriteText("     ");
  SetTextBackground(Black);
  SetTextColor(Cyan);
  SetWindow(2, 7, 79, 23);
}

// Pages by `delta` bytes within 000h..700h; redraws only when the page changed.
void TurnPage(BufferState& buffer, EditorState& editor, int delta) {
  int page = editor.PageStart + delta;
  if (page < 0) page = 0;
  if (page > LastPage) page = LastPage;
  if (page == editor.PageStart) return;
  editor.PageStart = static_cast<uint16_t>(page);
  buffer.EditTop = editor.PageStart;
  ShowEditorPage(buffer, editor.PageStart);
}

// The "ADDRESS : " box. True when an address was taken (not cancelled).
bool GoToAddress(BufferState& buffer, EditorState& editor) {
  SaveArea area;
  SaveRegion(23, 11, 47, 14, area);
  ShadeBlock(24, 12, 47, 14, Black);
  PaintBlock(23, 11, 45, 13, LightGrey);
  SetTextColor(White);
  SetTextBackground(LightGrey);
  DrawFrame(24, 5, 44, 7);
  SetTextColor(Yellow);
  GotoXY(26, 6);
  WriteText("ADDRESS : ");
  Text text;
  InputLine(text, 5);
  if (IsEscText(text)) {
    RestoreRegion(23, 11, 47, 14, area);
    return false;
  }
  const uint16_t address = HexToWord(text);
  editor.Column = ColumnOfByte(address & 0xF);
  // An address past the buffer lands on its image in the buffer, the byte an entry there
  // would change; inside it both are the address itself.
  const uint16_t index = address & DataBufferTop;
  if (address >= editor.PageStart && address <= editor.PageStart + PageBytes - 1) {
    RestoreRegion(23, 11, 47, 14, area);
  } else {
    uint16_t page = address & RowMask;
    if (page > LastPage) page = LastPage;
    editor.PageStart = page;
    buffer.EditTop = page;
    ShowEditorPage(buffer, page);  // paints over the box and its shadow
  }
  editor.Row = static_cast<uint16_t>((index - editor.PageStart) / 16 + 1);
  if (editor.Row > LastRow) editor.Row = LastRow;
  return true;
}

// An extended key in the key loop; true for an Alt-A that was not cancelled.
bool EditorMove(BufferState& buffer, EditorState& editor, uint16_t scan) {
  bool found = false;
  switch (scan) {
    case ScanUp:
      if (editor.Row == 1) WriteChar(BellChar); else --editor.Row;
      break;
    case ScanDown:
      if (editor.Row == LastRow) WriteChar(BellChar); else ++editor.Row;
      break;
    case ScanLeft:
      if (editor.Column == FirstColumn) WriteChar(BellChar);
      else editor.Column = editor.Column == RightHalfStart ? LeftHalfEnd : editor.Column - 3;
      break;
    case ScanRight:
      if (editor.Column == LastColumn) WriteChar(BellChar);
      else editor.Column = editor.Column == LeftHalfEnd ? RightHalfStart : editor.Column + 3;
      break;
    case ScanHome: editor.Column = FirstColumn; break;
    case ScanEnd: editor.Column = LastColumn; break;
    case ScanCtrlHome: editor.Column = FirstColumn; editor.Row = 1; break;
    case ScanCtrlEnd: editor.Column = LastColumn; editor.Row = LastRow; break;
    case ScanPgUp: TurnPage(buffer, editor, -PageBytes); break;
    case ScanPgDn: TurnPage(buffer, editor, PageBytes); break;
    case ScanAltA: found = GoToAddress(buffer, editor); break;
    default: break;
  }
  GotoXY(editor.Column, editor.Row);
  return found;
}

}  // namespace

void ShowEditorPage(const BufferState& buffer, uint16_t pageStart) {
  SetTextBackground(Blue);
  ShadeBlock(1, 4, 80, 23, Blue);
  GotoXY(1, 1);
  for (int r = 1; r <= 16; ++r) {
    const int first = pageStart + 16 * (r - 1);
    SetTextColor(LightGrey);
    WriteText("  ");
    WriteText(WordToHex(static_cast<uint16_t>(first)));
    WriteChar(' ');
    SetTextColor(Cyan);
    for (int k = 0; k < 16; ++k) {
      if (k == 8) WriteText("- ");
      WriteText(ByteToHex(buffer.DataBuffer[(first + k) & DataBufferTop]));
      WriteChar(' ');
    }
    SetTextColor(Yellow);
    WriteText("   ");
    for (int k = 0; k < 16; ++k) WriteChar(Shown(buffer.DataBuffer[(first + k) & DataBufferTop]));
    if (first + 15 != DataBufferSize - 1) WriteLineEnd();
  }
}

void EditByte(BufferState& buffer, EditorState& editor, uint8_t& ch) {
  const int secondDigitColumn = WhereX() + 1;
  ch = Upper(ch);
  if (ch == EscKey || !IsHexDigit(ch)) return;
  SetTextAttr(Blue * 16 + Yellow);  // yellow on blue
  const unsigned k = ByteOfColumn(editor.Column);
  const uint16_t target = (editor.PageStart + 16 * (editor.Row - 1) + k) & DataBufferTop;
  WriteChar(ch);
  WriteChar(' ');
  WriteChar(KeyBackspace);
  Text digits(1, static_cast<char>(ch));
  while (digits.size() < 2) {
    GetKey(ch);
    ch = Upper(ch);
    if (ch == EscKey) return;  // the byte stays as it was
    if (ch == KeyBackspace) {
      if (WhereX() == secondDigitColumn) {
        WriteChar(KeyBackspace);
        digits.clear();
      }
    } else if (IsHexDigit(ch)) {
      WriteChar(ch);
      digits.push_back(static_cast<char>(ch));
    } else {
      WriteChar(BellChar);
    }
  }
  const uint8_t value = static_cast<uint8_t>(HexToWord(digits));
  GotoXY(CharacterColumn + static_cast<int>(k), editor.Row);
  WriteChar(Shown(value));
  if (editor.Column == LastColumn) {
    if (editor.Row < LastRow) {
      editor.Column = FirstColumn;
      ++editor.Row;
    }
  } else {
    editor.Column = editor.Column == LeftHalfEnd ? RightHalfStart : editor.Column + 3;
  }
  GotoXY(editor.Column, editor.Row);
  buffer.DataBuffer[target] = value;
}

void HexEditor(BufferState& buffer, EditorState& editor, const Session& session) {
  DrawEditorFrame(session);
  const uint16_t top = buffer.EditTop & DataBufferTop;
  editor.PageStart = top & RowMask;
  if (editor.PageStart > LastPage) editor.PageStart = LastPage;
  ShowEditorPage(buffer, editor.PageStart);
  editor.Row = static_cast<uint16_t>((top - editor.PageStart) / 16 + 1);
  editor.Column = ColumnOfByte(top & 0xF);
  GotoXY(editor.Column, editor.Row);

  uint8_t ch = 0;
  do {
    SetTextAttr(Cyan);  // cyan on black
    const uint16_t scan = GetKey(ch);
    bool found = false;
    if (ch != 0) {
      SetStartupCursor(session);
      EditByte(buffer, editor, ch);
    } else {
      found = EditorMove(buffer, editor, scan);
    }
    if (found) {
      ProgramCursorShape() = FoundCursor;
      SetCursorShape();
    } else {
      SetStartupCursor(session);
    }
  } while (ch != EscKey);

  SetTextBackground(Blue);
  SetWindow(2, 5, 79, 23);
  ClearWindow();
}
