// The desktop's open dialog itself, typed into as a user does: a name without its extension finds the file with it.
#include "tests/ui/support/UiTestSupport.h"

#include "platform/ui/FileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace uitest;

namespace
{

struct TypedCase
{
    const char* Typed;     // in the dialog's folder, or "<folder>/..." for the whole path
    const char* Returned;  // the file returned, or nullptr when the dialog refuses the name
    const char* Refused;   // the name the refusal shows
};

class OpenDialogTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        for (const char* name : {"only.pelvoro", "backup", "backup.pelvoro"})
        {
            QFile file(m_Folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        m_Previous = QDir::currentPath();
        QDir::setCurrent(m_Folder.path());  // where the dialog opens
    }
    void TearDown() override { QDir::setCurrent(m_Previous); }

    QString Resolved(const char* name) const
    {
        QString text = QString::fromLatin1(name);
        return text.replace(QStringLiteral("<folder>"), m_Folder.path());
    }

    QTemporaryDir m_Folder;
    QString m_Previous;
};

// The name typed into the focused name box, then Open clicked with the mouse: Open is never greyed for a name that
// exists with the extension, and the must-exist check meets the extended name.
TEST_F(OpenDialogTest, ANameTypedWithoutItsExtensionOpensTheFileWithIt)
{
    const TypedCase cases[] = {
        {"only", "<folder>/only.pelvoro", nullptr},
        {"<folder>/only", "<folder>/only.pelvoro", nullptr},
        {"backup", "<folder>/backup", nullptr},  // exists as typed, beside the one with the extension
        {"only.pelvoro", "<folder>/only.pelvoro", nullptr},
        {"none", nullptr, "none.pelvoro"},
    };
    for (const TypedCase& c : cases)
    {
        SCOPED_TRACE(c.Typed);
        bool openEnabled = false;
        QString refusal;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
            QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (!name || !open)
            {
                ADD_FAILURE() << "no file dialog with a name box and Open";
                if (modal)
                    modal->close();
                return;
            }
            QApplication::setActiveWindow(dialog);
            name->setFocus();
            QTest::keyClicks(name, Resolved(c.Typed));
            EXPECT_TRUE(name->hasFocus());
            openEnabled = open->isEnabled();
            // The dialog's own refusal, read and closed.
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                {
                    refusal = box->text();
                    box->reject();
                }
            });
            QTest::mouseClick(open, Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        CFileDialog dialog(TRUE, QStringLiteral("pelvoro"), QString(),
                           OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                           QStringLiteral("Ostrelan (*.pelvoro)|*.pelvoro|All Files|*||"));
        const INT_PTR result = dialog.DoModal();
        ProcessEvents();  // the refusal's reader, when no refusal came
        EXPECT_TRUE(openEnabled) << "Open is greyed";
        if (c.Returned)
        {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(dialog.GetPathName(), Resolved(c.Returned));
            EXPECT_EQ(refusal, QString());
        }
        else
        {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(refusal.startsWith(QString::fromLatin1(c.Refused) + u'\n')) << refusal.toStdString();
        }
    }
}

}  // namespace
