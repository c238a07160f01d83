// The screen's resolution, read once by the first control that draws; the owner-drawn controls derive their line
// widths from it.
#pragma once

struct ScreenDpi
{
    bool Initialized = false;
    int X = 96;
    int Y = 96;
};

extern ScreenDpi g_ScreenDpi;

// Fills g_ScreenDpi from the screen's logical resolution the first time; without a screen it keeps 96 by 96.
// Later calls change nothing.
const ScreenDpi& InitializeScreenDpi();
