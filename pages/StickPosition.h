// The live position of the stick on the Stick page: a square with the range circle, the centre mark and, while the
// device reports a target, a red dot where the stick stands.
#pragma once

#include "app/OwnerDrawnStatic.h"
#include "device/LiveReport.h"

#include <cstddef>
#include <cstdint>

class CStickPosition : public COwnerDrawnStatic
{
public:
    // The payload of a live report: its bytes 4..23.
    static constexpr std::size_t PayloadOffset = 4;
    static constexpr std::size_t PayloadSize = 20;

    // Keeps the report's payload for the next drawing.
    void SetReport(const LiveReport& report);
    // Draws the position of the report kept last, then tells the live-data stream that the next report may come.
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    uint8_t Target() const { return m_Report[offsetof(LiveReport, Target) - PayloadOffset]; }
    int8_t StickX() const { return int8_t(m_Report[offsetof(LiveReport, StickX) - PayloadOffset]); }
    int8_t StickY() const { return int8_t(m_Report[offsetof(LiveReport, StickY) - PayloadOffset]); }

    uint8_t m_Report[PayloadSize] = {};
};

// The lengths of the drawing in pixels of a side of s at dpi, as DrawItem uses them.
struct StickPositionGeometry
{
    int Frame;           // the frame's pen width and its distance from the edge
    float RangeWidth;    // the range circle's pen width
    float RangeInset;    // the range circle's distance from the edge
    float CentreSize;    // the centre mark's diameter
    float DotRadius;     // the position dot's radius
    int Centre;          // the centre of the square, s div 2
    float Reach;         // the dot's distance from the centre at full deflection

    static StickPositionGeometry For(int side, int dpi);
    // The centre of the dot for a deflection (-127..127 each way).
    float DotX(int stickX) const { return float(Centre) + float(stickX) * Reach / 127.0f; }
    float DotY(int stickY) const { return float(Centre) + float(stickY) * Reach / 127.0f; }
};
