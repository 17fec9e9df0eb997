// The adapter's model as the pin recording reads it: the latch addressed by a control value
// and the lines its latch bytes set.
#pragma once
#include "platform/pins/pin_recorder.h"

AdapterReading ModelAdapterReading();
