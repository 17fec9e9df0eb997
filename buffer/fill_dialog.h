#pragma once

void FillDialog();
