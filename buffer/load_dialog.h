/*
 * Entry point of the box that loads files into DataBuffer.
 */
#pragma once

void LoadDialog();
