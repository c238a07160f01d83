#include "platform/ui/ModalSeam.h"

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
    // A copy, so that an answerer may replace itself while it answers.
    if (PromptAnswerer answerer = Answerer())
        return answerer(prompt);
    return showOnScreen(prompt);
}

}  // namespace ui
