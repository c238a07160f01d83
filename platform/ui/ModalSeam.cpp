#include "platform/ui/ModalSeam.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui
{

namespace
{
PromptAnswerer& Answerer()
{
    static PromptAnswerer answerer;
    return answerer;
}
}  // namespace

PromptAnswerer SetPromptAnswerer(PromptAnswerer answerer)
{
    return std::exchange(Answerer(), std::move(answerer));
}

bool HasPromptAnswerer()
{
    return static_cast<bool>(Answerer());
}

INT_PTR RunPrompt(Prompt& prompt, const std::function<INT_PTR(Prompt&)>& showOnScreen)
{
    // A prompt waits for the user, not for the device: the busy cursor of a wait around it gives way while it is open.
    struct ArrowWhileAsking
    {
        const bool Busy = QGuiApplication::overrideCursor() != nullptr;
        ArrowWhileAsking()
        {
            if (Busy)
                QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        }
        ~ArrowWhileAsking()
        {
            if (Busy)
                QGuiApplication::restoreOverrideCursor();
        }
    } arrow;
    struct OpenThroughCloser
    {
        Prompt& Open;
        Prompt* const Before = Open.Closer ? std::exchange(Open.Closer->m_Prompt, &Open) : nullptr;
        ~OpenThroughCloser()
        {
            if (Open.Closer)
                Open.Closer->m_Prompt = Before;
        }
    } open{prompt};
    // A copy, so that an answerer may replace itself while it answers.
    const PromptAnswerer answerer = Answerer();
    const INT_PTR answer = answerer ? answerer(prompt) : showOnScreen(prompt);
    return prompt.EndedWith.value_or(answer);
}

void PromptCloser::End(INT_PTR answer)
{
    if (!IsOpen())
        return;
    m_Prompt->EndedWith = answer;
    if (m_Prompt->EndOnScreen)
        m_Prompt->EndOnScreen();
}

}  // namespace ui
