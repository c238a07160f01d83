// The scrolling trace of the mouth pressure against the mode-select thresholds: puff upward, sip downward.
#pragma once

#include "app/OwnerDrawnStatic.h"
#include "device/LiveReport.h"

#include <cstdint>
#include <deque>
#include <vector>

class CPressureGraph : public COwnerDrawnStatic
{
public:
    static constexpr std::size_t MaxSamples = 426;

    CPressureGraph();
    ~CPressureGraph() override;

    // Appends the pressures of the live reports (a report with target 0 empties the trace first), keeps the
    // newest MaxSamples and asks for a redraw.
    void AddSamples(const std::vector<LiveReport>& reports);
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    uint8_t m_PathTypes[MaxSamples + 1];
    std::deque<int8_t> m_Samples;  // oldest first
};
