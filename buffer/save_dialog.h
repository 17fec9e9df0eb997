/*
 * Declares one procedure that takes no arguments and returns no result.
 */
#pragma once

void SaveDialog();
