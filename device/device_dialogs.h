// The operations of the device menu. Each draws its box, runs to completion and restores
// the screen area it covered. Compare, Read and Program need the device menu's work-area
// window (screen columns 2-79, rows 5-24) in force; Blank check draws through it too; Lock
// sets the whole screen as its window and leaves it so.
#pragma once

struct OperationContext;  // device/operation_runner.h: the adapter and the journal

void BlankCheckDialog(OperationContext& context);
void CompareDialog(OperationContext& context);
void ReadDialog(OperationContext& context);
void ProgramDialog(OperationContext& context);
void LockDialog(OperationContext& context);

// Blank check, programming, verification and protect in one run, each step only after the
// one before succeeded. Called by the Program dialog after the range rule passed, with the
// cursor behind its " Auto Program" item (text-window row 6).
void AutoProgram(OperationContext& context);
