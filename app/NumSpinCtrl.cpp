/*
 * Keeps a real-valued up-down control in step with its buddy's text, parsing and formatting it in
 * the "C" locale. SetRange maps [min, max] onto at most 32767 integer positions and places the
 * thumb for the current value. Each arrow notification computes the next value itself and writes
 * it to the buddy. OnCreate and PreSubclassWindow both apply the stored range, so a range set
 * before the window exists takes effect once it does.
 */
#include "app/NumSpinCtrl.h"

#include "platform/ui/CLocale.h"

#include <algorithm>
#include <cmath>

CNumSpinCtrl::CNumSpinCtrl() : m_DecimalPoint(ui::DecimalPointC())
{
}

const MessageMap* CNumSpinCtrl::GetMessageMap() const
{
    static const MessageMap map(CSpinButtonCtrl::GetMessageMap(),
                                {
                                    msg::NotifyReflectEx(UDN_DELTAPOS, &CNumSpinCtrl::OnDeltaPos),
                                    msg::Create(&CNumSpinCtrl::OnCreate),
                                });
    return &map;
}

double CNumSpinCtrl::GetValue()
{
    CWnd* buddy = GetBuddy();
    if (!buddy)
        return 0.0;
    return ui::StrToDoubleC(buddy->GetWindowText());
}

void CNumSpinCtrl::SetValue(double value)
{
    CWnd* buddy = GetBuddy();
    if (!buddy)
        return;
    buddy->SetWindowText(FormatValue(value));
}

QString CNumSpinCtrl::FormatValue(double value)
{
    // Example: 0.5 gives "0.5", and 1e-07 gives "1e-07".
    if (m_Decimals == -1)
        return ui::FormatC("%g", value);

    // %g picks the notation. Example with m_Decimals 2: 1.5 gives "1.50", trimmed to "1.5"; 3
    // gives "3.00", trimmed to "3".
    bool exponent = ui::FormatC("%g", value).contains(u'e');
    QString text = ui::FormatC(exponent ? "%.*e" : "%.*f", m_Decimals, value);
    if (!m_TrimZeros)
        return text;

    QChar point = QChar::fromLatin1(m_DecimalPoint);
    auto trim = [point](QString number) {
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(1);
        return number;
    };
    if (!exponent)
        return text.contains(point) ? trim(text) : text;

    // Only the mantissa is trimmed; e.g. "1.50e+07" becomes "1.5e+07".
    qsizetype e = text.indexOf(u'e');
    QString mantissa = text.left(e);
    QString exponentPart = text.mid(e);
    if (text.contains(point))
        mantissa = trim(mantissa);
    return mantissa + exponentPart;
}

void CNumSpinCtrl::SetRange(double min, double max, double step)
{
    m_Min = min;
    m_Max = max;
    m_Step = step;
    // A zero step leaves the control's range and position untouched.
    if (step == 0.0)
        return;

    double positions = std::fabs((max - min) / step);
    // Example: 0 to 1 by 0.01 gives 100 positions; 0 to 1000 by 0.01 would give 100000, which is
    // capped at 32767.
    m_Positions = positions > 32767.0 ? 32767 : int(positions);
    SetRange32(0, m_Positions);

    double value = GetValue();
    // An empty range would divide by zero, so the position is left as it is.
    if (max == min)
        return;
    int position;
    if (value < min)
        position = 0;
    else if (value > max)
        position = m_Positions;
    else
        position = int((value - min) / (max - min) * m_Positions + 0.5);
    SetPos(position);
}

BOOL CNumSpinCtrl::OnDeltaPos(NMHDR* notification, LRESULT* result)
{
    auto* upDown = reinterpret_cast<NMUPDOWN*>(notification);
    // The value moves by iDelta whole steps from the buddy's text, not from the control's
    // position.
    double value = GetValue() + upDown->iDelta * m_Step;
    bool wrap = (GetStyle() & UDS_WRAP) != 0;

    // A value past a bound only by rounding error stays where it is.
    if (upDown->iDelta < 0)
    {
        // The tolerance scales with the larger magnitude but is never below 1e-9; e.g. min 0 and a
        // value of -1e-12 is left as it is.
        double tolerance = std::max(1e-9, std::fabs(std::max(m_Min, value) * 1e-9));
        if (m_Min - value > tolerance)
            value = wrap ? m_Max : m_Min;
    }
    else
    {
        double tolerance = std::max(1e-9, std::fabs(std::max(m_Max, value) * 1e-9));
        if (value - m_Max > tolerance)
            value = wrap ? m_Min : m_Max;
    }

    SetValue(value);
    *result = 0;
    // *result = 0 lets the position change go ahead; FALSE passes the notification on as well.
    return FALSE;
}

int CNumSpinCtrl::OnCreate(LPCREATESTRUCT create)
{
    if (CSpinButtonCtrl::OnCreate(create) == -1)
        return -1;
    SetRange(m_Min, m_Max, m_Step);
    return 0;
}

void CNumSpinCtrl::PreSubclassWindow()
{
    CSpinButtonCtrl::PreSubclassWindow();
    SetRange(m_Min, m_Max, m_Step);
}
