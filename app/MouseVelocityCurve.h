// The pointer velocity curve of one mouse profile, drawn from the profile's speed and acceleration in g_Settings.
#pragma once

#include "app/OwnerDrawnStatic.h"

class CMouseVelocityCurve : public COwnerDrawnStatic
{
public:
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    int m_Profile = 0;  // mouse profile 0 or 1
};
