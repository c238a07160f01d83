/*
 * Fills the shared screen resolution from the platform on the first call only; later calls return
 * it unchanged.
 */
#include "app/ScreenDpi.h"

#include "platform/ui/Shell.h"

ScreenDpi g_ScreenDpi;

const ScreenDpi& InitializeScreenDpi()
{
    if (!g_ScreenDpi.Initialized)
    {
        int x = 0;
        int y = 0;
        if (ui::GetScreenLogicalDpi(x, y))
        {
            g_ScreenDpi.X = x;
            g_ScreenDpi.Y = y;
        }
        // Set even when the query fails, so the 96 defaults stay.
        g_ScreenDpi.Initialized = true;
    }
    return g_ScreenDpi;
}
