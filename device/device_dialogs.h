// The operations of the device menu. Each draws its box, runs to completion and restores
// the screen area it covered. Compare, Read and Program need the device menu's work-area
// window (screen columns 2-79, rows 5-24) in force; Blank check draws through it too; Lock
// sets the whole screen as its window and leaves it so.
#pragma once

struct Adapter;  // adapter/adapter.h: the adapter each operation drives

void BlankCheckDialog(Adapter& adapter);
void CompareDialog(Adapter& adapter);
void ReadDialog(Adapter& adapter);
void ProgramDialog(Adapter& adapter);
void LockDialog(Adapter& adapter);

// Blank check, programming, verification and protect in one run, each step only after the
// one before succeeded. Called by the Program dialog after the range rule passed, with the
// cursor behind its " Auto Program" item (text-window row 6).
void AutoProgram(Adapter& adapter);
