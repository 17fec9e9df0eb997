// The program's entry: start-up, the adapter search, the fixed screen, the main loop over
// the menu bar, and Quit.
#include "app/main_loop.h"

#include <cstdint>
#include <string_view>

#include "adapter/emergency_stop.h"
#include "adapter/lines.h"
#include "app/adapter_search.h"
#include "app/app_context.h"
#include "app/main_menu.h"
#include "app/program_state.h"
#include "app/file_menu.h"
#include "state/settings.h"
#include "app/setup_menu.h"
#include "buffer/data_buffer.h"
#include "buffer/hex_editor.h"
#include "device/device_records.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"
#include "screen/key_codes.h"
#include "screen/menus.h"
#include "screen/primitives.h"
#include "screen/text.h"
#include "screen/text_colours.h"

namespace {

constexpr uint8_t BlinkingWhiteOnBlack = 0x8F;

enum MainItem : uint16_t { ProgramItem = 1, FileItem, EditItem, SetupItem };

// Asks for the adapter; any key but Enter ends the program with the message left standing.
void InsertAdapterPrompt() {
  WriteText("Insert ");
  SetTextAttr(BlinkingWhiteOnBlack);
  WriteText("K47 adapter ");
  SetTextColor(White);
  WriteText("to ROLT before executing program");
  WriteChar(BellChar);
  WriteChar(BellChar);
  WriteLineEnd();
  WriteText("Press enter to pass...");
  uint8_t ch = 0;
  GetKey(ch);
  if (ch != EnterKey) EndProgram(0);
}

void SetUpScreen(Session& session) {
  ShadeBlock(1, 3, 79, 24, Blue);
  session.BarMove = BarMove::Stay;
  SetWindow(1, 1, 80, 25);
  SetTextBackground(Blue);
  SetTextColor(White);
  DrawFrame(1, 4, 80, 24);
  GotoXY(1, 1);
}

// A pull-down was left with `move`: Left and Right highlight the neighbouring title, the
// bar wrapping round at both ends; Stay keeps the title.
void LeavePullDown(Session& session, BarMove move) {
  session.BarMove = move;
  if (move == BarMove::Left)
    session.MainSelection = session.MainSelection == 1 ? MainMenuCount : session.MainSelection - 1;
  if (move == BarMove::Right)
    session.MainSelection = session.MainSelection == MainMenuCount ? 1 : session.MainSelection + 1;
}

void RunMainLoop(AppContext& context) {
  Session& session = context.session;
  DeviceContext device = context.Device();
  do {
    SetTextColor(Yellow);
    SetTextBackground(Black);
    WriteText(TitleLine1);
    WriteLineEnd();
    WriteText(TitleLine2);
    WriteLineEnd();
    SetTextBackground(Blue);
    const bool pulledDown =
        session.BarMove == BarMove::Left || session.BarMove == BarMove::Right;
    BarMenu(session.MainSelection, 1, 3, MainMenuItems, MainMenuHelp, pulledDown);
    SetWindow(2, 5, 80, 24);
    switch (session.MainSelection) {
      case ProgramItem: LeavePullDown(session, DeviceMenu(device)); break;
      case FileItem: LeavePullDown(session, FileMenu(context)); break;
      // The editor keeps the bar on Edit and the mode as it found it.
      case EditItem: HexEditor(context.buffer, context.editor, session); break;
      case SetupItem: LeavePullDown(session, SetupMenu(context)); break;
      default: session.BarMove = BarMove::Quit; break;
    }
    SetWindow(1, 1, 80, 25);
  } while (session.BarMove != BarMove::Quit);
}

void Quit(const Session& session, Adapter& adapter) {
  if (PortSelected(adapter)) AdapterShutdown(adapter);
  SetTextAttr(session.SavedTextAttr);
  ClearWindow();
}

// The Setup menu's port item names LPT2 once the start-up went there.
void ShowLpt2(SetupMenuState& menu) { menu.SetupMenuItems[PortItem].label = Text(PortLabels[2]); }

}  // namespace

void RunFullScreen(AppContext& context) {
  Settings& settings = context.settings;
  Session& session = context.session;
  SetupVideo();
  session.MainSelection = 1;
  context.buffer.EditTop = 0;
  settings.LoadMethod = 3;
  settings.FileType = 'H';
  if (SelectStartPort(context.adapter) == 2) ShowLpt2(context.setupMenu);
  settings.DeviceTop = DefaultChip.Top();
  settings.StartDevice = 0;
  settings.EndDevice = settings.DeviceTop;
  settings.StartBuffer = 0;

  session.SavedTextAttr = GetTextAttr();
  SetTextBackground(Black);
  SetTextColor(White);
  GetCursorShape();
  session.StartupCursor[0] = ProgramCursorShape().start;
  session.StartupCursor[1] = ProgramCursorShape().end;
  SetWindow(1, 1, 80, 25);
  ClearWindow();

  if (PortSelected(context.adapter)) {
    AdapterStartup(context.adapter);
    ArmAdapterStops(context.adapter);
  }

  session.AdapterPresent = true;
  const AdapterSearch search = SearchAdapter(context.adapter);
  if (search.movedToLpt2) ShowLpt2(context.setupMenu);
  if (!search.found) {
    session.AdapterPresent = false;
    InsertAdapterPrompt();
  }

  SetUpScreen(session);
  RunMainLoop(context);
  Quit(session, context.adapter);
}

void ProgramMain(Program& program) {
  AppContext context = program.FullScreen();
  RunFullScreen(context);
}
