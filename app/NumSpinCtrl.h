// An up-down control for real numbers. The number lives as text in the buddy edit box: each arrow click reads it,
// adds or subtracts the step, keeps the result in the range (at the bound in the direction of the click, or
// wrapping round with UDS_WRAP) and writes it back with the chosen number of decimals.
#pragma once

#include "platform/ui/Controls.h"

class CNumSpinCtrl : public CSpinButtonCtrl
{
public:
    CNumSpinCtrl();

    void SetRange(double min, double max, double step);
    // The buddy's number; 0.0 without a buddy or when its text does not start with a number.
    double GetValue();
    void SetValue(double value);
    QString FormatValue(double value);

    double m_Min = 0.0;
    double m_Max = 100.0;
    double m_Step = 1.0;
    int m_Positions = 100;
    int m_Decimals = -1;  // -1: the shortest general form
    BOOL m_TrimZeros = TRUE;
    char m_DecimalPoint;

protected:
    const MessageMap* GetMessageMap() const override;
    void PreSubclassWindow() override;

    BOOL OnDeltaPos(NMHDR* notification, LRESULT* result);
    int OnCreate(LPCREATESTRUCT create);
};
