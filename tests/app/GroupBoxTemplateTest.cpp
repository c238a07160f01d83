// Every page and dialog of the program as its template lays it out: no control sits on the top line of a group
// box's frame, which runs through the middle of the group's caption. Run at the screen's scale and again at 2x.
#include "platform/ui/Dialog.h"
#include "platform/ui/Resources.h"
#include "res/ProgramResources.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QGroupBox>
#include <QImage>

#include <ostream>

using namespace uitest;

namespace
{

// The row of the group box's frame top line, in the box's own coordinates: the first row that is mostly not the
// window's background (the caption alone covers only a part of a row). -1 when there is none.
int FrameTopLine(QGroupBox* box)
{
    const QImage image = box->grab().toImage();
    const double ratio = image.devicePixelRatio();
    const QRgb background = box->palette().color(QPalette::Window).rgb();
    for (int y = 0; y < image.height(); ++y)
    {
        int drawn = 0;
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixel(x, y) != background;
        if (drawn > image.width() * 6 / 10)
            return int(y / ratio);
    }
    return -1;
}

class GroupBoxTemplateTest : public UiTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_Previous = ui::SetResourceTable(&GetProgramResources());
    }
    void TearDown() override { ui::SetResourceTable(m_Previous); }

    const ResourceTable* m_Previous = nullptr;
};

TEST_P(GroupBoxTemplateTest, NoControlSitsOnTheTopLineOfAGroupsFrame)
{
    CDialog dialog(GetParam());
    ASSERT_TRUE(dialog.Create());
    QWidget* root = dialog.GetWidget();
    const QList<QGroupBox*> boxes = root->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly);
    for (QGroupBox* box : boxes)
    {
        const int row = FrameTopLine(box);
        ASSERT_GE(row, 0) << "no frame drawn for \"" << box->title().toStdString() << "\"";
        // The line lies within the caption's height: a control placed just under the caption is inside the frame.
        EXPECT_LT(row, box->fontMetrics().height()) << box->title().toStdString();
        const int line = box->y() + row;
        for (QObject* child : root->children())
        {
            auto* control = qobject_cast<QWidget*>(child);
            if (!control || control == box || qobject_cast<QGroupBox*>(control) || control->isWindow())
                continue;
            const QRect area = control->geometry();
            const bool across = area.right() >= box->x() && area.left() <= box->geometry().right();
            EXPECT_FALSE(across && area.top() <= line && area.bottom() >= line)
                << "control " << ui::GetControlId(control) << " at " << area.x() << "," << area.y() << " "
                << area.width() << "x" << area.height() << " sits on the frame line (y " << line << ") of \""
                << box->title().toStdString() << "\"";
        }
    }
    const double ratio = root->devicePixelRatioF();
    SaveSnapshot(root, QStringLiteral("template-%1-at-%2dpi").arg(GetParam()).arg(int(96 * ratio)));
}

std::vector<int> ProgramTemplates()
{
    std::vector<int> ids;
    for (const DialogTemplate& dialog : GetProgramResources().Dialogs)
        ids.push_back(dialog.Id);
    return ids;
}

INSTANTIATE_TEST_SUITE_P(HighResolution, GroupBoxTemplateTest, ::testing::ValuesIn(ProgramTemplates()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Template" + std::to_string(info.param);
                         });

}  // namespace
