// The operations of the device menu. Each draws its box, runs to completion and restores
// the screen area it covered. Compare, Read and Program need the device menu's work-area
// window (screen columns 2-79, rows 5-24) in force; Blank check draws through it too; Lock
// sets the whole screen as its window and leaves it so.
// Each is handed what it works on; the range typed in Compare, Read and Program is kept in
// the settings when the dialog is left, for the next one.
#pragma once
#include "device/device_context.h"
#include "device/operation_range.h"

void BlankCheckDialog(DeviceContext& context);
void CompareDialog(DeviceContext& context);
void ReadDialog(DeviceContext& context);
void ProgramDialog(DeviceContext& context);
void LockDialog(DeviceContext& context);

// Blank check, programming, verification and protect in one run, each step only after the
// one before succeeded. Called by the Program dialog after the range rule passed, with the
// cursor behind its " Auto Program" item (text-window row 6), over the dialog's `range`.
void AutoProgram(DeviceContext& context, const OperationRange& range);
