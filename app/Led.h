// One of the device's sip/puff LEDs: a slanted bar in the LED's colour.
#pragma once

#include "app/OwnerDrawnStatic.h"

#include <cstdint>

class CLed : public COwnerDrawnStatic
{
public:
    explicit CLed(bool rising);

    void DrawItem(LPDRAWITEMSTRUCT item) override;

    uint32_t m_Color = 0xFFD3D3D3;  // ARGB
    bool m_Rising;                  // rising to the right, else falling
};
