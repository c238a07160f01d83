// The About box: its version line from the executable's version strings, the licence beside the executable, and
// the icon sharp at the screen's scale and an image to a screen reader.
#include "app/AboutDlg.h"
#include "platform/ui/Resources.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"
#include "tests/ui/support/UiTestSupport.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <cmath>

using namespace uitest;

namespace
{

class AboutDlgTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_Previous = ui::SetResourceTable(&GetProgramResources());
    }
    void TearDown() override { ui::SetResourceTable(m_Previous); }

    // Runs the dialog; the body sees it open.
    void Run(CAboutDlg& dialog, const std::function<void(CAboutDlg&)>& body)
    {
        m_Prompts.Then([&](ui::Prompt& prompt) -> INT_PTR {
            body(static_cast<CAboutDlg&>(*prompt.Window));
            return IDOK;
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }

    const ResourceTable* m_Previous = nullptr;
    PromptScript m_Prompts;
};

TEST_F(AboutDlgTest, ShowsTheNameAndVersionOfTheProgramsOwnVersionStrings)
{
    CAboutDlg dialog;
    Run(dialog, [](CAboutDlg& open) {
        EXPECT_EQ(open.GetWidget()->windowTitle(), QStringLiteral("About Ostrelan"));
        EXPECT_EQ(open.GetDlgItemText(IDC_VERSION), QStringLiteral("Ostrelan, version 2.0.1"));
        EXPECT_EQ(open.GetDlgItemText(IDC_LICENSE), QStringLiteral("<a>License</a>"));
        SaveSnapshot(open.GetWidget(), QStringLiteral("about-dialog"));
    });
    EXPECT_EQ(dialog.m_VersionText, QStringLiteral("Ostrelan, version 2.0.1"));
}

TEST_F(AboutDlgTest, WithoutVersionStringsTheLineStaysEmpty)
{
    ResourceTable withoutVersion = GetProgramResources();
    withoutVersion.Version = {};
    ui::SetResourceTable(&withoutVersion);
    CAboutDlg dialog;
    Run(dialog, [](CAboutDlg& open) { EXPECT_TRUE(open.GetDlgItemText(IDC_VERSION).isEmpty()); });
    EXPECT_TRUE(dialog.m_VersionText.isEmpty());
}

TEST_F(AboutDlgTest, LicenseOpensTheDocumentBesideTheExecutableNotInTheCurrentFolder)
{
    QTemporaryDir elsewhere;
    QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    CAboutDlg dialog;
    Run(dialog, [this](CAboutDlg& open) {
        m_Prompts.ThenReturn(TRUE);
        // A click on the link as the user makes it.
        auto* link = qobject_cast<QLabel*>(open.GetDlgItem(IDC_LICENSE)->GetWidget());
        ASSERT_NE(link, nullptr);
        emit link->linkActivated(QStringLiteral("0"));

        m_Prompts.ThenReturn(TRUE);
        NMLINK notification;
        notification.hdr.code = NM_CLICK;
        notification.hdr.idFrom = IDC_LICENSE;
        LRESULT result = 1;
        open.OnNotify(&notification.hdr, &result);
        EXPECT_EQ(result, 0);
    });
    QDir::setCurrent(previous);
    ASSERT_EQ(m_Prompts.Prompts().size(), 3u);
    for (std::size_t i : {1u, 2u})
    {
        EXPECT_EQ(m_Prompts.Prompts()[i].Kind, ui::PromptKind::OpenDocument);
        EXPECT_EQ(m_Prompts.Prompts()[i].Text,
                  QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("License.rtf")));
    }
}

// Run again by the suite's entry at twice the scale, where a pixel of the layout is two of the screen.
using HighResolutionAboutDlgTest = AboutDlgTest;

TEST_F(HighResolutionAboutDlgTest, TheIconIsDrawnFromAnImageWithAPixelForEachPixelOfTheScreen)
{
    CAboutDlg dialog;
    Run(dialog, [](CAboutDlg& open) {
        QWidget* root = open.GetWidget();
        // The template's first control is the icon.
        const QList<QWidget*> controls = root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(controls.isEmpty());
        QWidget* icon = controls.front();
        const double ratio = root->devicePixelRatioF();
        const int side = int(std::lround(icon->width() * ratio));

        // The program's images of its icon: one must have the size drawn, in the screen's pixels.
        QImage source;
        for (const char* const* xpm : LoadIcon(IDR_MAINFRAME)->Images)
            source = QImage(xpm).width() == side ? QImage(xpm) : source;
        ASSERT_FALSE(source.isNull()) << "no image of the icon is " << side << " pixels wide";
        ASSERT_EQ(source.height(), side);

        // Each opaque pixel of that image is a pixel on the screen, not blown up from a smaller one.
        const QImage drawn = root->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint at(int(std::lround(icon->x() * ratio)), int(std::lround(icon->y() * ratio)));
        int opaque = 0;
        int different = 0;
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                const QRgb wanted = source.pixel(x, y);
                if (qAlpha(wanted) != 255)
                    continue;
                ++opaque;
                different += drawn.pixel(at.x() + x, at.y() + y) != wanted;
            }
        }
        EXPECT_GT(opaque, side * side / 2);
        EXPECT_EQ(different, 0) << "of " << opaque << " pixels";
        SaveSnapshot(root, QStringLiteral("about-dialog-at-%1dpi").arg(int(96 * ratio)));
    });
}

TEST_F(HighResolutionAboutDlgTest, TheIconIsAnImageToAScreenReaderHoldingThePictureMadeForTheScreen)
{
    CAboutDlg dialog;
    Run(dialog, [](CAboutDlg& open) {
        QWidget* root = open.GetWidget();
        const QList<QWidget*> controls = root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(controls.isEmpty());
        auto* icon = qobject_cast<QLabel*>(controls.front());
        ASSERT_NE(icon, nullptr);

        // A screen reader reads a picture, not a label without words.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(icon);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Graphic);

        // What it holds is the image for the screen's pixel ratio, as large as the icon in layout pixels.
        const double ratio = root->devicePixelRatioF();
        const QPixmap held = icon->pixmap();
        ASSERT_FALSE(held.isNull());
        EXPECT_EQ(held.devicePixelRatio(), ratio);
        EXPECT_EQ(held.deviceIndependentSize().toSize(), icon->size());
    });
}

}  // namespace
